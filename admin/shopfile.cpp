#include "admin/shopfile.h"

#include "app/database.h"
#include "app/livefile.h"
#include "app/savefile.h"
#include "app/shopclaim.h"
#include "app/sql.h"
#include "app/sqlitelocks.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <sys/stat.h>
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
std::function<void(Moment)> g_momentObserver;

void tell(Moment moment)
{
    if (g_momentObserver)
        g_momentObserver(moment);
}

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

// A copy of the live file beside its target dated and checked. One that cannot even take its
// date (a damaged settings table takes none) or fails its check may be the live file's damage:
// *suspect then holds the findings to name for it (empty: the live file's own), for the caller
// to ask the live file.
Result datedAndChecked(const QString &copy, std::optional<QString> *suspect)
{
    Result result = dateTheCopy(copy);
    if (!result.done()) {
        suspect->emplace();
        return result;
    }
    if (g_copyObserver)
        g_copyObserver(copy);
    ScopedConnection check(QStringLiteral("backup-check"), copy, true);
    QSqlQuery query(check.db());
    const QString found = quickCheck(query);
    if (found == QLatin1String("ok"))
        return result;
    suspect->emplace(found);
    return Result::failed(
        QStringLiteral("Die Kopie %1 ist fehlerhaft:\n%2").arg(shownPath(copy), found));
}

// Copies the live database as its last commit left it into a file of our own beside the
// target (*copy, empty when none was made) and checks the copy. While our read transaction
// lasts no other program can commit into the file; one that already holds it, its changes half
// written into it, keeps us from reading, and after the driver's usual busy wait nothing is
// copied. A copy that fails its check is the live file's damage only when SQLite finds the live
// file damaged too.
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
        result = Result::failed(notWrittenText(target, reason));
    else if (wal)
        result = toRollbackJournal(*copy);
    if (result.done()) {
        std::optional<QString> suspect;
        result = datedAndChecked(*copy, &suspect);
        if (suspect)
            result = copyOrLiveFault(live, result, *suspect);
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

// ---- The restore ------------------------------------------------------------------------------

// The restore's working copy of the chosen backup beside the live file: the backup as SQLite
// reads it, in a file of our own that no one else can change. It and whatever SQLite keeps
// beside it go with this object; a kill leaves them to the next start, which removes them.
class WorkingCopy
{
public:
    explicit WorkingCopy(const QString &source)
        : m_source(source)
    { }
    ~WorkingCopy()
    {
        if (!m_path.isEmpty())
            discard(m_path);
    }
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;

    QString path() const { return m_path; }
    Result make();
    // The user chose the backup; the copy beside the live file is only ours.
    Restore named(Restore restore) const
    {
        if (!m_path.isEmpty())
            restore.failure.reason.replace(shownPath(m_path), shownPath(m_source));
        return restore;
    }

private:
    Result copyBytes(QFile &from, qint64 room);
    Result copyCompanion(const QString &suffix, qint64 room);
    Result settled();
    Result notCopied(const QString &reason, qint64 room) const;

    QString m_source;
    QString m_path;
};

// What SQLite would play into the backup when it opens it: a journal or a log beside it.
const char *const kWrittenBeside[] = { "-journal", "-wal" };

qint64 sizeOf(const QString &file)
{
    struct stat info;
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

// A program that has the backup open may be writing into it: its journal is no leftover then,
// nor the file a state SQLite would read. The copy is made under a reader's lock, which keeps
// such a program from writing meanwhile, and only while no other program holds one at all.
Result heldForCopy(QFile &backup, const QString &shown)
{
    int error = 0;
    bool inUse = SqliteLocks::heldElsewhere(backup.handle(), &error);
    if (!inUse && error == 0 && SqliteLocks::takeShared(backup.handle(), &error))
        return {};
    if (inUse || error == EAGAIN || error == EACCES)
        return Result::failed(QStringLiteral("Die Sicherung %1 ist gerade in einem anderen "
                                             "Programm geöffnet.\nBitte schließen Sie das andere "
                                             "Programm und versuchen Sie es dann erneut.")
                                  .arg(shownPath(shown)));
    // A file system without locks (a share) keeps no writer out, SQLite's neither.
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP)
        return {};
    return Result::failed(QStringLiteral("Die Datei %1 konnte nicht gelesen werden:\n%2")
                              .arg(shownPath(shown), systemReason(error)));
}

Result WorkingCopy::notCopied(const QString &reason, qint64 room) const
{
    const QFileInfo live(databasePath());
    return Result::failed(
        QStringLiteral("Die Sicherung %1 konnte nicht neben die Datenbank in den Ordner %2 "
                       "kopiert werden; die Kopie braucht dort %3:\n%4")
            .arg(shownPath(m_source), shownPath(live.absolutePath()),
                QLocale().formattedDataSize(room, 1, QLocale::DataSizeSIFormat), reason));
}

Result WorkingCopy::copyBytes(QFile &from, qint64 room)
{
    QString reason;
    m_path = saveNewCopy(from, databasePath(), &reason);
    return m_path.isEmpty() ? notCopied(reason, room) : Result();
}

// A journal or log beside the backup goes beside the copy under the name SQLite looks for.
Result WorkingCopy::copyCompanion(const QString &suffix, qint64 room)
{
    const QString companion = m_source + suffix;
    struct stat info;
    if (::stat(QFile::encodeName(companion).constData(), &info) != 0 && errno == ENOENT)
        return {};
    QFile from;
    QString reason;
    if (!openUserFile(companion, from, &reason))
        return Result::failed(QStringLiteral("Die Datei %1 neben der Sicherung konnte nicht "
                                             "gelesen werden:\n%2")
                                  .arg(shownPath(companion), reason));
    return saveCopyAt(from, m_path + suffix, &reason) ? Result() : notCopied(reason, room);
}

// The copy as SQLite reads the backup: the journal of a write cut off is played back, a log's
// commits are written into the file, and the log goes, so that the copy is a rollback-journal
// file as the shop's is. A file SQLite cannot read as a database at all is left for the check
// to name.
Result WorkingCopy::settled()
{
    QSqlError error;
    QString mode;
    {
        ScopedConnection connection(QStringLiteral("restore-settle"), m_path);
        QSqlQuery query(connection.db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"))) {
            error = query.lastError();
        } else {
            query.finish();
            if (query.exec(QStringLiteral("PRAGMA journal_mode = DELETE;")) && query.next())
                mode = query.value(0).toString();
            else
                error = query.lastError();
        }
    }
    if (error.isValid() && isDamageError(error))
        return {};
    QString why;
    if (error.isValid())
        why = error.text();
    else if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        why = QStringLiteral("journal_mode = %1").arg(mode);
    for (const char *suffix : kWrittenBeside) {
        if (why.isEmpty() && QFileInfo::exists(m_path + QLatin1String(suffix)))
            why = QStringLiteral("Die Datei %1 bleibt daneben.")
                      .arg(m_source + QLatin1String(suffix));
    }
    if (why.isEmpty())
        return {};
    return Result::failed(QStringLiteral("Die Sicherung %1 kann nicht so gelesen werden, wie "
                                         "SQLite sie liest:\n%2")
                              .arg(shownPath(m_source), why));
}

Result WorkingCopy::make()
{
    QString reason = refusedAsLive(m_source);
    if (!reason.isEmpty())
        return Result::failed(reason);
    QFile from;
    // Named as what was chosen: the live file is not at fault.
    if (!openUserFile(m_source, from, &reason))
        return Result::failed(QStringLiteral("Die Datei %1 konnte nicht gelesen werden:\n%2")
                                  .arg(shownPath(m_source), reason));
    Result result = heldForCopy(from, m_source);
    if (!result.done())
        return result;
    tell(Moment::CopyingBackup);
    qint64 room = from.size();
    for (const char *suffix : kWrittenBeside)
        room += sizeOf(m_source + QLatin1String(suffix));
    result = copyBytes(from, room);
    for (const char *suffix : kWrittenBeside) {
        if (result.done())
            result = copyCompanion(QLatin1String(suffix), room);
    }
    from.close(); // its lock with it: the copy is whole
    return result.done() ? settled() : result;
}

// The backup's own master password, read from the working copy, asked of the user.
Result backupPasswordAccepted(
    const QString &copy, const std::function<bool(const QString &password)> &accepted)
{
    QString password;
    QSqlError error;
    bool read = false;
    {
        ScopedConnection backup(QStringLiteral("restore-password"), copy, true);
        read = masterPassword(backup.db(), &password, &error);
    }
    if (!read)
        return Result::failed(
            QStringLiteral("Das MasterPasswort der Sicherung konnte nicht gelesen werden:\n")
            + error.text());
    if (!accepted(password))
        return Result::failed(
            QStringLiteral("Ohne das MasterPasswort der Sicherung wird nichts ersetzt."));
    return {};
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

// The live file's damage: it can be neither copied whole nor, as the case may be, written into.
Result damageOf(const QString &found)
{
    return { Status::Damaged, QStringLiteral("Die Datenbank ist beschädigt:\n") + found };
}

// Why the pages could not go in. The lock and the damage tell themselves apart; a write the
// system refused (an I/O error, a full disk) has its reason there, in German words; a
// statement SQLite refused has its own.
Result pageWriteFailure(int rc, sqlite3 *live)
{
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errstr(rc)),
        QSqlError::StatementError, QString::number(rc));
    if (isDamageError(error))
        return damageOf(error.text());
    if (isLockError(error))
        return Result::of(error);
    const int code = rc & 0xff;
    int system = 0;
    if (code == SQLITE_IOERR || code == SQLITE_FULL)
        system = sqlite3_system_errno(live);
    if (system == 0 && code == SQLITE_FULL)
        system = ENOSPC;
    return Result::failed(
        notWrittenText(databasePath(), system != 0 ? systemReason(system) : error.text()));
}

// The live file as the restore found it, for the safety copy: the live file's bytes, read
// through SQLite's descriptor while the restore's write lock holds them, dated and checked
// beside the target, then in its place. For a copy that cannot take its date or fails its
// check, *suspect holds the findings to name: whether that is the live file's damage is for the
// caller to ask once the lock is gone.
Result writeSafetyCopy(sqlite3 *live, const QString &target, std::optional<QString> *suspect)
{
    SqliteFileReader bytes(databaseFile(live));
    QString reason;
    const QString copy = saveNewCopy(bytes, target, &reason);
    if (copy.isEmpty())
        return Result::failed(notWrittenText(target, reason));
    const Result result = datedAndChecked(copy, suspect);
    return result.done() ? placeCopy(copy, target) : withoutCopy(result, copy, target);
}

// A safety copy that failed its check, asked of the live file once the restore has let go of
// it: damage there is the live file's. Under another program's lock a sound file never passes
// for damage.
Result judgedSafetyCopy(const Result &failed, const QString &findings)
{
    tell(Moment::LetGo);
    ScopedConnection judge(QStringLiteral("restore-judge"));
    const LockWait wait(judge.db(), kShortLockWaitMs);
    QSqlQuery query(judge.db());
    return copyOrLiveFault(query, failed, findings);
}

// The restore is journalled: a log that other programs read and write beside the file would
// hold commits a safety copy of the file misses. Every program in WAL mode holds a shared lock
// on the file, so leaving it fails exactly while one has it open.
Result leftWal(const QSqlDatabase &live)
{
    const LockWait wait(live, kShortLockWaitMs);
    QSqlQuery mode(live);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode = DELETE;")) || !mode.next()) {
        const QSqlError error = mode.lastError();
        return isDamageError(error) ? damageOf(error.text()) : Result::of(error);
    }
    if (mode.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return { Status::Locked,
            QStringLiteral("Ein anderes Programm hat die Datenbank im WAL-Modus geöffnet.") };
    return {};
}

// The pages of the checked copy into the live file, with the safety copy first when one is
// wanted. *begun: pages may have gone in, so that a failure leaves a journal to play back.
Restore writePages(const QString &copy, const QString &safetyCopy, bool *begun)
{
    ScopedConnection from(QStringLiteral("restore-source"), copy, true);
    ScopedConnection to(QStringLiteral("restore"));
    // Damage keeps the safety copy from being made: that is what failed.
    const auto before = [&safetyCopy](const Result &why) {
        return why.status == Status::Damaged && !safetyCopy.isEmpty() ? Restore::notSaved(why)
                                                                      : Restore::notRestored(why);
    };
    const Result journalled = leftWal(to.db());
    if (!journalled.done())
        return before(journalled);
    sqlite3 *live = sqliteHandle(to.db());
    PageCopy pages(live, sqliteHandle(from.db()));
    int rc = pages.step(0);
    if (rc != SQLITE_OK)
        return before(pageWriteFailure(rc, live));
    const bool saving = !safetyCopy.isEmpty();
    if (saving) {
        std::optional<QString> suspect;
        const Result saved = writeSafetyCopy(live, safetyCopy, &suspect);
        if (!saved.done()) {
            pages.finish(); // the live file, untouched, is let go before it is looked at
            return Restore::notSaved(suspect ? judgedSafetyCopy(saved, *suspect) : saved);
        }
    }
    {
        // From the first page to the commit: a kill leaves the journal, which the next start
        // plays back.
        const WriteMark writing;
        *begun = true;
        rc = pages.step(-1);
        pages.finish();
    }
    if (rc != SQLITE_DONE)
        return Restore::notRestored(pageWriteFailure(rc, live), saving);
    Restore done;
    done.saved = saving;
    return done;
}

// A page write that failed half way (a full disk) leaves its journal beside the live file,
// with some of the backup's pages in the file: played back at once, so that the file is the
// old shop before the box, not only at the next reader; a copy of the folder taken meanwhile
// would be a broken shop. Empty when it is, else why not.
QString playedBack()
{
    const QString journal = databasePath() + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return QString();
    QSqlError error;
    {
        ScopedConnection reader(QStringLiteral("restore-rollback"));
        QSqlQuery query(reader.db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;")))
            error = query.lastError();
    }
    // A journal that does not begin as a hot one's is nothing SQLite would play back.
    QFile left(journal);
    const bool hot
        = left.open(QIODevice::ReadOnly) && left.read(8) == QByteArray::fromHex("d9d505f920a163d7");
    if (!error.isValid() && !hot)
        return QString();
    return QStringLiteral("Die Datenbank konnte noch nicht aus ihrem Journal %1 zurückgesetzt "
                          "werden; das geschieht, sobald sie das nächste Mal geöffnet wird.\n%2")
        .arg(shownPath(journal), error.text());
}

// The restore through SQLite: the file stays the same file, its owners and mode stay, and
// every program that holds it open reads the restored shop at its next statement, where a file
// renamed over it would leave such a program on the old one, to play our journals into it.
// The failure of a write begun leaves the old shop whole at once.
Restore writeInto(const QString &copy, const QString &safetyCopy)
{
    bool begun = false;
    Restore restore = writePages(copy, safetyCopy, &begun);
    if (begun && restore.outcome != Restore::Outcome::Restored) {
        const QString left = playedBack();
        if (!left.isEmpty())
            restore.failure.reason += QStringLiteral("\n\n") + left;
    }
    return restore;
}

// Another program's journal or log beside the live file: changes of its that are not yet in the
// file, which no restore may delete. Empty when there is none.
QString othersChangesBeside(const QString &live)
{
    for (const char *suffix : kWrittenBeside) {
        const QString companion = live + QLatin1String(suffix);
        if (sizeOf(companion) > 0)
            return QStringLiteral("Neben der Datenbank liegt %1: ein anderes Programm hat in sie "
                                  "geschrieben, und seine Änderungen stehen noch nicht in ihr. "
                                  "Solange das so ist, wird sie nicht ersetzt.")
                .arg(shownPath(companion));
    }
    return QString();
}

// The replacement takes the old file's mode, owner and group: the shop's other users keep
// their way in.
Result keptAttributes(const QString &copy, const QString &live)
{
    const QByteArray name = QFile::encodeName(copy);
    struct stat info;
    if (::stat(QFile::encodeName(live).constData(), &info) == 0
        && ::chown(name.constData(), info.st_uid, info.st_gid) == 0
        && ::chmod(name.constData(), info.st_mode & 07777) == 0)
        return {};
    const QString why = systemReason(errno);
    return Result::failed(QStringLiteral("Die Datei %1 kann nicht mit dem Besitzer, der Gruppe und "
                                         "den Rechten der Datenbank angelegt werden:\n%2")
                              .arg(shownPath(copy), why));
}

// Puts the checked copy in place of a live file too damaged for SQLite to write into; only the
// rename can mend it then. Nothing is deleted or renamed while another program could still
// write into the old file: one in the middle of a write would lose its commit with its journal,
// and one in WAL mode would go on committing into the old file, unnoticed. SQLite's locks on the
// file tell (whatever its damaged header says), asked through the claim's descriptor, and taken
// for us until the rename is done; a journal or log of another program beside it keeps it too.
Result replaceWhole(const QString &copy)
{
    const QString live = databasePath();
    tell(Moment::ReplacingWhole);
    const ShopClaim::SoleUse sole(live);
    if (!sole.held())
        return { Status::Locked,
            sole.reason()
                + QStringLiteral("\nSolange es sie offen hält, wird sie nicht ersetzt: "
                                 "es könnte noch in sie schreiben.") };
    const QString changes = othersChangesBeside(live);
    if (!changes.isEmpty())
        return Result::failed(changes);
    Result result = keptAttributes(copy, live);
    if (!result.done())
        return result;
    QString unclaimed;
    if (ShopClaim::claimAlso(copy, &unclaimed) != ShopClaim::Outcome::Claimed) {
        // The live name never leads to a file that a second copy could take.
        result = Result::failed(
            QStringLiteral("Die Datei %1 kann nicht für dieses Programm gesperrt werden:\n%2")
                .arg(shownPath(copy), unclaimed));
    } else {
        // From the first change to the old file's release: the old file or the new one, never a
        // mixture.
        const WriteMark replacing;
        result = removeLeftovers(live); // an index of a log that is gone
        if (result.done() && !renameOver(copy, live)) {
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
    return result;
}

// Where the pages could not go in for the live file's damage, only the rename can mend it.
Restore wholeWhereDamaged(const QString &copy, const Restore &restore)
{
    if (restore.outcome != Restore::Outcome::NotRestored
        || restore.failure.status != Status::Damaged)
        return restore;
    const Result replaced = replaceWhole(copy);
    Restore whole = replaced.done() ? Restore() : Restore::notRestored(replaced);
    whole.saved = restore.saved;
    return whole;
}

// A damaged shop is what a restore is for; without its safety copy it is replaced only when
// the user says so, asked with no lock held.
Restore rescued(const QString &copy, const Result &damage,
    const std::function<bool(const Result &damage)> &rescue)
{
    if (!rescue || !rescue(damage))
        return { Restore::Outcome::Declined };
    return wholeWhereDamaged(copy, writeInto(copy, QString()));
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

Restore replace(const QString &source, const QString &safetyCopy,
    const std::function<bool(const QString &password)> &accepted,
    const std::function<bool(const Result &damage)> &rescue)
{
    // Never the live file nor a file SQLite takes for its companion as the safety copy.
    if (!safetyCopy.isEmpty()) {
        const QString refused = refusedAsLive(safetyCopy);
        if (!refused.isEmpty())
            return Restore::notSaved(Result::failed(refused));
    }
    // The live file stays until a checked copy of the backup stands beside it; the backup's
    // password is read from that copy.
    WorkingCopy candidate(source);
    Result ready = candidate.make();
    if (ready.done())
        ready = check(candidate.path(), source);
    if (ready.done() && accepted)
        ready = backupPasswordAccepted(candidate.path(), accepted);
    if (!ready.done())
        return candidate.named(Restore::notRestored(ready));
    Restore restore = writeInto(candidate.path(), safetyCopy);
    if (restore.outcome == Restore::Outcome::NotSaved && restore.failure.status == Status::Damaged)
        restore = rescued(candidate.path(), restore.failure, rescue);
    else
        restore = wholeWhereDamaged(candidate.path(), restore);
    return candidate.named(restore);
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

void setMomentObserver(std::function<void(Moment)> observer)
{
    g_momentObserver = std::move(observer);
}

} // namespace ShopFile
