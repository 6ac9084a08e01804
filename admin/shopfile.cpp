#include "admin/shopfile.h"

#include "app/changewatch.h"
#include "app/companions.h"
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
#include <QtEndian>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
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

// The shop's file as SQLite opens it: the one a link at its name leads to. Its journal and log
// lie beside it, and a rescue puts a file in its place, the link kept.
QString followedLiveFile()
{
    return fileSqliteOpens(databasePath());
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
    if (file.isEmpty())
        return;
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
Result writeLogBack(const QSqlDatabase &db, bool *wal)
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
            .arg(shownPath(followedLiveFile() + QStringLiteral("-wal"))));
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
// database. shown: the file the user knows it as.
Result markRollbackJournalMode(const QString &file, const QString &shown)
{
    QFile copy(file);
    if (copy.open(QIODevice::ReadWrite) && copy.seek(18) && copy.write("\x01\x01", 2) == 2
        && copy.flush() && ::fsync(copy.handle()) == 0)
        return {};
    return Result::failed(notWrittenText(shown, copy.errorString()));
}

// The copy carries the day it was made, so that the shop's data restored from it tell when
// they were saved. Written before the check, which then reads it too.
Result dateTheCopy(const QString &copy, const QString &shown)
{
    ScopedConnection connection(QStringLiteral("backup-date"), copy);
    QSqlError error;
    if (writeBackupDate(connection.db(), &error))
        return {};
    return Result::failed(QStringLiteral("Das Datum der Sicherung konnte nicht in die Datei %1 "
                                         "geschrieben werden:\n%2")
                              .arg(shownPath(shown), error.text()));
}

// Whether a copy's fault is the live file's damage: asked of the live file under the
// backup's read transaction, so that a lock never passes for damage. shown: the findings to
// name for the damage, the live file's own when empty.
Result judgeCopyFault(QSqlQuery &live, const Result &copyFault, const QString &shown = QString())
{
    bool damaged = false;
    const QString found = quickCheck(live, &damaged);
    if (!damaged)
        return copyFault;
    return { Status::Damaged,
        QStringLiteral("Die Datenbank ist beschädigt:\n") + (shown.isEmpty() ? found : shown) };
}

// A copy of the live file beside its target dated and checked; its reasons name the target.
// One that cannot even take its date (a damaged settings table takes none) or fails its check
// may be the live file's damage: *suspect then holds the findings to name for it (empty: the
// live file's own), for the caller to ask the live file.
Result dateAndCheck(const QString &copy, const QString &target, std::optional<QString> *suspect)
{
    Result result = dateTheCopy(copy, target);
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
        QStringLiteral("Die Kopie %1 ist fehlerhaft:\n%2").arg(shownPath(target), found));
}

// Copies the live database as its last commit left it into a file of our own beside the
// target (*copy, none when none was made) and checks the copy. While our read transaction
// lasts no other program can commit into the file; one that already holds it, its changes half
// written into it, keeps us from reading, and after the driver's usual busy wait nothing is
// copied. A copy that fails its check is the live file's damage only when SQLite finds the live
// file damaged too.
Result copyLastCommit(const QString &target, WorkingFile *copy)
{
    ScopedConnection reader(QStringLiteral("backup"));
    QSqlDatabase db = reader.db();
    bool wal = false;
    Result result = writeLogBack(db, &wal);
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
    if (wal && hasCommitFrame(followedLiveFile() + QStringLiteral("-wal"))) {
        db.rollback();
        return Result::failed(
            QStringLiteral("Ein anderes Programm schreibt gerade in die Datenbank."));
    }
    SqliteFileReader source(databaseFile(sqliteHandle(db)));
    QString reason;
    *copy = saveNewCopy(source, target, &reason);
    if (!copy->made())
        result = Result::failed(notWrittenText(target, reason));
    else if (wal)
        result = markRollbackJournalMode(copy->path(), target);
    if (result.done()) {
        std::optional<QString> suspect;
        result = dateAndCheck(copy->path(), target, &suspect);
        if (suspect)
            result = judgeCopyFault(live, result, *suspect);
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

// A backup is a sound copy of committed data, or it is not made: the copy is checked beside
// the target before it replaces an older backup of that name, and the rename is on disk before
// the live file takes the date.
Result writeBackup(const QString &target)
{
    WorkingFile copy;
    const Result result = copyLastCommit(target, &copy);
    if (result.done())
        return placeCopy(copy.path(), target);
    discard(copy.path());
    return result;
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

const QString kBackupInUse = QStringLiteral("Die Sicherung %1 ist gerade in einem anderen "
                                            "Programm geöffnet.\nBitte schließen Sie das andere "
                                            "Programm und versuchen Sie es dann erneut.");
const QString kBackupWrittenMeanwhile
    = QStringLiteral("Ein anderes Programm hat während des Kopierens in die Sicherung %1 oder "
                     "neben sie geschrieben.\nBitte schließen Sie das andere Programm und "
                     "versuchen Sie es dann erneut.");

// What dating a safety copy writes beside it at most: the journal's header and the few pages
// the date changes, at the largest page size.
constexpr qint64 kDatingBytes = 4 * 65536;

// SQLite's lock bytes of the chosen backup, taken through the descriptor its copy reads and held
// while this lives, only while no other program holds one. Opened for writing: all of them, as
// a writer's commit takes them, so that no program reads or writes the file meanwhile. Opened
// for reading alone (the clerk may not write it; a read-only medium): a reader's, which keeps
// out a program with a rollback journal but not one in WAL mode, which commits and writes its
// log back under a reader's lock; the copy's watch tells whether one came. A file system
// without locks takes none and refuses nothing.
class BackupLock
{
public:
    // shown: the backup as the user chose it, for the refusal.
    BackupLock(int fd, bool writable, const QString &shown)
        : m_fd(fd)
    {
        int error = 0;
        if (writable)
            m_held = SqliteLocks::takeAll(fd, &error);
        else if (SqliteLocks::heldElsewhere(fd, &error))
            error = EAGAIN;
        else if (error == 0)
            m_held = SqliteLocks::takeShared(fd, &error);
        m_refusal = refusalFor(error, shown);
    }
    ~BackupLock()
    {
        if (m_held)
            SqliteLocks::release(m_fd);
    }
    BackupLock(const BackupLock &) = delete;
    BackupLock &operator=(const BackupLock &) = delete;

    // Why the backup is not copied; done when it may be.
    Result refusal() const { return m_refusal; }

private:
    static Result refusalFor(int error, const QString &shown)
    {
        switch (error) {
        case 0:
        case ENOLCK:
        case EINVAL:
        case EOPNOTSUPP:
        case ENOSYS:
            return {};
        case EAGAIN:
        case EACCES:
            return Result::failed(kBackupInUse.arg(shownPath(shown)));
        default:
            return Result::failed(QStringLiteral("Die Sicherung %1 kann nicht gesperrt werden:\n%2")
                                      .arg(shownPath(shown), systemReasonForReading(error)));
        }
    }

    int m_fd;
    bool m_held = false;
    Result m_refusal;
};

// Why the chosen backup could not be opened, naming it as the user chose it. A link whose
// chain ends at a name the system calls missing says so, and where it leads; one that ends in a
// folder the program may not enter keeps the system's reason.
QString unreadBackupText(const QString &source, const QString &reason)
{
    if (QFileInfo(source).isSymLink()) {
        const QString last = namesThrough(source).last();
        struct stat info;
        if (::lstat(QFile::encodeName(last).constData(), &info) != 0
            && (errno == ENOENT || errno == ENOTDIR))
            return QStringLiteral("Die Sicherung %1 ist eine Verknüpfung, die zu keiner Datei "
                                  "führt: %2 ist nicht vorhanden.")
                .arg(shownPath(source), shownPath(last));
    }
    return QStringLiteral("Die Datei %1 konnte nicht gelesen werden:\n%2")
        .arg(shownPath(source), reason);
}

// Whether SQLite's answer rc is a write the system refused: an I/O error or a full disk.
bool isRefusedWrite(int rc)
{
    return (rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL;
}

// The system's error behind SQLite's answer rc on handle to a write: a full disk for
// SQLITE_FULL, for which SQLite keeps none; 0 where the system refused nothing.
int systemErrorOf(sqlite3 *handle, int rc)
{
    const int system = isRefusedWrite(rc) ? sqlite3_system_errno(handle) : 0;
    return system == 0 && (rc & 0xff) == SQLITE_FULL ? ENOSPC : system;
}

// Why SQLite could not write: the system's reason in German words, else SQLite's own.
QString writeRefusalReason(sqlite3 *handle, int rc)
{
    const int system = systemErrorOf(handle, rc);
    return system != 0 ? systemReason(system) : QString::fromUtf8(sqlite3_errstr(rc));
}

// A room in bytes as a box names it, to a tenth of its unit, rounded up: freeing what the box
// says is enough.
QString roomText(qint64 room)
{
    qint64 unit = 1;
    while (unit <= room / 1000)
        unit *= 1000;
    const qint64 step = qMax<qint64>(1, unit / 10);
    return QLocale().formattedDataSize(
        (room + step - 1) / step * step, 1, QLocale::DataSizeSIFormat);
}

// The size in bytes of the file at path; 0 where there is none.
qint64 sizeOf(const QString &file)
{
    struct stat info;
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

// Whether the folder of path lies on the disk of the shop's file.
bool isOnShopsDisk(const QString &path)
{
    struct stat folder, shop;
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0
        && ::stat(
               QFile::encodeName(QFileInfo(followedLiveFile()).absolutePath()).constData(), &shop)
        == 0
        && folder.st_dev == shop.st_dev;
}

// The room a file of bytes takes on the shop's disk: whole blocks of it, as the file system
// counts them.
qint64 onShopsDisk(qint64 bytes)
{
    struct statvfs disk;
    const QByteArray folder = QFile::encodeName(QFileInfo(followedLiveFile()).absolutePath());
    const qint64 block
        = ::statvfs(folder.constData(), &disk) == 0 && disk.f_frsize > 0 ? disk.f_frsize : 4096;
    return (bytes + block - 1) / block * block;
}

// What writing a copy of copySize bytes into the live file takes beside it at most, measured
// before anything is written: the journal of every page of the shop as it is, as SQLite's page
// write takes it on a connection like this one, what the file grows by, and the safety copy of
// the shop where it lies on the same disk. Read through SQLite's own descriptor of the file.
qint64 roomToWriteInto(qint64 copySize, const QString &safetyCopy)
{
    const ScopedConnection live(QStringLiteral("restore-room"));
    sqlite3_file *handle = databaseFile(sqliteHandle(live.db()));
    SqliteFileReader file(handle);
    const qint64 before = file.size();
    PageWriter writer;
    // The page size in the file's header, where 1 stands for 65536; the smallest where it
    // cannot be read.
    char stored[2] = {};
    const quint16 size
        = file.seek(16) && file.read(stored, 2) == 2 ? qFromBigEndian<quint16>(stored) : 512;
    writer.pageSize = size == 1 ? 65536 : qMax<qint64>(size, 512);
    writer.sectorSize = journalSectorOf(handle);
    QSqlQuery cache(live.db());
    if (cache.exec(QStringLiteral("PRAGMA cache_size;")) && cache.next())
        writer.cacheSize = cache.value(0).toLongLong();
    const qint64 saved = !safetyCopy.isEmpty() && isOnShopsDisk(safetyCopy)
        ? onShopsDisk(before) + onShopsDisk(kDatingBytes)
        : 0;
    return onShopsDisk(journalBytesFor(before, writer))
        + qMax<qint64>(0, onShopsDisk(copySize) - onShopsDisk(before)) + saved;
}

// The restore's working copy of the chosen backup beside the live file: the backup as SQLite
// reads it, in a file of our own that no one else can change. It and whatever SQLite keeps
// beside it go with this object; a kill leaves them to the next start or the next copy made in
// the shop's folder, which removes them.
class WorkingCopy
{
public:
    // source: the backup as the user chose it, and as every reason names it; safetyCopy: where
    // the restore saves the shop before it writes into it, none for no safety copy.
    WorkingCopy(const QString &source, const QString &safetyCopy)
        : m_source(source)
        , m_safetyCopy(safetyCopy)
    { }
    ~WorkingCopy() { discard(m_file.path()); }
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;

    QString path() const { return m_file.path(); }
    Result make();
    // The room the whole restore takes beside the shop at its largest, measured before the
    // copy was written: what a full disk at any of its steps names.
    qint64 room() const { return m_room; }

private:
    Result copyHeldStill(QFile &from, bool writable, const QString &file);
    Result copyBytes(QFile &from);
    Result copyCompanion(const QString &companion, const QString &shown, const QString &suffix);
    Result copyJournal(const QString &journal, const QString &shown);
    qint64 restoreRoom(qint64 size, const QString &journal, const QString &log) const;
    Result settle();
    Result copyFailure(const QString &reason) const;

    QString m_source;
    QString m_safetyCopy;
    qint64 m_room = 0;
    WorkingFile m_file;
};

// A copy that the disk beside the shop could not take: the folder and the room the restore
// needs there.
Result WorkingCopy::copyFailure(const QString &reason) const
{
    const QFileInfo live(followedLiveFile());
    return Result::failed(
        QStringLiteral("Die Sicherung %1 konnte nicht neben die Datenbank in den Ordner %2 "
                       "kopiert werden; die Wiederherstellung braucht dort %3:\n%4")
            .arg(shownPath(m_source), shownPath(live.absolutePath()), roomText(m_room), reason));
}

// A journal or log beside the backup that could not be read, named as the user finds it.
Result unreadBeside(const QString &shown, const QString &reason)
{
    return Result::failed(
        QStringLiteral("Die Datei %1 neben der Sicherung konnte nicht gelesen werden:\n%2")
            .arg(shownPath(shown), reason));
}

// A read of the backup that failed is no lack of room: it says so, naming what was chosen.
Result WorkingCopy::copyBytes(QFile &from)
{
    QString reason;
    m_file = saveNewCopy(from, followedLiveFile(), &reason);
    if (m_file.made())
        return {};
    return from.error() == QFileDevice::ReadError
        ? Result::failed(unreadBackupText(m_source, reason))
        : copyFailure(reason);
}

// A journal or log beside the backup goes beside the copy under the name SQLite looks for.
// shown: the companion as the user finds it.
Result WorkingCopy::copyCompanion(
    const QString &companion, const QString &shown, const QString &suffix)
{
    QFile from;
    QString reason;
    if (!openCompanionFile(companion, from, &reason, shown))
        return unreadBeside(shown, reason);
    if (saveCopyAt(from, path() + suffix, &reason))
        return {};
    return from.error() == QFileDevice::ReadError ? unreadBeside(shown, reason)
                                                  : copyFailure(reason);
}

// The room the whole restore takes beside the shop at its largest, measured before anything is
// written: the copy of the backup's size bytes, grown by what SQLite plays into it from the hot
// journal or the log of commits (empty where there is none), with those and the log's index
// still beside it; then that grown copy while its pages go into the shop.
qint64 WorkingCopy::restoreRoom(qint64 size, const QString &journal, const QString &log) const
{
    const qint64 logBytes = log.isEmpty() ? 0 : sizeOf(log);
    const qint64 grown = std::max({ size, log.isEmpty() ? 0 : sizeAfterCommits(log),
        journal.isEmpty() ? 0 : sizeAfterPlayback(journal) });
    const qint64 copying = onShopsDisk(grown)
        + (journal.isEmpty() ? 0 : onShopsDisk(sizeOf(journal))) + onShopsDisk(logBytes)
        + (log.isEmpty() ? 0 : onShopsDisk(indexBytesFor(logBytes)));
    return qMax(copying, onShopsDisk(grown) + roomToWriteInto(grown, m_safetyCopy));
}

// A hot journal goes beside the copy without its super-journal's name: played back there, a
// journal that names one would have SQLite remove that file, the user's, beside the backup.
Result WorkingCopy::copyJournal(const QString &journal, const QString &shown)
{
    const Result copied = copyCompanion(journal, shown, QStringLiteral("-journal"));
    QString reason;
    if (copied.done() && !forgetSuperJournal(path() + QStringLiteral("-journal"), &reason))
        return copyFailure(reason);
    return copied;
}

// The backup held still while it and what SQLite would play into it (a hot journal, a log's
// commits) are copied: a program that comes meanwhile would write into what is being copied.
// The companions are those beside the file that is read, and its name leads to that file when
// the copy begins and when it ends. What SQLite would not play is left where it is. A change
// the lock could not keep out (a program in WAL mode beside a reader's lock; any writer on a
// file system without locks; a name renamed over) throws the copy away: the user tries again
// once the other program is closed.
Result WorkingCopy::copyHeldStill(QFile &from, bool writable, const QString &file)
{
    const BackupLock lock(from.handle(), writable, m_source);
    if (!lock.refusal().done())
        return lock.refusal();
    ChangeWatch watch(from.handle(), file);
    const Result changed = Result::failed(kBackupWrittenMeanwhile.arg(shownPath(m_source)));
    if (watch.hasChanged())
        return changed;
    tell(Moment::CopyingBackup);
    const QString journal = watch.beside("-journal");
    const QString log = watch.beside("-wal");
    // One that SQLite cannot open keeps it from opening the backup at all.
    const QString journalShown = file + QStringLiteral("-journal");
    const QString logShown = file + QStringLiteral("-wal");
    QString reason;
    if (keepsSqliteOut(journal, &reason, journalShown))
        return unreadBeside(journalShown, reason);
    if (keepsSqliteOut(log, &reason, logShown))
        return unreadBeside(logShown, reason);
    const bool hot = isHotJournal(journal);
    const bool committed = hasCommitFrame(log);
    m_room = restoreRoom(from.size(), hot ? journal : QString(), committed ? log : QString());
    Result result = copyBytes(from);
    if (result.done() && hot)
        result = copyJournal(journal, journalShown);
    if (result.done() && committed)
        result = copyCompanion(log, logShown, QStringLiteral("-wal"));
    if (watch.hasChanged())
        return changed;
    return result;
}

// The copy as SQLite reads the backup: the journal of a write cut off is played back, a log's
// commits are written into the file, and the log goes, so that the copy is a rollback-journal
// file as the shop's is. A file SQLite cannot read as a database at all is left for the check
// to name.
Result WorkingCopy::settle()
{
    QSqlError error;
    QString mode;
    QString refused; // the disk's reason, where it could not take what the copy grows by
    {
        ScopedConnection connection(QStringLiteral("restore-settle"), path());
        QSqlQuery query(connection.db());
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"))) {
            query.finish();
            if (query.exec(QStringLiteral("PRAGMA journal_mode = DELETE;")) && query.next())
                mode = query.value(0).toString();
        }
        error = query.lastError();
        const int code = error.nativeErrorCode().toInt();
        if (error.isValid() && isRefusedWrite(code))
            refused = writeRefusalReason(sqliteHandle(connection.db()), code);
    }
    if (error.isValid() && isDamageError(error))
        return {};
    if (!refused.isEmpty())
        return copyFailure(refused);
    if (error.isValid() || mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return Result::failed(
            QStringLiteral("Die Sicherung %1 kann nicht so gelesen werden, wie "
                           "SQLite sie liest:\n%2")
                .arg(shownPath(m_source),
                    error.isValid() ? error.text()
                                    : QStringLiteral("journal_mode = %1").arg(mode)));
    removeLeftovers(path());
    return {};
}

Result WorkingCopy::make()
{
    QString reason = refusedAsLive(m_source);
    if (!reason.isEmpty())
        return Result::failed(reason);
    // SQLite follows a link to its file, and finds the journal and the log beside that file.
    // Named as what was chosen: the live file is not at fault.
    const QString file = fileSqliteOpens(m_source);
    struct stat info;
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return Result::failed(unreadBackupText(m_source, systemReasonForReading(errno)));
    QFile from;
    bool writable = false;
    if (!openUserDatabase(file, from, &writable, &reason)) {
        // A link at the name the backup was resolved to came there since: the name and the file
        // it leads to may no longer be one file's.
        if (QFileInfo(file).isSymLink())
            return Result::failed(kBackupWrittenMeanwhile.arg(shownPath(m_source)));
        return Result::failed(unreadBackupText(m_source, reason));
    }
    const Result copied = copyHeldStill(from, writable, file);
    from.close();
    return copied.done() ? settle() : copied;
}

// The backup's own master password, read from the working copy, asked of the user.
Result askBackupPassword(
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

// A file of the restore's that a full disk kept out, with the folder and the room the whole
// restore needs there.
QString fullDiskText(const QString &file, const QString &folder, qint64 room, const QString &reason)
{
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden; die Wiederherstellung "
                          "braucht im Ordner %2 %3:\n%4")
        .arg(shownPath(file), shownPath(folder), roomText(room), reason);
}

// Why the pages of the copy could not go in. The lock and the damage tell themselves apart; a
// write the system refused (an I/O error, a full disk) has its reason there, in German words,
// a full disk with the folder and the room the restore needs there (room); a statement SQLite
// refused has its own.
Result pageWriteFailure(int rc, sqlite3 *live, qint64 room)
{
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errstr(rc)),
        QSqlError::StatementError, QString::number(rc));
    if (isDamageError(error))
        return damageOf(error.text());
    if (isLockError(error))
        return Result::of(error);
    const QString reason = writeRefusalReason(live, rc);
    if (!isFullDisk(systemErrorOf(live, rc)))
        return Result::failed(notWrittenText(databasePath(), reason));
    return Result::failed(
        fullDiskText(databasePath(), QFileInfo(followedLiveFile()).absolutePath(), room, reason));
}

// The live file as the restore found it, for the safety copy: the live file's bytes, read
// through SQLite's descriptor while the restore's write lock holds them, dated and checked
// beside the target, then in its place. For a copy that cannot take its date or fails its
// check, *suspect holds the findings to name: whether that is the live file's damage is for the
// caller to ask once the lock is gone. A full disk names the room the restore needs there:
// room on the shop's disk, the live file's size on another.
Result writeSafetyCopy(
    sqlite3 *live, const QString &target, qint64 room, std::optional<QString> *suspect)
{
    SqliteFileReader bytes(databaseFile(live));
    const qint64 size = bytes.size();
    QString reason;
    const WorkingFile copy = saveNewCopy(bytes, target, &reason);
    if (!copy.made() && isFullDiskReason(reason))
        return Result::failed(fullDiskText(target, QFileInfo(target).absolutePath(),
            isOnShopsDisk(target) ? room : size + kDatingBytes, reason));
    if (!copy.made())
        return Result::failed(notWrittenText(target, reason));
    const Result result = dateAndCheck(copy.path(), target, suspect);
    if (result.done())
        return placeCopy(copy.path(), target);
    discard(copy.path());
    return result;
}

// A safety copy that failed its check, asked of the live file once the restore has let go of
// it: damage there is the live file's. Under another program's lock a sound file never passes
// for damage.
Result judgeSafetyCopy(const Result &failed, const QString &findings)
{
    tell(Moment::LetGo);
    ScopedConnection judge(QStringLiteral("restore-judge"));
    const LockWait wait(judge.db(), kShortLockWaitMs);
    QSqlQuery query(judge.db());
    return judgeCopyFault(query, failed, findings);
}

// The restore is journalled: a log that other programs read and write beside the file would
// hold commits a safety copy of the file misses. Every program in WAL mode holds a shared lock
// on the file, so leaving it fails exactly while one has it open.
Result leaveWal(const QSqlDatabase &live)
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

// Why SQLite cannot open the live file: a journal or log beside it that it cannot open (a
// link, a pipe, another user's), whatever it may hold. Empty where none lies there.
QString unopenedBeside(const QString &live)
{
    for (const QString &companion :
        { live + QStringLiteral("-journal"), live + QStringLiteral("-wal") }) {
        QString reason;
        if (keepsSqliteOut(companion, &reason))
            return QStringLiteral("Neben der Datenbank %1 liegt %2, die SQLite nicht öffnen "
                                  "kann:\n%3\nSolange das so ist, wird sie nicht ersetzt.")
                .arg(shownPath(live), shownPath(companion), reason);
    }
    return QString();
}

// The pages of the checked copy into the live file, with the safety copy first when one is
// wanted. *begun: pages may have gone in, so that a failure leaves a journal to play back.
// room: what a full disk names.
Restore writePages(const QString &copy, const QString &safetyCopy, qint64 room, bool *begun)
{
    ScopedConnection from(QStringLiteral("restore-source"), copy, true);
    ScopedConnection to(QStringLiteral("restore"));
    // Damage keeps the safety copy from being made: that is what failed. SQLite's words do not
    // name a file beside the shop that keeps it from opening it.
    const auto before = [&safetyCopy](const Result &why) {
        const QString unopened = unopenedBeside(followedLiveFile());
        if (!unopened.isEmpty())
            return Restore::notRestored(Result::failed(unopened));
        return why.status == Status::Damaged && !safetyCopy.isEmpty() ? Restore::notSaved(why)
                                                                      : Restore::notRestored(why);
    };
    const Result journalled = leaveWal(to.db());
    if (!journalled.done())
        return before(journalled);
    sqlite3 *live = sqliteHandle(to.db());
    PageCopy pages(live, sqliteHandle(from.db()));
    int rc = pages.step(0);
    if (rc != SQLITE_OK)
        return before(pageWriteFailure(rc, live, room));
    const bool saving = !safetyCopy.isEmpty();
    if (saving) {
        std::optional<QString> suspect;
        const Result saved = writeSafetyCopy(live, safetyCopy, room, &suspect);
        if (!saved.done()) {
            pages.finish(); // the live file, untouched, is let go before it is looked at
            return Restore::notSaved(suspect ? judgeSafetyCopy(saved, *suspect) : saved);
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
        return Restore::notRestored(pageWriteFailure(rc, live, room), saving);
    Restore done;
    done.saved = saving;
    return done;
}

// A page write that failed half way (a full disk) leaves its journal beside the live file,
// with some of the backup's pages in the file: played back at once, so that the file is the
// old shop before the box, not only at the next reader; a copy of the folder taken meanwhile
// would be a broken shop. Empty when it is, else why not.
QString playBackJournal()
{
    const QString journal = followedLiveFile() + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return QString();
    QSqlError error;
    {
        ScopedConnection reader(QStringLiteral("restore-rollback"));
        QSqlQuery query(reader.db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;")))
            error = query.lastError();
    }
    // A journal left that is not hot is nothing SQLite would play back.
    if (!error.isValid() && !isHotJournal(journal))
        return QString();
    return QStringLiteral("Die Datenbank konnte noch nicht aus ihrem Journal %1 zurückgesetzt "
                          "werden; das geschieht, sobald sie das nächste Mal geöffnet wird.\n%2")
        .arg(shownPath(journal), error.text());
}

// The restore through SQLite: the file stays the same file, its owners and mode stay, and
// every program that holds it open reads the restored shop at its next statement, where a file
// renamed over it would leave such a program on the old one, to play our journals into it.
// The failure of a write begun leaves the old shop whole at once. room: what a full disk names.
Restore writeInto(const QString &copy, const QString &safetyCopy, qint64 room)
{
    bool begun = false;
    Restore restore = writePages(copy, safetyCopy, room, &begun);
    if (begun && restore.outcome != Restore::Outcome::Restored) {
        const QString left = playBackJournal();
        if (!left.isEmpty())
            restore.failure.reason += QStringLiteral("\n\n") + left;
    }
    return restore;
}

// Why the live file may not be replaced for what lies beside it: one SQLite cannot open, or
// another program's changes not yet in it, a journal or a log SQLite would play into it, which
// no rescue may delete. Empty where nothing does.
QString refusalForWhatLiesBeside(const QString &live)
{
    const QString unopened = unopenedBeside(live);
    if (!unopened.isEmpty())
        return unopened;
    const QString journal = live + QStringLiteral("-journal");
    const QString log = live + QStringLiteral("-wal");
    const QString companion
        = isHotJournal(journal) ? journal : (hasCommitFrame(log) ? log : QString());
    if (companion.isEmpty())
        return QString();
    return QStringLiteral("Neben der Datenbank %1 liegt %2: ein anderes Programm hat in sie "
                          "geschrieben, und seine Änderungen stehen noch nicht in ihr. Solange "
                          "das so ist, wird sie nicht ersetzt.")
        .arg(shownPath(live), shownPath(companion));
}

// The replacement takes the old file's mode, owner and group: the shop's other users keep
// their way in. A rescue refused for them names the live file.
Result keepAttributes(const QString &copy, const QString &live)
{
    const QByteArray name = QFile::encodeName(copy);
    struct stat info;
    if (::stat(QFile::encodeName(live).constData(), &info) == 0
        && ::chown(name.constData(), info.st_uid, info.st_gid) == 0
        && ::chmod(name.constData(), info.st_mode & 07777) == 0)
        return {};
    const int error = errno;
    QString why = systemReason(error);
    if (error == EPERM && ::geteuid() != 0)
        why = QStringLiteral("Einer Datei einen anderen Besitzer geben darf nur ein Programm, das "
                             "als Administrator (root) läuft.\n")
            + why;
    return Result::failed(QStringLiteral("Die Datenbank %1 wird nicht ersetzt: die neue Datei "
                                         "kann nicht mit ihrem Besitzer, ihrer Gruppe und ihren "
                                         "Rechten angelegt werden.\n%2")
                              .arg(shownPath(live), why));
}

// Puts the checked copy in place of a live file too damaged for SQLite to write into; only the
// rename can mend it then. Nothing is deleted or renamed while another program could still
// write into the old file: one in the middle of a write would lose its commit with its journal,
// and one in WAL mode would go on committing into the old file, unnoticed. SQLite's locks on the
// file tell (whatever its damaged header says), asked through the claim's descriptor, and taken
// for us until the rename is done; a journal or log of another program beside it keeps it too.
// A shop reached through a link is replaced at the file the link leads to, the link kept. Every
// refusal names that file.
Result replaceWhole(const QString &copy)
{
    const QString live = followedLiveFile();
    tell(Moment::ReplacingWhole);
    const ShopClaim::SoleUse sole(live);
    if (sole.isOpenElsewhere())
        return { Status::Locked,
            sole.reason()
                + QStringLiteral("\nSolange es sie offen hält, wird sie nicht ersetzt: "
                                 "es könnte noch in sie schreiben.") };
    if (!sole.held())
        return Result::failed(sole.reason());
    const QString beside = refusalForWhatLiesBeside(live);
    if (!beside.isEmpty())
        return Result::failed(beside);
    Result result = keepAttributes(copy, live);
    if (!result.done())
        return result;
    QString unclaimed;
    if (ShopClaim::claimAlso(copy, &unclaimed) != ShopClaim::Outcome::Claimed) {
        // The live name never leads to a file that a second copy could take.
        result = Result::failed(QStringLiteral("Die Datenbank %1 wird nicht ersetzt: die neue "
                                               "Datei kann nicht für dieses Programm gesperrt "
                                               "werden:\n%2")
                                    .arg(shownPath(live), unclaimed));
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
    ShopClaim::follow(databasePath());
    return result;
}

} // namespace

Result copy(const QString &target)
{
    const QString refused = refusedAsTarget(target);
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
    if (!safetyCopy.isEmpty()) {
        const QString refused = refusedAsTarget(safetyCopy);
        if (!refused.isEmpty())
            return Restore::notSaved(Result::failed(refused));
    }
    // The live file stays until a checked copy of the backup stands beside it; the backup's
    // password is read from that copy.
    WorkingCopy candidate(source, safetyCopy);
    Result ready = candidate.make();
    if (ready.done())
        ready = check(candidate.path(), source);
    if (ready.done() && accepted)
        ready = askBackupPassword(candidate.path(), accepted);
    if (!ready.done())
        return Restore::notRestored(ready);

    // The backup's pages written into the shop, its safety copy first: every restore of a shop
    // SQLite can write into ends here.
    Restore restore = writeInto(candidate.path(), safetyCopy, candidate.room());
    if (restore.outcome == Restore::Outcome::Restored || restore.failure.status != Status::Damaged)
        return restore;

    // The shop's damage kept its safety copy from being made. A damaged shop is what a restore
    // is for, but without its safety copy it is restored only when the user says so, asked with
    // no lock held; then the pages go in without one.
    if (restore.outcome == Restore::Outcome::NotSaved) {
        if (!rescue || !rescue(restore.failure))
            return { Restore::Outcome::Declined };
        restore = writeInto(candidate.path(), QString(), candidate.room());
        if (restore.outcome == Restore::Outcome::Restored
            || restore.failure.status != Status::Damaged)
            return restore;
    }

    // Too damaged for SQLite to write its pages into: only a whole file in its place mends it.
    const Result replaced = replaceWhole(candidate.path());
    Restore whole = replaced.done() ? Restore() : Restore::notRestored(replaced);
    whole.saved = restore.saved;
    return whole;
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
