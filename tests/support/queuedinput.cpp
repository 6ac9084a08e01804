#include "support/queuedinput.h"

#include <QWidget>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

namespace queuedInput {
namespace {

// Key times in milliseconds. Left to Qt, two events queued in the same millisecond share one,
// and a key typed twice in a row would look like a held one's repeat.
ulong g_lastStamp = 0;

ulong nextStamp()
{
    return ++g_lastStamp;
}

// For no window in particular: the key goes to the window that has the focus when the program
// takes it in, as a box that has just opened has.
void sendOne(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString &text,
    ulong stamp, bool repeat = false)
{
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        nullptr, stamp, type, key, modifiers, text, repeat);
}

void send(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    sendOne(QEvent::KeyPress, key, modifiers, text, nextStamp());
    sendOne(QEvent::KeyRelease, key, modifiers, text, nextStamp());
}

QString keyText(Qt::Key key)
{
    if (key == Qt::Key_Escape)
        return QChar(0x1b);
    if (key == Qt::Key_Return)
        return QChar(u'\r');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QChar(key).toLower();
    return QString();
}

} // namespace

void press(Qt::Key key)
{
    send(key, Qt::NoModifier, keyText(key));
}

void hold(Qt::Key key, int repeats, Repeats as)
{
    const QString text = keyText(key);
    const bool marked = as != Repeats::Unmarked;
    sendOne(QEvent::KeyPress, key, Qt::NoModifier, text, nextStamp());
    for (int i = 0; i < repeats; ++i) {
        const ulong stamp = nextStamp();
        if (as != Repeats::MarkedPresses)
            sendOne(QEvent::KeyRelease, key, Qt::NoModifier, text, stamp, marked);
        sendOne(QEvent::KeyPress, key, Qt::NoModifier, text, stamp, marked);
    }
    sendOne(QEvent::KeyRelease, key, Qt::NoModifier, text, nextStamp());
}

void type(const QString &text)
{
    for (const QChar ch : text) {
        if (ch == u'\n') {
            press(Qt::Key_Return);
        } else if (ch.isLetter() && ch.unicode() < 128) {
            const QChar upper = ch.toUpper();
            send(Qt::Key_A + (upper.unicode() - u'A'),
                ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch));
        } else {
            // Digits and the blank share their code with their key.
            send(ch.unicode(), Qt::NoModifier, QString(ch));
        }
    }
}

void click(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint centre = widget->rect().center();
    const QPointF local = widget->mapTo(widget->window(), centre);
    const QPointF global = widget->mapToGlobal(centre);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

int waiting()
{
    return QWindowSystemInterface::windowSystemEventsQueued();
}

} // namespace queuedInput
