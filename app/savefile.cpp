#include "app/savefile.h"

#include "app/livefile.h"
#include "app/shopclaim.h"
#include "app/sqlitelocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Unbuffered, so that every byte goes out through writeAll and nothing is left for a flush
// that could fail without a reason.
bool openUnbuffered(QSaveFile &file, QString *reason)
{
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    *reason = file.errorString();
    return false;
}

// One write of at most size bytes: the count written, 0 or less with *reason set.
using WriteStep = std::function<qint64(const char *data, qint64 size, QString *reason)>;

// A short write carries no reason: the system names it (a full disk, the file-size limit) only
// when the rest is written, so the rest is written until it goes or fails.
bool writeAll(const WriteStep &write, const char *data, qint64 size, QString *reason)
{
    while (size > 0) {
        const qint64 written = write(data, size, reason);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Every write checked before the file takes the place of the old one; expected is the size
// the new file must have.
bool commitChecked(QSaveFile &file, qint64 expected, QString *reason)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
    } else if (file.size() != expected) {
        *reason = QStringLiteral("Es wurden nur %1 von %2 Bytes geschrieben.")
                      .arg(file.size())
                      .arg(expected);
    } else if (!file.commit()) {
        *reason = file.errorString();
    } else {
        return true;
    }
    return false;
}

// Gives up the new file, the old one stays; false, with the text for the user.
bool discardWithReason(
    QSaveFile &file, const QString &path, const QString &reason, QString *failure)
{
    file.cancelWriting();
    if (failure)
        *failure = notWrittenText(path, reason);
    return false;
}

} // namespace

bool saveFile(const QString &path, const QByteArray &bytes, QString *failure)
{
    // A CSV file renamed over the live database, or taken by SQLite for its journal, loses
    // the shop's data; one taken for another database's journal is lost itself. Nothing is
    // written.
    const QString refused = refusedAsTarget(path);
    if (!refused.isEmpty()) {
        if (failure)
            *failure = refused;
        return false;
    }
    QSaveFile file(path);
    QString reason;
    const WriteStep write = [&file](const char *data, qint64 size, QString *why) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            *why = file.errorString();
        return written;
    };
    if (openUnbuffered(file, &reason) && writeAll(write, bytes.constData(), bytes.size(), &reason)
        && commitChecked(file, bytes.size(), &reason))
        return true;
    return discardWithReason(file, path, reason, failure);
}

QString notWrittenText(const QString &path, const QString &reason)
{
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden:\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

bool isFullDisk(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

namespace {
const QString kFullDisk = QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.\n");
}

bool isFullDiskReason(const QString &reason)
{
    return reason.startsWith(kFullDisk);
}

// The system's reason, after what it means in the shop's words where that is clear: the
// system's own words may be English, and a full disk must read as one.
QString systemReason(int error)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    if (isFullDisk(error))
        return kFullDisk + system;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Das Programm darf hier nicht schreiben.\n") + system;
    default:
        return system;
    }
}

QString systemReasonForReading(int error)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Das Programm darf diese Datei nicht lesen.\n") + system;
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Die Datei ist nicht vorhanden.\n") + system;
    case ELOOP:
        return QStringLiteral("Die Verknüpfungen führen im Kreis.\n") + system;
    case EIO:
        return QStringLiteral("Der Datenträger meldet einen Lesefehler.\n") + system;
    default:
        return system;
    }
}

namespace {

// The byte a working file's maker locks for as long as the file is in use: apart from SQLite's
// lock bytes (from 1 GiB on) and from the shop's claim, so that it meets neither, even once the
// file is renamed onto the shop's name.
constexpr off_t kWorkingByte = 0x7ffe0000;

struct flock workingLock(short type)
{
    return lockRange(type, kWorkingByte, 1);
}

struct Identity
{
    dev_t device;
    ino_t inode;
    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

Identity identityOf(const struct stat &info)
{
    return { info.st_dev, info.st_ino };
}

// This process's own working files. The clean-up never opens them: closing its descriptor
// would drop the locks a connection of ours holds on one.
std::vector<Identity> g_own;

bool isOwn(const Identity &identity)
{
    return std::find(g_own.begin(), g_own.end(), identity) != g_own.end();
}

// Twelve letters and digits: a name nobody can have taken in advance.
QString randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < 12; ++i)
        part += QLatin1Char(letters[QRandomGenerator::system()->bounded(36)]);
    return part;
}

// The mark of a working file: the name it was made for, ".velarix-", twelve letters and digits,
// ".tmp"; what SQLite keeps beside one adds its own suffix.
QString workingName(const QString &near, const QString &part)
{
    return near + QStringLiteral(".velarix-") + part + QStringLiteral(".tmp");
}

const QRegularExpression kWorkingName(QStringLiteral("^.+\\.velarix-[a-z0-9]{12}\\.tmp$"));
const QRegularExpression kWorkingCompanion(
    QStringLiteral("^(.+\\.velarix-[a-z0-9]{12}\\.tmp)(-journal|-wal|-shm)$"));

// O_EXCL: the name was free, so the file is ours; it refuses a link at the name, even one
// that points nowhere.
int createAt(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Locks a new working file, and makes sure its name still leads to it: another copy's clean-up
// may have taken the file between its creation and the lock. Where the file system keeps no
// locks, no clean-up takes it either.
bool heldAsOurs(int fd, const QString &path)
{
    struct flock lock = workingLock(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && errno != ENOLCK && errno != EINVAL
        && errno != EOPNOTSUPP)
        return false;
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && identityOf(opened) == identityOf(named);
}

int createOwnFile(const QString &near, QString *path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = workingName(near, randomPart());
        const int fd = createAt(*path);
        if (fd < 0 && errno != EEXIST)
            return fd;
        if (fd < 0)
            continue;
        if (heldAsOurs(fd, *path))
            return fd;
        ::close(fd); // taken by a clean-up: another name
    }
    errno = EEXIST;
    return -1;
}

bool copyInto(int fd, QIODevice &source, QString *reason)
{
    const WriteStep write = [fd](const char *data, qint64 size, QString *why) -> qint64 {
        for (;;) {
            const ssize_t written = ::write(fd, data, size_t(size));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                *why = systemReason(written < 0 ? errno : ENOSPC);
            return written;
        }
    };
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0) {
            *reason = source.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(write, chunk.constData(), n, reason))
            return false;
        copied += n;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    if (info.st_size != copied) {
        *reason = QStringLiteral("Es wurden nur %1 von %2 Bytes geschrieben.")
                      .arg(qint64(info.st_size))
                      .arg(copied);
        return false;
    }
    if (::fsync(fd) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    return true;
}

// Removes a working file that no copy of the program holds any more, under a lock of its own,
// so that no maker takes it meanwhile. False, and the file stays, when it is held, not a
// regular file, or not to be asked.
bool removedIfLeft(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named, opened;
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode)
        || isOwn(identityOf(named)))
        return false;
    const int fd
        = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = workingLock(F_RDLCK);
    const bool left = ::fstat(fd, &opened) == 0 && identityOf(opened) == identityOf(named)
        && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd); // a file no connection of ours has open
    return left;
}

// A companion of SQLite's beside a working file: a regular file, never a link.
void removeRegular(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(name.constData());
}

} // namespace

WorkingFile::WorkingFile(const QString &path, int fd)
    : m_path(path)
    , m_fd(fd)
{
    struct stat info;
    if (::fstat(fd, &info) == 0)
        g_own.push_back(identityOf(info));
}

WorkingFile::~WorkingFile()
{
    close();
}

WorkingFile::WorkingFile(WorkingFile &&other) noexcept
    : m_path(std::exchange(other.m_path, QString()))
    , m_fd(std::exchange(other.m_fd, -1))
{ }

WorkingFile &WorkingFile::operator=(WorkingFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::exchange(other.m_path, QString());
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void WorkingFile::close()
{
    if (m_fd < 0)
        return;
    struct stat info;
    if (::fstat(m_fd, &info) == 0) {
        const auto own = std::find(g_own.begin(), g_own.end(), identityOf(info));
        if (own != g_own.end())
            g_own.erase(own);
    }
    struct flock lock = workingLock(F_UNLCK);
    ::fcntl(m_fd, F_OFD_SETLK, &lock);
    // Renamed onto the shop's name, it may be the file a connection holds now.
    ShopClaim::closeWhenUnused(m_fd);
    m_fd = -1;
    m_path.clear();
}

WorkingFile saveNewCopy(QIODevice &source, const QString &near, QString *reason)
{
    QString why, path;
    if (!source.isReadable()) {
        why = source.errorString();
    } else {
        removeWorkingLeftovers(QFileInfo(near).absolutePath());
        const int fd = createOwnFile(near, &path);
        if (fd < 0) {
            why = systemReason(errno);
        } else {
            WorkingFile file(path, fd);
            if (copyInto(fd, source, &why))
                return file;
            ::unlink(QFile::encodeName(path).constData());
        }
    }
    if (reason)
        *reason = why;
    return WorkingFile();
}

bool saveCopyAt(QIODevice &source, const QString &path, QString *reason)
{
    QString why;
    if (!source.isReadable()) {
        why = source.errorString();
    } else {
        const int fd = createAt(path);
        if (fd < 0) {
            why = systemReason(errno);
        } else {
            bool copied = copyInto(fd, source, &why);
            if (::close(fd) != 0 && copied) {
                why = systemReason(errno);
                copied = false;
            }
            if (copied)
                return true;
            ::unlink(QFile::encodeName(path).constData());
        }
    }
    if (reason)
        *reason = why;
    return false;
}

void removeWorkingLeftovers(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Each working file that is left with what SQLite kept beside it; what a file that has gone
    // left beside it after.
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (kWorkingName.match(name).hasMatch() && removedIfLeft(path)) {
            for (const char *suffix : kCompanions)
                removeRegular(path + QLatin1String(suffix));
        }
    }
    for (const QString &name : names) {
        const QRegularExpressionMatch companion = kWorkingCompanion.match(name);
        struct stat info;
        if (companion.hasMatch()
            && ::lstat(QFile::encodeName(dir.filePath(companion.captured(1))).constData(), &info)
                != 0
            && errno == ENOENT)
            removeRegular(dir.filePath(name));
    }
}

bool syncFolderOf(const QString &path, QString *failure)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // EINVAL: a file system that keeps no folder to sync.
    const bool synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced && failure) {
        *failure = QStringLiteral("Der Ordner %1 konnte nicht auf den Datenträger geschrieben "
                                  "werden:\n%2")
                       .arg(QDir::toNativeSeparators(folder), systemReason(error));
    }
    return synced;
}
