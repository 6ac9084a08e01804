#pragma once

#include "app/waitcursor.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>

class QSqlError;
class QWidget;
struct sqlite3;

namespace ShopClaim {
enum class Outcome;
}

// The two creation scripts: statements ended by ";", run part by part by runDbScript.
extern const QString resetScriptDaten;
extern const QString resetScriptSystem;

// Runs a script, one ";"-separated part after the other; a part that fails is only logged.
void runDbScript(const QString &script, QSqlDatabase db = QSqlDatabase::database());

// A script's statements in order: its ";"-separated parts without the blank one after the last.
QStringList scriptStatements(const QString &script);
// Runs the statements in order and stops at the first that fails: false, with its error; none
// after it runs. For work that stands whole or not at all, inside the caller's transaction: a
// failed statement may already have rolled that back, and the rest must not run without it.
bool runStatements(const QStringList &statements, QSqlDatabase db, QSqlError *error);

// The five tables of the shop's business data (what the reset recreates), and all seven.
extern const QStringList dataTables;
extern const QStringList allTables;

// How many of the given tables the database holds; -1 when it cannot be read as SQLite.
int tableCount(const QSqlDatabase &db, const QStringList &tables);

// "Table.column" for every column of the seven tables that the program reads and the database
// lacks (all of a missing table's); the columns the upgrade adds are not required.
QStringList missingColumns(const QSqlDatabase &db);

// Adds the later Artikel columns where they are missing and the indexes the pages rely on.
// The main window's updateDb() runs this and then refreshes the last contract number. One
// read tells what is missing, and only that is written: false, with the read's error, when
// the database cannot be read (another program's lock), and then nothing else is tried. The
// writes are all or nothing: the first that fails (another program's lock, a full disk) rolls
// them all back and leaves the upgrade due, with *error telling why; true all the same, as
// what there is can be read.
bool upgradeSchema(QSqlError *error = nullptr);
// What the upgrade would write on db, from one read: false, with its error, when the read
// fails. Inside a transaction, for tables made in it (the reset's).
bool upgradeWrites(const QSqlDatabase &db, QStringList *writes, QSqlError *error);
// Whether the last upgrade could not read or write all it had to: it is then due before a
// page reads, which without the indexes may take minutes.
bool upgradeDue();
// The names of the indexes the upgrade makes, sorted.
QStringList indexNames();

// Creates whichever of the seven tables are missing (all of them in a new file), with the
// default settings and price rules of a created Systemdaten or Verkaufspreis, in one
// transaction; an existing table is never dropped or changed. False when the tables could not
// be completed: the failure has been shown as "SQL-Fehler" and nothing was created.
bool ensureSchema(QWidget *parent = nullptr);

// Absolute path of "db.sqlite". Until fixDatabasePath() is called it follows the working
// directory; start-up fixes it once so every connection, the backup and the restore agree.
QString databasePath();
void fixDatabasePath();

// The file SQLite opens at path: the one a chain of links there leads to, beside which it keeps
// that file's journal and log. path itself where nothing is there.
QString fileSqliteOpens(const QString &path);

// Whether the default connection is inside a transaction (begun and not yet ended, however it
// was begun): it then holds locks that may keep other programs out.
bool defaultConnectionInTransaction();

// The text of a statement still stepping on any open connection of this thread (stepped, and
// neither at its end, nor finished, nor reset): it holds the file's shared lock, so another
// program cannot write. Empty when none is.
QString steppingStatement();

// Opens (or reopens) Qt's default connection on databasePath(), with money_sum(x), the sum
// for amounts (MoneySum), beside SQLite's own functions. A file put under that name while the
// connection was closed must be this copy's, as at a start: one that another copy holds, or
// that cannot be claimed, is not opened, and *claim (when given) says which, *reason why.
QSqlDatabase openDatabase(ShopClaim::Outcome *claim = nullptr, QString *reason = nullptr);

// The SQLite connection under a connection of Qt's driver, which uses the system's library as
// the program does; none while it is closed.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// The same, and reads from the file (QSQLITE opens lazily): false, with the driver's reason,
// when the file is no database or cannot be opened. Writes nothing.
bool openDatabaseChecked(QString *reason);

// How long a statement waits for another program's lock before it fails: the driver's own
// wait, for the pages' work.
constexpr int kLockWaitMs = 5000;
// The wait of what the user only passes through (a page entry, the menu, closing, the backup's
// date): short, so that a lock that lasts costs seconds there, not minutes.
constexpr int kShortLockWaitMs = 2000;

// For its life, a connection's statements wait for another program's lock at most ms in all,
// under the wait cursor: once one has been refused for the lock, the rest fail at once instead
// of each waiting again. Then kLockWaitMs per statement again. A wait on the same connection
// inside another one is part of the outer one. While it lasts, the "SQL-Fehler" boxes about the
// lock are one (showSqlError).
class LockWait
{
public:
    LockWait(QSqlDatabase db, int ms);
    ~LockWait();
    LockWait(const LockWait &) = delete;
    LockWait &operator=(const LockWait &) = delete;

    // Whether the box about the lock (or the damage) that a scope shows is still to come: true
    // once for the innermost wait that lives, and always when none does. Every box about the
    // lock asks here, so that the statements and steps after the first stay quiet.
    static bool claimBox();

private:
    struct State;
    WaitCursor m_cursor { WaitCursor::Input::Kept }; // a wait is no long work: no key goes
    std::unique_ptr<State> m_state; // none inside an outer wait on the same connection
    LockWait *m_outer = nullptr;
};

// SQLite's primary result code of a failed statement (SQLITE_BUSY, SQLITE_CORRUPT...), 0 for
// none.
int sqliteCode(const QSqlError &error);
// The driver's answer for a database that another program holds (SQLite's busy or locked).
bool isLockError(const QSqlError &error);
// The driver's answer for a file that is damaged or no database at all.
bool isDamageError(const QSqlError &error);

// The driver's answer for a database file that was replaced (a restore by another program)
// or whose tables were changed under the program: only a new start sees the new file.
bool isReplacedError(const QSqlError &error);

// The text of a box about a failed statement: the driver's text, and for another program's lock
// or a damaged database first what it means and what to do, in the shop's words.
QString sqlErrorText(const QSqlError &error);
// Those words alone.
extern const QString kLockedText;
extern const QString kDamagedText;
extern const QString kReplacedText;

// A named connection of its own, for work on a database file while the default connection is
// closed or must not see it. Closed and removed when it goes out of scope, so every query on
// it has to be gone by then. On the shop's file only while it is this copy's (ShopClaim::follow),
// as at every reopen.
class ScopedConnection
{
public:
    explicit ScopedConnection(
        const QString &name, const QString &file = databasePath(), bool readOnly = false);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;
    QSqlDatabase db() const;

private:
    QString m_name;
};

// The stored time-stamp form "yyyy-MM-dd hh:mm:ss.zzz".
extern const char *const kTimestampFormat;
// Now, in that form.
QString currentTimestamp();

// A stored time stamp as its date and time of day ("yyyy-MM-dd", alone or followed by a blank
// or "T" and "hh:mm", "hh:mm:ss" or "hh:mm:ss.zzz"); false when the text holds none. Read apart,
// not as a local date-time: that asks the time-zone file once per row, and would move a time
// in the spring gap.
bool readTimestamp(const QString &stored, QDate *date, QTime *time);

// A contract runs while its Vertragsende is NULL, empty or -1 (an end the payout page has
// prepared, stored as number or as text); any time stamp has ended it.
bool contractRunning(const QVariant &vertragsende);
