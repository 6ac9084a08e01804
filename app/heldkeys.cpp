#include "app/heldkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

void HeldKeys::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !app->findChild<HeldKeys *>(QString(), Qt::FindDirectChildrenOnly))
        app->installEventFilter(new HeldKeys(app));
}

HeldKeys::HeldKeys(QObject *parent)
    : QObject(parent)
{ }

bool HeldKeys::isRepeat(const QKeyEvent &key) const
{
    // An event made without a time carries none (QTest's, the program's own): 0 is no stamp.
    return key.isAutoRepeat()
        || (key.timestamp() != 0 && key.key() == m_released && key.timestamp() == m_releasedAt);
}

bool HeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    // One key event passes the window and then each widget it is offered to: every look at it
    // must come to the same answer.
    switch (event->type()) {
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        m_released = key->key();
        m_releasedAt = key->timestamp();
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isRepeat(*key)) {
            m_held = 0;
        } else if (key->key() == m_held) {
            // Overridden, the shortcut map lets the press go on as a key press: that goes too.
            event->accept();
            return true;
        }
        m_pressed = key->key();
        break;
    }
    case QEvent::Shortcut:
        m_held = m_pressed;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
