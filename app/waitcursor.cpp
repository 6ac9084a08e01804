#include "app/waitcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

namespace {
int g_depth = 0;
int g_longWork = 0; // of the guards, those of long work
int g_boxes = 0; // boxes of the seam open
bool g_dropping = false;

// What the clerk does: keys (a shortcut too), text from an input method, mouse buttons, the
// wheel, touch and pen. Moves are no act and keep the pointer's place known.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Takes the clerk's input out of whatever is delivered while it is installed; a box of the
// seam, should one open meanwhile, gets its own.
class InputSwallower : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return g_boxes == 0 && isInput(event->type());
    }
};

// Delivers what waits for the program with the input taken out. The keys come from the window
// system's queue, where Qt keeps them until its event loop turns; under X they may still be in
// the server's or the connection's hands, so the server is asked for a round trip first: all
// it sent before its answer is then read, and the event dispatcher hands it to that queue.
// Timers and sockets are left for the event loop: their work is no part of the drop.
void dropWaitingInput()
{
    if (g_dropping || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    g_dropping = true;
    InputSwallower swallower;
    QCoreApplication::instance()->installEventFilter(&swallower);
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    if (platform && platform->hasCapability(QPlatformIntegration::SyncState))
        platform->sync();
    const QEventLoop::ProcessEventsFlags flags
        = QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    QCoreApplication::processEvents(flags);
    // Whatever the dispatcher left in the queue.
    QWindowSystemInterface::flushWindowSystemEvents(flags);
    QCoreApplication::instance()->removeEventFilter(&swallower);
    g_dropping = false;
}
} // namespace

WaitCursor::WaitCursor(Input input)
    : m_input(input)
{
    ++g_depth;
    if (m_input == Input::Dropped)
        ++g_longWork;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
    --g_depth;
    if (m_input == Input::Dropped && --g_longWork == 0)
        dropWaitingInput();
}

bool WaitCursor::active()
{
    return g_depth > 0;
}

WaitCursor::Box::Box()
{
    ++g_boxes;
}

WaitCursor::Box::~Box()
{
    --g_boxes;
}
