#include "app/savefile.h"

#include "app/livefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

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
    // the shop's data; nothing is written.
    const QString refused = refusedAsLive(path);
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

// The system's reason, after what it means in the shop's words where that is clear: the
// system's own words may be English, and a full disk must read as one.
QString systemReason(int error)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.\n") + system;
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Das Programm darf hier nicht schreiben.\n") + system;
    default:
        return system;
    }
}

namespace {

// Eight letters and digits: a name nobody can have taken in advance.
QString randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < 8; ++i)
        part += QLatin1Char(letters[QRandomGenerator::system()->bounded(36)]);
    return part;
}

// The name pattern of the working copies beside near: near, a dot, eight letters and digits,
// ".tmp".
QString workingName(const QString &near, const QString &part)
{
    return near + QLatin1Char('.') + part + QStringLiteral(".tmp");
}

// O_EXCL: the name was free, so the file is ours; it refuses a link at the name, even one
// that points nowhere.
int createAt(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int createOwnFile(const QString &near, QString *path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = workingName(near, randomPart());
        const int fd = createAt(*path);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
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

// Copies source into the new file at fd, closes it, and removes it when it is not whole.
bool fillNewFile(int fd, const QString &path, QIODevice &source, QString *reason)
{
    bool copied = copyInto(fd, source, reason);
    if (::close(fd) != 0 && copied) {
        *reason = systemReason(errno);
        copied = false;
    }
    if (!copied)
        ::unlink(QFile::encodeName(path).constData());
    return copied;
}

} // namespace

QString saveNewCopy(QIODevice &source, const QString &near, QString *reason)
{
    QString why, path;
    if (!source.isReadable()) {
        why = source.errorString();
    } else {
        removeWorkingLeftovers(near);
        const int fd = createOwnFile(near, &path);
        if (fd < 0)
            why = systemReason(errno);
        else if (fillNewFile(fd, path, source, &why))
            return path;
    }
    if (reason)
        *reason = why;
    return QString();
}

bool saveCopyAt(QIODevice &source, const QString &path, QString *reason)
{
    QString why;
    if (!source.isReadable()) {
        why = source.errorString();
    } else {
        const int fd = createAt(path);
        if (fd < 0)
            why = systemReason(errno);
        else if (fillNewFile(fd, path, source, &why))
            return true;
    }
    if (reason)
        *reason = why;
    return false;
}

void removeWorkingLeftovers(const QString &near)
{
    const QFileInfo target(near);
    const QRegularExpression ours(QStringLiteral("^%1\\.[a-z0-9]{8}\\.tmp(-journal|-wal|-shm)?$")
                                      .arg(QRegularExpression::escape(target.fileName())));
    const QDir folder = target.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.constData());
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
