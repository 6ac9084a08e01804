#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>

class QWidget;

// Keys and clicks as a keyboard, a scanner or a mouse sends them: into the window system's
// queue, taken in only when the program's event loop turns. QTest's are delivered at once, and
// so cannot arrive while the program works.
namespace queuedInput {

// One key pressed and released: "Esc" is press(Qt::Key_Escape).
void press(Qt::Key key);
// How the repeats of a held key come. X sends a release and a press under one time stamp:
// Qt marks them as repeats when the press is queued by the time the release is read, and not
// on a busy machine, where the press comes later. Other systems send marked presses alone,
// each at a time of its own.
enum class Repeats { Marked, Unmarked, MarkedPresses };
// Each kind with a name, for the rows of a test.
struct RepeatKind
{
    Repeats repeats;
    const char *name;
};
inline constexpr RepeatKind kRepeatKinds[] = {
    { Repeats::Marked, "repeats marked" },
    { Repeats::Unmarked, "repeats unmarked, one stamp" },
    { Repeats::MarkedPresses, "marked presses alone" },
};
// One key held down until the keyboard has repeated it that many times, then let go. Every
// other key event comes with a time of its own, later than the one before, as a keyboard's do.
void hold(Qt::Key key, int repeats, Repeats as = Repeats::Marked);
// Text typed key by key, as fast as a scanner types: letters, digits and blanks; "\n" is Return.
void type(const QString &text);
// A click with the left button in the middle of the widget.
void click(QWidget *widget);
// How many events the window system's queue still holds: 0 once the program has taken in (or
// dropped) everything.
int waiting();

} // namespace queuedInput

Q_DECLARE_METATYPE(queuedInput::Repeats)
