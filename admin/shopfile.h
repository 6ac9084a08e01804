#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;
class QSqlError;

// The work done to the shop's file "db.sqlite" itself: its backup, the check of a file that is
// to replace it, the replacement and the reset of its business tables. No question and no box
// here; each step answers what happened and why, and the backup page asks and tells.
namespace ShopFile {

struct Result
{
    enum class Status {
        Done,
        Failed, // the reason says why
        Locked, // another program holds the database
        Damaged, // the live database itself fails SQLite's check
    };
    Status status = Status::Done;
    // For the user's box, below the page's first line; empty when done.
    QString reason;
    // Done, but with something the user must know all the same.
    QString note;

    bool done() const { return status == Status::Done; }
    static Result failed(const QString &reason) { return { Status::Failed, reason }; }
    // A failed statement: damage and another program's lock tell themselves apart.
    static Result of(const QSqlError &error);
};

// What a restore came to, for the page's boxes.
struct Restore
{
    enum class Outcome {
        Restored,
        NotSaved, // the safety copy could not be made, so nothing was replaced: failure says why
        NotRestored, // nothing was replaced: failure says why
        Declined, // the user kept the damaged shop: nothing replaced, nothing more to tell
    };
    Outcome outcome = Outcome::Restored;
    // The safety copy stands, whatever came after it.
    bool saved = false;
    Result failure;

    static Restore notSaved(const Result &why) { return { Outcome::NotSaved, false, why }; }
    static Restore notRestored(const Result &why, bool saved = false)
    {
        return { Outcome::NotRestored, saved, why };
    }
};

// A backup: a consistent copy of the last commit, carrying today's date, checked beside target
// and then put in its place; the live file takes the date only once the backup stands. Never
// the live file nor one of its companions as target.
Result copy(const QString &target);

// Whether file is a sound database of this program, for a restore: every table and column the
// program reads, readable throughout. The reason names shown.
Result check(const QString &file, const QString &shown);

// The stored MasterPasswort on the connection; a database without that row has the empty one.
// False with the driver's error when it cannot be read.
bool masterPassword(const QSqlDatabase &db, QString *password, QSqlError *error);

// A restore: a copy of source beside the live file, read as SQLite reads source (a journal or a
// log that an interrupted program left beside it played into the copy) and held still while it
// is read (one another program wrote into meanwhile is refused), checked, then written
// into the live file through SQLite, which journals it as any commit: the file stays the same
// file (its owners, its mode, every program that holds it open and reads the restored shop),
// and a kill leaves the old shop or the backup. accepted, when given, is asked with the
// backup's own master password before anything is replaced (false: nothing is). safetyCopy,
// when given, gets exactly what is replaced, written under the restore's own write lock just
// before the backup's pages go in; one that cannot be made stops the restore. Where the live
// file is too damaged for it, rescue (none: no) is asked, with no lock held, whether to restore
// without it. A live file too damaged for SQLite to write into is replaced whole, only while no
// other program holds it. Reasons name source, never the working copy, and no working file
// stays.
Restore replace(const QString &source, const QString &safetyCopy = QString(),
    const std::function<bool(const QString &password)> &accepted = nullptr,
    const std::function<bool(const Result &damage)> &rescue = nullptr);

// Recreates the business tables empty, brought up to date, all or nothing: the first statement
// that fails, or a refused begin, leaves every table as it was, and the reason is its error.
// Run after the backup made for it, whose date it stores with the tables.
Result reset();

// Told the path of a backup's copy once it is written and carries its date, before it is
// checked: the tests step in there. None by default.
void setCopyObserver(std::function<void(const QString &copy)> observer);

// Moments of a restore that the tests step in at.
enum class Moment {
    CopyingBackup, // the chosen backup is held for its copy, before its bytes are read
    LetGo, // its safety copy failed and it has let go of the live file, before it asks whether
           // that was the live file's damage
    ReplacingWhole, // the live file is too damaged to be written into: before anything of it is
                    // asked for its replacement
};
// Told at each; none by default.
void setMomentObserver(std::function<void(Moment)> observer);

} // namespace ShopFile
