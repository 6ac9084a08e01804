#pragma once

#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QDialog;

// Every modal box and input/file dialog of the program goes through here, so that tests can
// record what the user would have seen and answer in the user's place.
namespace Dialogs {

enum class Kind {
    Information,
    Warning,
    Critical,
    Question,
    Text,
    Item,
    Int,
    Double,
    OpenFile,
    OpenFiles,
    SaveFile,
    Directory,
    Dialog
};

struct Record
{
    Kind kind;
    QString title;
    QString text;
    bool busy = false; // called while the wait cursor was up (app/waitcursor.h)
    // Shown while the default connection was inside a transaction: a fault, as an open box
    // would keep every other program out of the database.
    bool transactionOpen = false;
    // Shown while a read of any connection was still stepping: a fault for the same reason, as
    // the read holds the file's shared lock until it is finished.
    bool statementStepping = false;
};

// No box opens while the program holds a transaction. An information, warning or critical box
// with a single button asked for inside one is held, answered with that button, and shown as
// soon as the transaction has ended (Transaction's commit and rollback call showHeld(); for one
// begun otherwise, the next turn of the event loop after its end or the next dialog does). A
// question or an input or file dialog needs its answer at once and cannot be held: it is shown
// all the same and, in test mode, reported as a warning and marked in its record. So is any
// box or dialog shown while a read still steps: finish the query (or copy its values and
// finish it) before asking or telling.
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The button that Esc, or closing the box's window, answers, chosen by role as Qt's message box
// chooses it: Cancel; else the only button; else the one that rejects (Close, Abort); else the
// one that says no. NoButton: Esc does nothing. The boxes above name it as their escape button.
QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons);

QString getText(QWidget *parent, const QString &title, const QString &label,
    QLineEdit::EchoMode mode = QLineEdit::Normal, const QString &text = QString(),
    bool *ok = nullptr);
QString getItem(QWidget *parent, const QString &title, const QString &label,
    const QStringList &items, int current = 0, bool editable = true, bool *ok = nullptr);
int getInt(QWidget *parent, const QString &title, const QString &label, int value = 0,
    int min = -2147483647, int max = 2147483647, int step = 1, bool *ok = nullptr);
double getDouble(QWidget *parent, const QString &title, const QString &label, double value = 0,
    double min = -2147483647, double max = 2147483647, int decimals = 1, bool *ok = nullptr);

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
    const QString &filter = QString());
QStringList getOpenFileNames(QWidget *parent, const QString &caption,
    const QString &dir = QString(), const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
    const QString &filter = QString(), QString *selectedFilter = nullptr);
QString getExistingDirectory(
    QWidget *parent, const QString &caption, const QString &dir = QString());

// Runs one of our own dialogs modally and returns its result code. In test mode it records
// (Dialog, window title, class name) and returns at once: the scripted int answer, else the
// exec hook's result, else QDialog::Rejected.
int exec(QDialog &dialog);

// Shows the boxes held back during a transaction, in order, once none is open any more.
void showHeld();

// --- test double -------------------------------------------------------------------------
// In test mode nothing is shown: every call is recorded and answered from the script.
// A message box takes a StandardButton (or, unscripted, its default button, else the
// escape-like button: Ok, Cancel or No). An input dialog takes a value, or an invalid
// QVariant for Cancel; unscripted input dialogs are cancelled. A save dialog may be given
// a QStringList {path, selectedFilter}.
void setTestMode(bool on);
// Lets a test look at (or work in) a dialog while exec() "runs" it; empty to remove.
void setExecHook(const std::function<int(QDialog &)> &hook);
// Lets a test act while any box or dialog is "open", before it is answered (another program
// taking the database while the user types a password); empty to remove.
void setRecordHook(const std::function<void(const Record &)> &hook);
bool testMode();
// Also writes every record to the message output as "Dialog: Kind|title|text": for the real
// program run by a test, which can only read its output.
void setEcho(bool on);
// "Warning", "Critical", "Text" and so on.
QString kindName(Kind kind);
void setNextAnswer(const QVariant &answer);
// Answers the next box or dialog as Esc on it would: a message box with its escapeButton(), an
// input or file dialog cancelled, one of our own dialogs rejected.
void answerEscape();
void clearAnswers();
int pendingAnswers();
QList<Record> records();
QList<Record> takeRecords();
// Arguments of the last call, for checks on the dialog's folder, filter, default button etc.
QVariantMap lastCall();

} // namespace Dialogs
