#include "app/shopclaim.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <memory>

#include <sys/stat.h>

namespace ShopClaim {
namespace {

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;
};

Identity identityOf(const QString &path)
{
    struct stat info;
    Identity identity;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        identity.device = quint64(info.st_dev);
        identity.inode = quint64(info.st_ino);
        identity.valid = true;
    }
    return identity;
}

QString lockPath(const QString &kind, const Identity &identity, const QString &suffix = QString())
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("velarix-%1-%2-%3%4.lock")
                      .arg(kind)
                      .arg(identity.device)
                      .arg(identity.inode)
                      .arg(suffix));
}

// The file's folder (through every link) and its name there.
Identity folderOf(const QString &databaseFile, QString *name)
{
    const QFileInfo file(databaseFile);
    const QFileInfo resolved(file.exists() ? file.canonicalFilePath() : file.absoluteFilePath());
    *name = resolved.fileName();
    return identityOf(resolved.absolutePath());
}

struct Claims
{
    std::unique_ptr<QLockFile> folder;
    std::unique_ptr<QLockFile> file;
    Identity fileIdentity;
};
// Let go when the process ends normally; a killed one's claims are recognised as stale.
std::unique_ptr<Claims> g_claims;

Outcome take(const QString &path, std::unique_ptr<QLockFile> *lock)
{
    auto candidate = std::make_unique<QLockFile>(path);
    // Held as long as its process lives, however long that is; a dead one's is stale.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        *lock = std::move(candidate);
        return Outcome::Claimed;
    }
    if (candidate->error() == QLockFile::LockFailedError)
        return Outcome::Taken;
    qWarning().noquote() << "Kein Anspruch auf die Datenbank möglich:" << path;
    return Outcome::Unavailable;
}

Outcome claimFile(const QString &databaseFile)
{
    const Identity now = identityOf(databaseFile);
    if (!now.valid
        || (g_claims->fileIdentity.valid && g_claims->fileIdentity.device == now.device
            && g_claims->fileIdentity.inode == now.inode))
        return Outcome::Claimed; // no file yet: the folder's claim covers it
    // The replaced file's claim goes: its inode may soon be another file's.
    g_claims->file.reset();
    g_claims->fileIdentity = Identity();
    const Outcome outcome = take(lockPath(QStringLiteral("file"), now), &g_claims->file);
    if (outcome == Outcome::Claimed)
        g_claims->fileIdentity = now;
    return outcome;
}

// The claim on the folder and the file's name in it, empty when the folder is not there.
QString folderLockPath(const QString &databaseFile)
{
    QString name;
    const Identity folder = folderOf(databaseFile, &name);
    if (!folder.valid)
        return QString();
    const QString suffix = QLatin1Char('-')
        + QString::fromLatin1(
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    return lockPath(QStringLiteral("folder"), folder, suffix);
}

} // namespace

Outcome claim(const QString &databaseFile)
{
    const QString folderLock = folderLockPath(databaseFile);
    if (folderLock.isEmpty())
        return Outcome::Unavailable; // the open reports the missing folder
    auto claims = std::make_unique<Claims>();
    const Outcome outcome = take(folderLock, &claims->folder);
    if (outcome != Outcome::Claimed)
        return outcome;
    g_claims = std::move(claims);
    // The same file through a hard link in another folder.
    const Outcome file = claimFile(databaseFile);
    if (file == Outcome::Taken)
        g_claims.reset();
    return file == Outcome::Taken ? Outcome::Taken : Outcome::Claimed;
}

void follow(const QString &databaseFile)
{
    if (g_claims && claimFile(databaseFile) == Outcome::Taken)
        qWarning().noquote() << "Die Datenbank wird schon von einem anderen Programm verwendet:"
                             << databaseFile;
}

qint64 holder(const QString &databaseFile)
{
    const QString folderLock = folderLockPath(databaseFile);
    if (folderLock.isEmpty())
        return 0;
    QLockFile lock(folderLock);
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

void release()
{
    g_claims.reset();
}

} // namespace ShopClaim
