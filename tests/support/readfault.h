#pragma once

#include <QString>
#include <QStringList>

// Statement faults on every SQLite connection the process opens, the program's own and those it
// opens for a moment (a backup's, a restore's): each statement that begins is counted, and the
// one chosen fails as a read error or another program's interference would make it fail
// (SQLite's progress handler interrupts it). Exactly one statement fails per armed run; the
// ones after it run as usual.
namespace ReadFault {

// Hooks every connection opened from now on, and the default connection if it is open.
void install();

// Starts counting from zero; statement k (1-based) of what follows fails, none for 0.
void arm(int k);
// Stops counting and failing: the test's own reads run untouched.
void disarm();

// The statements begun since arm(), their SQL texts in order.
int count();
QStringList statements();
// Whether the chosen statement began and was interrupted.
bool struck();

// Whether any open connection is inside a transaction (SQLite's autocommit is off).
bool transactionOpen();

} // namespace ReadFault
