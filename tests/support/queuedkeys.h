#pragma once

#include <QString>
#include <Qt>

// Keys as a keyboard or a scanner sends them: into the window system's queue, for the window
// that has the focus, taken in only when the program's event loop turns. QTest's keys are
// delivered at once, and so cannot arrive while the program works.
namespace queuedKeys {

// One key pressed and released: "Esc" is press(Qt::Key_Escape).
void press(Qt::Key key);
// Text typed key by key, as fast as a scanner types: letters, digits and blanks; "\n" is Return.
void type(const QString &text);
// How many events the window system's queue still holds: 0 once the program has taken in (or
// dropped) everything.
int waiting();

} // namespace queuedKeys
