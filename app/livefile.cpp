#include "app/livefile.h"

#include "app/companions.h"
#include "app/database.h"
#include "app/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool isSameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

bool statOf(const QString &path, struct stat *info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

// The shop's name and, where it is a link, the file it leads to: SQLite keeps the journal and
// the log beside that one.
QStringList liveNames()
{
    const QString named = databasePath();
    const QString followed = fileSqliteOpens(named);
    return followed == named ? QStringList { named } : QStringList { named, followed };
}

// The live file or a companion that exists now, by identity.
LiveFile liveFileByIdentity(const struct stat &file)
{
    for (const QString &live : liveNames()) {
        struct stat other;
        if (statOf(live, &other) && isSameFile(file, other))
            return LiveFile::Itself;
        for (const char *suffix : kCompanions) {
            if (statOf(live + QLatin1String(suffix), &other) && isSameFile(file, other))
                return LiveFile::Companion;
        }
    }
    return LiveFile::No;
}

// A name in the live file's folder that SQLite takes for the file or a companion.
LiveFile liveFileByName(const QString &path, const QString &livePath)
{
    const QFileInfo live(livePath);
    const QFileInfo info(path);
    struct stat folder, liveFolder;
    if (!statOf(info.absolutePath(), &folder) || !statOf(live.absolutePath(), &liveFolder)
        || !isSameFile(folder, liveFolder))
        return LiveFile::No;
    if (info.fileName().compare(live.fileName(), Qt::CaseInsensitive) == 0)
        return LiveFile::Itself;
    for (const char *suffix : kCompanions) {
        if (info.fileName().compare(live.fileName() + QLatin1String(suffix), Qt::CaseInsensitive)
            == 0)
            return LiveFile::Companion;
    }
    return LiveFile::No;
}

} // namespace

QStringList namesThrough(const QString &path)
{
    QStringList names { path };
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) {
        info.setFile(info.symLinkTarget());
        names << info.filePath();
    }
    return names;
}

LiveFile liveFileByIdentityOrName(const QString &path)
{
    struct stat target;
    if (statOf(path, &target)) {
        const LiveFile found = liveFileByIdentity(target);
        if (found != LiveFile::No)
            return found;
    }
    for (const QString &name : namesThrough(path)) {
        for (const QString &live : liveNames()) {
            const LiveFile found = liveFileByName(name, live);
            if (found != LiveFile::No)
                return found;
        }
    }
    return LiveFile::No;
}

QString refusedAsLive(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (liveFileByIdentityOrName(path)) {
    case LiveFile::Itself:
        return QStringLiteral("Die Datei %1 ist die Datenbank des Programms selbst.\n"
                              "Bitte wählen Sie einen anderen Namen oder einen anderen Ordner.")
            .arg(shown);
    case LiveFile::Companion:
        return QStringLiteral("Die Datei %1 gehört zur Datenbank des Programms: SQLite hält sie "
                              "für deren Journal oder Protokoll.\n"
                              "Bitte wählen Sie einen anderen Namen oder einen anderen Ordner.")
            .arg(shown);
    case LiveFile::No:
        break;
    }
    return QString();
}

QString refusedAsTarget(const QString &path)
{
    const QString refused = refusedAsLive(path);
    if (!refused.isEmpty())
        return refused;
    for (const QString &name : namesThrough(path)) {
        const QString database = databaseOfCompanionName(name);
        if (!database.isEmpty())
            return QStringLiteral("SQLite hielte die Datei %1 für das Journal oder Protokoll der "
                                  "Datenbank %2 und würde sie überschreiben oder löschen, sobald "
                                  "jemand diese Datenbank öffnet.\nBitte wählen Sie einen "
                                  "anderen Namen.")
                .arg(QDir::toNativeSeparators(name), QDir::toNativeSeparators(database));
    }
    return QString();
}

namespace {

// What of the database's a file opened for reading may be.
enum class Allowed { None, Companions };

// Whether a link at the name is followed to its file, or refused: SQLite opens a journal or
// log only where it lies itself, never through a link.
enum class Links { Followed, Refused };

QString linkRefusal(const QString &shown)
{
    return QStringLiteral("Die Datei %1 ist eine Verknüpfung: SQLite öffnet eine solche Datei "
                          "nicht, und die Datenbank neben ihr auch nicht.")
        .arg(QDir::toNativeSeparators(shown));
}

// Opens a file the program reads on the user's word into file, the descriptor opened with
// access (O_RDONLY, or O_RDWR), only a regular file that is none of the database's (but for
// what allowed lets through), reached as links say. False otherwise, file left closed, with
// the reason for the user's box, naming the file as shown.
bool openJudged(const QString &path, int access, QFile &file, QString *reason, const QString &shown,
    Allowed allowed = Allowed::None, Links links = Links::Followed)
{
    const QByteArray name = QFile::encodeName(path);
    const auto refusal = [&shown, allowed](const struct stat &info) {
        if (S_ISLNK(info.st_mode))
            return linkRefusal(shown);
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("Die Datei %1 ist keine gewöhnliche Datei.")
                .arg(QDir::toNativeSeparators(shown));
        const LiveFile live = liveFileByIdentity(info);
        if (live == LiveFile::Itself
            || (live == LiveFile::Companion && allowed != Allowed::Companions))
            return QStringLiteral("Die Datei %1 gehört zur Datenbank des Programms.")
                .arg(QDir::toNativeSeparators(shown));
        return QString();
    };
    // Judged before it is opened as well: closing a descriptor of the live file would drop the
    // locks the program's connections hold on it (POSIX locks belong to the process).
    struct stat info;
    const int looked = links == Links::Refused ? ::lstat(name.constData(), &info)
                                               : ::stat(name.constData(), &info);
    QString refused = looked == 0 ? refusal(info) : QString();
    if (!refused.isEmpty()) {
        if (reason)
            *reason = refused;
        return false;
    }
    // Without O_NONBLOCK opening a pipe waits for its writer; what was opened is then judged,
    // not what the name showed a moment before.
    const int fd = ::open(name.constData(),
        access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refused ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // A link put at the name since the look.
        if (reason)
            *reason = errno == ELOOP && links == Links::Refused ? linkRefusal(shown)
                                                                : systemReasonForReading(errno);
        return false;
    }
    const bool known = ::fstat(fd, &info) == 0;
    refused = known ? refusal(info) : systemReasonForReading(errno);
    if (refused.isEmpty() && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (refused.isEmpty())
        refused = file.errorString();
    // Put in the name's place between the look and the open: the descriptor stays open, so
    // that the program's locks on the database stay too.
    if (known && liveFileByIdentity(info) == LiveFile::No)
        ::close(fd);
    if (reason)
        *reason = refused;
    return false;
}

} // namespace

bool openUserFile(const QString &path, QFile &file, QString *reason, const QString &shown)
{
    return openJudged(path, O_RDONLY, file, reason, shown.isEmpty() ? path : shown);
}

bool openUserDatabase(const QString &path, QFile &file, bool *writable, QString *reason)
{
    *writable = openJudged(path, O_RDWR, file, nullptr, path, Allowed::None, Links::Refused);
    return *writable
        || openJudged(path, O_RDONLY, file, reason, path, Allowed::None, Links::Refused);
}

bool openCompanionFile(const QString &path, QFile &file, QString *reason, const QString &shown)
{
    return openJudged(path, O_RDONLY, file, reason, shown.isEmpty() ? path : shown,
        Allowed::Companions, Links::Refused);
}

QByteArray readUserFile(const QString &path)
{
    QFile file;
    if (!openUserFile(path, file))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    // Unreadable counts as missing, not as a picture cut short.
    return file.error() == QFileDevice::NoError ? bytes : QByteArray();
}
