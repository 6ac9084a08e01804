#pragma once

#include <QString>

class QApplication;
class QTranslator;

namespace ShopClaim {
enum class Outcome;
}

// Qt's own German texts from "qt_de.qm" in the working folder. A missing or unloadable file
// is only logged; the translator is installed either way.
void installQtTranslation(QApplication &app, QTranslator &translator);

// What is fixed once for the run: the database path and the shop's header line.
void fixRunSettings();

// Under the test runner (VELARIX_TEST) no box is shown: each is answered as unscripted and
// written to the message output, so that a test running the program can read it.
void answerDialogsUnderTest();

// Claims the shop's database for this copy of the program before anything reads it. When
// another copy already works on the same file (by its identity, whatever path leads to it),
// or no claim can be made on it (a file the user may not write), one critical box says so and
// false: the program then ends with a non-zero exit code and the shop is not opened. Once
// claimed, the working files a killed restore left beside the shop are removed.
bool claimShopAtStart();

// The one critical box of a shop that is not this copy's (Taken) or cannot be claimed, the
// same at a start and at a reopen.
void refuseUnclaimed(ShopClaim::Outcome outcome, const QString &reason);

// Opens "db.sqlite" before the window is built. A file that is no database or cannot be
// opened gets one critical box with its path and the driver's reason, and false: the program
// then ends with a non-zero exit code, the file untouched.
bool openDatabaseAtStart();
