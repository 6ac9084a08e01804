#pragma once

#include <QString>
#include <Qt>

class QWidget;

// Keys and clicks as a keyboard, a scanner or a mouse sends them: into the window system's
// queue, taken in only when the program's event loop turns. QTest's are delivered at once, and
// so cannot arrive while the program works.
namespace queuedInput {

// One key pressed and released: "Esc" is press(Qt::Key_Escape).
void press(Qt::Key key);
// One key held down until the keyboard has repeated it that many times, then let go: each
// repeat comes as X sends it, a release and a press marked as repeats.
void hold(Qt::Key key, int repeats);
// Text typed key by key, as fast as a scanner types: letters, digits and blanks; "\n" is Return.
void type(const QString &text);
// A click with the left button in the middle of the widget.
void click(QWidget *widget);
// How many events the window system's queue still holds: 0 once the program has taken in (or
// dropped) everything.
int waiting();

} // namespace queuedInput
