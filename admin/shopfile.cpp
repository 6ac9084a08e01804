#include "admin/shopfile.h"

#include "app/database.h"
#include "app/livefile.h"
#include "app/savefile.h"
#include "app/shopclaim.h"
#include "app/sql.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace ShopFile {

using Status = Result::Status;

Result Result::of(const QSqlError &error)
{
    if (isDamageError(error))
        return { Status::Damaged, error.text() };
    return { isLockError(error) ? Status::Locked : Status::Failed, error.text() };
}

namespace {

std::function<void(const QString &)> g_copyObserver;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// rename() puts the file in the target's place in one step; QFile::rename would refuse an
// existing target.
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// What SQLite keeps beside a database file: its journal, its log and the log's index. Beside a
// file that is about to be written they belong to another file (or to a program killed while
// it had that name open), and SQLite would play them into the new one when it opens it.
Result removeLeftovers(const QString &file)
{
    for (const char *suffix : kCompanions) {
        const QString leftover = file + QLatin1String(suffix);
        if (::unlink(QFile::encodeName(leftover).constData()) == 0 || errno == ENOENT)
            continue;
        const QString why = systemReason(errno);
        return Result::failed(QStringLiteral("Die Datei %1 konnte nicht entfernt werden:\n%2")
                                  .arg(shownPath(leftover), why));
    }
    return {};
}

// A working file of ours given up: it goes, and whatever SQLite left beside it, quietly.
void discard(const QString &file)
{
    QFile::remove(file);
    removeLeftovers(file);
}

// The first findings of quick_check, "ok" for a sound file: it reads every page as SQLite
// would, so damage shows here, not on the day the file is needed. A damaged file may have
// thousands; three tell enough. A check that cannot run gives the driver's error and damaged
// only when SQLite calls it damage, so that a lock never passes for it.
QString quickCheck(QSqlQuery &query, bool *damaged = nullptr)
{
    QString found;
    bool bad = false;
    if (query.exec(QStringLiteral("PRAGMA quick_check;")) && query.next()) {
        found = query.value(0).toString().section(QLatin1Char('\n'), 0, 2);
        bad = found != QLatin1String("ok");
    } else {
        found = query.lastError().text();
        bad = isDamageError(query.lastError());
    }
    query.finish();
    if (damaged)
        *damaged = bad;
    return found;
}

// Stores the date of the last backup; false, with the statement's error, when it could not.
bool writeBackupDate(const QSqlDatabase &db, QSqlError *error)
{
    return storeSetting(db, QStringLiteral("BackupDate"), today(), error);
}

// A file left in WAL mode by another tool keeps its newest commits in db.sqlite-wal, which a
// copy of db.sqlite alone would miss: they are written back first. A reader of another
// program on an older state keeps them there, and no backup is made.
Result walWrittenBack(const QSqlDatabase &db, bool *wal)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode;")) || !query.next())
        return Result::of(query.lastError());
    *wal = query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    if (!*wal)
        return {};
    // One row: busy, frames in the log, frames written back.
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")) || !query.next()) {
        Result failed = Result::of(query.lastError());
        if (failed.status == Status::Damaged)
            failed.status = Status::Failed;
        return failed;
    }
    if (query.value(0).toInt() == 0)
        return {};
    return Result::failed(
        QStringLiteral("Das Protokoll %1 konnte nicht in die Datenbank zurückgeschrieben "
                       "werden: ein anderes Programm liest sie noch.")
            .arg(shownPath(databasePath() + QStringLiteral("-wal"))));
}

// Whether a file's header says WAL: it begins as an SQLite file does, and its read and write
// versions, bytes 18 and 19, are 2. A file without that beginning no program opens as SQLite.
bool walHeader(const QByteArray &header)
{
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0"))
        && (header.at(18) == 2 || header.at(19) == 2);
}

// The header of a file of our own that no connection holds.
bool walInHeader(const QString &file)
{
    QFile database(file);
    return database.open(QIODevice::ReadOnly) && walHeader(database.read(20));
}

// SQLite's own open file of the connection's database; none while it is closed.
sqlite3_file *databaseFile(sqlite3 *handle)
{
    sqlite3_file *file = nullptr;
    if (!handle
        || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods)
        return nullptr;
    return file;
}

// A database's bytes as SQLite sees them, read through its own descriptor of the file: POSIX
// locks belong to the process, and a descriptor of ours, once closed, would drop the locks a
// connection holds on it.
class SqliteFileReader : public QIODevice
{
public:
    explicit SqliteFileReader(sqlite3_file *file)
        : m_file(file)
    {
        sqlite3_int64 size = 0;
        const int rc = file ? file->pMethods->xFileSize(file, &size) : SQLITE_CANTOPEN;
        if (rc != SQLITE_OK) {
            setErrorString(QString::fromUtf8(sqlite3_errstr(rc)));
            return;
        }
        m_size = size;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, m_size - pos());
        if (n <= 0)
            return 0;
        const int rc = m_file->pMethods->xRead(m_file, data, int(n), pos());
        if (rc == SQLITE_OK)
            return n;
        setErrorString(QString::fromUtf8(sqlite3_errstr(rc)));
        return -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    sqlite3_file *m_file;
    qint64 m_size = 0;
};

// The header of the connection's database, read through SQLite's own descriptor of it.
bool walInHeader(const QSqlDatabase &db)
{
    SqliteFileReader file(databaseFile(sqliteHandle(db)));
    return file.isOpen() && walHeader(file.read(20));
}

// A copy of a file in WAL mode would open in WAL mode too and leave -wal and -shm files
// beside it wherever it is read, even read-only: the file header makes it a rollback-journal
// database.
Result toRollbackJournal(const QString &file)
{
    QFile copy(file);
    if (copy.open(QIODevice::ReadWrite) && copy.seek(18) && copy.write("\x01\x01", 2) == 2
        && copy.flush() && ::fsync(copy.handle()) == 0)
        return {};
    return Result::failed(notWrittenText(file, copy.errorString()));
}

// The copy carries the day it was made, so that the shop's data restored from it tell when
// they were saved. Written before the check, which then reads it too.
Result dateTheCopy(const QString &copy)
{
    ScopedConnection connection(QStringLiteral("backup-date"), copy);
    QSqlError error;
    if (writeBackupDate(connection.db(), &error))
        return {};
    return Result::failed(QStringLiteral("Das Datum der Sicherung konnte nicht in die Datei %1 "
                                         "geschrieben werden:\n%2")
                              .arg(shownPath(copy), error.text()));
}

// Whether a copy's fault is the live file's damage: asked of the live file under the
// backup's read transaction, so that a lock never passes for damage. shown: the findings to
// name for the damage, the live file's own when empty.
Result copyOrLiveFault(QSqlQuery &live, const Result &copyFault, const QString &shown = QString())
{
    bool damaged = false;
    const QString found = quickCheck(live, &damaged);
    if (!damaged)
        return copyFault;
    return { Status::Damaged,
        QStringLiteral("Die Datenbank ist beschädigt:\n") + (shown.isEmpty() ? found : shown) };
}

// Copies the live database as its last commit left it into a file of our own beside the
// target (*copy, empty when none was made) and checks the copy. While our read transaction
// lasts no other program can commit into the file; one that already holds it, its changes half
// written into it, keeps us from reading, and after the driver's usual busy wait nothing is
// copied. A copy that fails its check, or cannot even take its date (a damaged settings table
// takes none), is the live file's damage only when SQLite finds the live file damaged too.
Result copyCommitted(const QString &target, QString *copy)
{
    ScopedConnection reader(QStringLiteral("backup"));
    QSqlDatabase db = reader.db();
    bool wal = false;
    Result result = walWrittenBack(db, &wal);
    if (!result.done())
        return result;
    if (!db.transaction())
        return Result::of(db.lastError());
    QSqlQuery live(db);
    if (!live.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"))) {
        result = Result::of(live.lastError());
        db.rollback();
        return result;
    }
    live.finish();
    // A commit into the log between its write-back and our transaction is not in the file.
    if (wal && QFileInfo(databasePath() + QStringLiteral("-wal")).size() > 0) {
        db.rollback();
        return Result::failed(
            QStringLiteral("Ein anderes Programm schreibt gerade in die Datenbank."));
    }
    SqliteFileReader source(databaseFile(sqliteHandle(db)));
    QString reason;
    *copy = saveNewCopy(source, target, &reason);
    if (copy->isEmpty())
        result = Result::failed(reason);
    else if (wal)
        result = toRollbackJournal(*copy);
    if (result.done()) {
        result = dateTheCopy(*copy);
        if (!result.done())
            result = copyOrLiveFault(live, result);
    }
    if (result.done()) {
        if (g_copyObserver)
            g_copyObserver(*copy);
        ScopedConnection check(QStringLiteral("backup-check"), *copy, true);
        QSqlQuery query(check.db());
        const QString found = quickCheck(query);
        if (found != QLatin1String("ok")) {
            result = copyOrLiveFault(live,
                Result::failed(QStringLiteral("Die Kopie %1 ist fehlerhaft:\n%2")
                                   .arg(shownPath(*copy), found)),
                found);
        }
    }
    db.rollback();
    return result;
}

// Puts a checked copy of ours in the target's place, for good; the copy goes when it cannot.
// Pulled out right after the success box, a stick must hold the new backup, not the older
// file or our copy beside it.
Result placeCopy(const QString &copy, const QString &target)
{
    Result result = removeLeftovers(target);
    if (result.done() && !renameOver(copy, target)) {
        const QString why = systemReason(errno);
        result = Result::failed(notWrittenText(target, why));
    }
    if (!result.done()) {
        QFile::remove(copy);
        return result;
    }
    QString unsynced;
    return syncFolderOf(target, &unsynced) ? Result() : Result::failed(unsynced);
}

// A failure of a copy beside target: the copy goes, and the reason names what the user chose,
// not the file beside it that is only ours.
Result withoutCopy(Result result, const QString &copy, const QString &target)
{
    if (!copy.isEmpty()) {
        discard(copy);
        result.reason.replace(shownPath(copy), shownPath(target));
    }
    return result;
}

// A backup is a sound copy of committed data, or it is not made: the copy is checked beside
// the target before it replaces an older backup of that name, and the rename is on disk before
// the live file takes the date.
Result writeBackup(const QString &target)
{
    QString copy;
    const Result result = copyCommitted(target, &copy);
    return result.done() ? placeCopy(copy, target) : withoutCopy(result, copy, target);
}

// The live file takes the date of the backup only once the backup stands: whatever ends the
// program before (a failure, a kill, a power cut), its date stays that of the last backup made.
// Another program's lock may keep this write out; the close then asks once more, which is
// harmless.
// Empty when stored, else why not.
QString storeBackupDate()
{
    ScopedConnection connection(QStringLiteral("123"));
    const LockWait wait(connection.db(), kShortLockWaitMs);
    QSqlError error;
    if (writeBackupDate(connection.db(), &error))
        return QString();
    qDebug().noquote() << "BackupDate:" << error.text();
    return sqlErrorText(error);
}

// SQLite's online backup of one database's pages into the live one: SQLite journals them as
// any commit. Rolled back, unless it committed, when it goes.
class PageCopy
{
public:
    PageCopy(sqlite3 *to, sqlite3 *from)
        : m_to(to)
        , m_copy(to && from ? sqlite3_backup_init(to, "main", from, "main") : nullptr)
    { }
    ~PageCopy() { finish(); }
    PageCopy(const PageCopy &) = delete;
    PageCopy &operator=(const PageCopy &) = delete;

    // SQLITE_OK while pages are left, SQLITE_DONE once all are in and committed, else the
    // error. The first step takes the live file's write lock, held until the end.
    int step(int pages)
    {
        if (!m_copy)
            return m_to ? sqlite3_errcode(m_to) : SQLITE_CANTOPEN;
        return sqlite3_backup_step(m_copy, pages);
    }
    void finish()
    {
        if (m_copy)
            sqlite3_backup_finish(m_copy);
        m_copy = nullptr;
    }

private:
    sqlite3 *m_to;
    sqlite3_backup *m_copy;
};

// What a step of the page copy answered, as the driver would: the lock and the damage tell
// themselves apart.
QSqlError pageCopyError(int rc)
{
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errstr(rc)), QSqlError::StatementError,
        QString::number(rc));
}

// The live file's damage: it can be neither copied whole nor, as the case may be, written into.
Result damageOf(const QString &found)
{
    return { Status::Damaged, QStringLiteral("Die Datenbank ist beschädigt:\n") + found };
}

// The safety copy of a restore: the live file's bytes, read through SQLite's descriptor while
// the restore's write lock holds them, dated and checked beside the target, then in its place.
// A copy that fails its check, or cannot even take its date, sets *suspect to the findings to
// name (empty: the live file's own): whether the fault is the live file's is for the caller to
// ask once the lock is gone.
Result writeSafetyCopy(sqlite3 *live, const QString &target, std::optional<QString> *suspect)
{
    SqliteFileReader bytes(databaseFile(live));
    QString reason;
    const QString copy = saveNewCopy(bytes, target, &reason);
    if (copy.isEmpty())
        return Result::failed(reason);
    Result result = dateTheCopy(copy);
    if (!result.done()) {
        suspect->emplace();
    } else {
        if (g_copyObserver)
            g_copyObserver(copy);
        ScopedConnection check(QStringLiteral("backup-check"), copy, true);
        QSqlQuery query(check.db());
        const QString found = quickCheck(query);
        if (found != QLatin1String("ok")) {
            result = Result::failed(
                QStringLiteral("Die Kopie %1 ist fehlerhaft:\n%2").arg(shownPath(copy), found));
            suspect->emplace(found);
        }
    }
    return result.done() ? placeCopy(copy, target) : withoutCopy(result, copy, target);
}

// Writes the checked candidate into the live file through SQLite, with the safety copy first
// when one is wanted. The live file stays the same file: its owners and mode stay, and every
// program that holds it open reads the restored shop at its next statement, where a file
// renamed over it would leave such a program on the old one, to play our journals into it.
// Damaged: the live file is too damaged for the safety copy (notSaved) or for SQLite to write
// into; nothing was written.
Result writeInto(const QString &candidate, const QString &safetyCopy)
{
    ScopedConnection from(QStringLiteral("restore-source"), candidate, true);
    ScopedConnection to(QStringLiteral("restore"));
    const auto failure = [&safetyCopy](Result result) {
        // The safety copy was to come first: it is what could not be made.
        result.notSaved = result.status == Status::Damaged && !safetyCopy.isEmpty();
        return result;
    };
    {
        // The restore is journalled: a log that other programs read and write beside the file
        // would hold commits a safety copy of the file misses. Every program in WAL mode holds
        // a shared lock on the file, so leaving it fails exactly while one has it open.
        const LockWait wait(to.db(), kShortLockWaitMs);
        QSqlQuery mode(to.db());
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode = DELETE;")) || !mode.next()) {
            const QSqlError error = mode.lastError();
            return failure(isDamageError(error) ? damageOf(error.text()) : Result::of(error));
        }
        if (mode.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return { Status::Locked,
                QStringLiteral("Ein anderes Programm hat die Datenbank im WAL-Modus geöffnet.") };
    }
    sqlite3 *live = sqliteHandle(to.db());
    PageCopy pages(live, sqliteHandle(from.db()));
    int rc = pages.step(0);
    const bool saving = rc == SQLITE_OK && !safetyCopy.isEmpty();
    if (saving) {
        std::optional<QString> suspect;
        Result saved = writeSafetyCopy(live, safetyCopy, &suspect);
        if (!saved.done()) {
            pages.finish(); // the live file, untouched, is let go before it is looked at
            if (suspect) {
                // Under another program's lock a sound file never passes for damage.
                ScopedConnection judge(QStringLiteral("restore-judge"));
                const LockWait wait(judge.db(), kShortLockWaitMs);
                QSqlQuery query(judge.db());
                saved = copyOrLiveFault(query, saved, *suspect);
            }
            saved.notSaved = true;
            return saved;
        }
    }
    if (rc == SQLITE_OK) {
        // From the first page to the commit: a kill leaves the journal, which the next start
        // plays back.
        const WriteMark writing;
        rc = pages.step(-1);
        pages.finish();
    }
    Result result;
    if (rc != SQLITE_DONE) {
        const QSqlError error = pageCopyError(rc);
        // A write the system refused has its reason there: a full disk in German words.
        const int code = rc & 0xff;
        const int system
            = code == SQLITE_IOERR || code == SQLITE_FULL ? sqlite3_system_errno(live) : 0;
        if (isDamageError(error))
            result = damageOf(error.text());
        else if (isLockError(error))
            result = Result::of(error);
        else if (system != 0)
            result = Result::failed(notWrittenText(databasePath(), systemReason(system)));
        else if (code == SQLITE_FULL)
            result = Result::failed(notWrittenText(databasePath(), systemReason(ENOSPC)));
        else
            result = Result::failed(notWrittenText(databasePath(), error.text()));
        if (!saving)
            result = failure(result);
    }
    result.saved = saving;
    return result;
}

// Puts the checked copy in place of a live file too damaged for SQLite to write into; only
// the rename can mend it then. A program in the middle of writing to it keeps it: its journal
// beside the file would be removed under it, and its commit lost. So the file is taken for writing
// first; a journal left beside it then belongs to the old file alone, and SQLite would play it back
// into the new one. A program that merely holds the file open in WAL mode keeps it too: SQLite
// refuses its next write into a file renamed over only in the rollback journal mode, in WAL mode
// the commit would go into the old file and be lost. Nothing is replaced unless that is sure; a
// file too damaged to take the lock is one no program can write into either.
Result replaceWhole(const QString &candidate)
{
    const QString live = databasePath();
    // From the first change to the old file's release: the old file or the new one, never a
    // mixture.
    std::optional<WriteMark> replacing;
    ScopedConnection writer(QStringLiteral("restore-lock"));
    QSqlQuery take(writer.db());
    QSqlError leaving;
    {
        // Every program in WAL mode holds a shared lock on the file: leaving WAL fails exactly
        // while one has it open.
        const LockWait wait(writer.db(), kShortLockWaitMs);
        if (!take.exec(QStringLiteral("PRAGMA journal_mode = DELETE;"))) {
            // Refused for the lock, or for anything but damage: another program may write on.
            if (!isDamageError(take.lastError()))
                return Result::of(take.lastError());
            leaving = take.lastError();
        }
        take.finish();
    }
    if (!take.exec(QStringLiteral("BEGIN IMMEDIATE;")) && !isDamageError(take.lastError()))
        return Result::of(take.lastError());
    // Our write lock keeps anyone from switching back to WAL until the rename is done; one who
    // did before it, between our two statements, keeps the file. So does a file whose header
    // still says WAL, whatever kept it there.
    Result result;
    QString unclaimed;
    if (walInHeader(writer.db())) {
        if (leaving.isValid()) {
            result = Result::failed(QStringLiteral("Die Datenbank ist im WAL-Modus und konnte "
                                                   "nicht daraus geholt werden: ein anderes "
                                                   "Programm könnte noch in sie schreiben.\n")
                + leaving.text());
        } else {
            result = { Status::Locked,
                QStringLiteral("Ein anderes Programm hat die Datenbank im WAL-Modus geöffnet.") };
        }
    } else if (ShopClaim::claimAlso(candidate, &unclaimed) != ShopClaim::Outcome::Claimed) {
        // The live name never leads to a file that a second copy could take.
        result = Result::failed(
            QStringLiteral("Die Datei %1 kann nicht für dieses Programm gesperrt werden:\n%2")
                .arg(shownPath(candidate), unclaimed));
    } else {
        replacing.emplace();
        result = removeLeftovers(live);
        if (result.done() && !renameOver(candidate, live)) {
            const QString why = systemReason(errno);
            result = Result::failed(QStringLiteral("Die Datei %1 konnte nicht ersetzt werden:\n%2")
                                        .arg(shownPath(live), why));
        }
        QString unsynced;
        if (result.done() && !syncFolderOf(live, &unsynced))
            qDebug().noquote() << unsynced; // replaced all the same; only a power cut undoes it
    }
    // The new file is the shop's now, or its claim goes with it.
    ShopClaim::follow(live);
    take.exec(QStringLiteral("ROLLBACK;"));
    return result;
}

// The working copy of a restore: the chosen backup's bytes beside the live file, in a file of
// our own that no one else can change. A WAL header is turned back, so that reading the copy
// leaves no log beside it.
Result candidateOf(const QString &source, QString *candidate)
{
    QString reason = refusedAsLive(source);
    if (!reason.isEmpty())
        return Result::failed(reason);
    QFile from;
    // Named as what was chosen: the live file is not at fault.
    if (!openUserFile(source, from, &reason))
        return Result::failed(QStringLiteral("Die Datei %1 konnte nicht gelesen werden:\n%2")
                                  .arg(shownPath(source), reason));
    *candidate = saveNewCopy(from, databasePath(), &reason);
    if (candidate->isEmpty())
        return Result::failed(reason);
    return walInHeader(*candidate) ? toRollbackJournal(*candidate) : Result();
}

} // namespace

Result copy(const QString &target)
{
    // Never the live file nor a file SQLite takes for its companion: the copy would replace
    // what it is copying, or be played into it.
    const QString refused = refusedAsLive(target);
    if (!refused.isEmpty())
        return Result::failed(refused);
    Result result = writeBackup(target);
    if (result.done())
        result.note = storeBackupDate();
    return result;
}

Result check(const QString &file, const QString &shown)
{
    ScopedConnection check(QStringLiteral("restore-check"), file, true);
    const QString notOurs = QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms.")
                                .arg(shownPath(shown));
    const int tables = tableCount(check.db(), allTables);
    if (tables < 0) {
        QSqlQuery probe(check.db());
        probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"));
        return Result::failed(notOurs + QLatin1Char('\n') + probe.lastError().text());
    }
    if (tables != allTables.size())
        return Result::failed(notOurs);
    const QStringList missing = missingColumns(check.db());
    if (!missing.isEmpty()) {
        qDebug().noquote() << "missing columns:" << missing.join(QStringLiteral(", "));
        return Result::failed(notOurs);
    }
    QSqlQuery query(check.db());
    const QString found = quickCheck(query);
    if (found == QLatin1String("ok"))
        return {};
    return Result::failed(
        QStringLiteral("Die Datei %1 ist beschädigt:\n%2").arg(shownPath(shown), found));
}

bool masterPassword(const QSqlDatabase &db, QString *password, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT Wert FROM Systemdaten WHERE Name = 'MasterPasswort';"))) {
        *error = query.lastError();
        return false;
    }
    *password = query.next() ? query.value(0).toString() : QString();
    return true;
}

Result replace(const QString &source, const QString &safetyCopy,
    const std::function<bool(const QString &password)> &accepted,
    const std::function<bool(const Result &damage)> &rescue)
{
    // Never the live file nor a file SQLite takes for its companion as the safety copy.
    if (!safetyCopy.isEmpty()) {
        const QString refused = refusedAsLive(safetyCopy);
        if (!refused.isEmpty()) {
            Result result = Result::failed(refused);
            result.notSaved = true;
            return result;
        }
    }
    // The live file stays until a checked copy of the backup stands beside it; the backup's
    // password is read from that copy.
    QString candidate;
    Result result = candidateOf(source, &candidate);
    if (result.done())
        result = check(candidate, source);
    if (result.done() && accepted) {
        QString password;
        QSqlError error;
        bool read = false;
        {
            ScopedConnection backup(QStringLiteral("restore-password"), candidate, true);
            read = masterPassword(backup.db(), &password, &error);
        }
        if (!read) {
            result = Result::failed(
                QStringLiteral("Das MasterPasswort der Sicherung konnte nicht gelesen werden:\n")
                + error.text());
        } else if (!accepted(password)) {
            result = Result::failed(
                QStringLiteral("Ohne das MasterPasswort der Sicherung wird nichts ersetzt."));
        }
    }
    if (result.done()) {
        result = writeInto(candidate, safetyCopy);
        // A damaged shop is what a restore is for; without its safety copy it is replaced only
        // when the user says so, asked with no lock held.
        if (result.notSaved && result.status == Status::Damaged)
            result = rescue && rescue(result) ? writeInto(candidate, QString())
                                              : Result { Status::Declined };
        if (result.status == Status::Damaged)
            result = replaceWhole(candidate);
    }
    if (!candidate.isEmpty()) {
        discard(candidate);
        // The user chose the backup; the copy beside the live file is only ours.
        result.reason.replace(shownPath(candidate), shownPath(source));
    }
    return result;
}

Result reset()
{
    ScopedConnection connection(QStringLiteral("234"));
    QSqlDatabase db = connection.db();
    {
        // The write lock first: another program's lock then costs one wait, not one per
        // statement.
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE;"))) {
            qDebug() << begin.lastError().text();
            return Result::of(begin.lastError());
        }
    }
    // A table that is missing is simply made anew: only its drop would fail.
    static const QRegularExpression drop(QStringLiteral("^\\s*DROP TABLE "));
    QStringList statements = scriptStatements(resetScriptDaten);
    for (QString &statement : statements)
        statement.replace(drop, QStringLiteral("DROP TABLE IF EXISTS "));
    // The first statement that fails ends the reset: SQLite may have rolled the transaction
    // back with it, and the rest would then drop tables one by one, for good. The new tables
    // take what the upgrade adds in the same transaction, and the backup made for the reset
    // its date, should another program have kept that out: the shop is whole after a reset,
    // whatever the return to the menu can write.
    QSqlError error;
    QStringList upgrade;
    if (runStatements(statements, db, &error) && upgradeWrites(db, &upgrade, &error)
        && runStatements(upgrade, db, &error) && writeBackupDate(db, &error)
        && runStatements({ QStringLiteral("COMMIT;") }, db, &error))
        return {};
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK;")); // fails where SQLite has rolled back
    return Result::of(error);
}

void setCopyObserver(std::function<void(const QString &)> observer)
{
    g_copyObserver = std::move(observer);
}

} // namespace ShopFile
