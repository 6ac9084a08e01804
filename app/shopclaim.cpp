#include "app/shopclaim.h"

#include "app/sqlitelocks.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ShopClaim {
namespace {

// The byte of the database file the claim locks: far from SQLite's own lock bytes (from 1 GiB
// on), so that neither ever waits for the other, and below 2 GiB, which every lock manager
// takes. A lock is no write: the file stays as it is, however short.
constexpr off_t kClaimByte = 0x7fff0000;

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

struct Held
{
    int fd = -1;
    Identity identity;
};

struct State
{
    bool active = false; // this process holds a shop
    bool lost = false; // the file at the shop's name is not ours any more
    Held live; // the claim on the shop's file
    int folder = -1; // the claim on its folder, -1 where the folder cannot be locked
    std::vector<Held> ahead; // files claimed before a rename onto the shop's name
    // Descriptors of files no longer claimed, open until nothing else of ours has the file
    // open: POSIX locks belong to the process, and closing any descriptor of a file drops
    // those SQLite holds on it through a connection.
    std::vector<Held> unused;
};
State g_state;

Identity identityOf(const struct stat &info)
{
    Identity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

const QString kTaken = QStringLiteral("Das Programm läuft bereits mit dieser Datenbank.");

struct flock claimRange(short type)
{
    return lockRange(type, kClaimByte, 1);
}

// In German first, the system's own words below.
QString whyNot(int error)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return QStringLiteral("Das Programm darf die Datei nicht beschreiben.\n") + system;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
    case ENOSYS:
        return QStringLiteral("Das Dateisystem, auf dem sie liegt, kann sie nicht sperren.\n")
            + system;
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Das Programm hat zu viele Dateien geöffnet.\n") + system;
    default:
        return system;
    }
}

// A name that leads nowhere a file could be: SQLite's open tells that in its own words.
bool noFileThere(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EISDIR || error == ELOOP
        || error == ENAMETOOLONG || error == ENXIO;
}

// Whether another descriptor of this process has the file open (a connection's, or one SQLite
// keeps for it). Not knowing counts as yes.
bool openElsewhere(const Held &held)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return true;
    bool found = false;
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == held.fd || fd == ::dirfd(fds))
            continue;
        struct stat info;
        if (::fstat(int(fd), &info) == 0 && identityOf(info) == held.identity) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

void closeUnused()
{
    auto &unused = g_state.unused;
    for (auto it = unused.begin(); it != unused.end();) {
        if (openElsewhere(*it)) {
            ++it;
        } else {
            ::close(it->fd);
            it = unused.erase(it);
        }
    }
}

// A descriptor given up: its locks at once (the claim's, and SQLite's bytes should a SoleUse
// hold them), the descriptor itself once that is safe.
void letGo(const Held &held)
{
    if (held.fd < 0)
        return;
    struct flock range = claimRange(F_UNLCK);
    ::fcntl(held.fd, F_OFD_SETLK, &range);
    SqliteLocks::release(held.fd);
    g_state.unused.push_back(held);
}

// A descriptor of its own on the database file at path, for the claim's lock.
Outcome openFile(const QString &path, bool create, Held *held, QString *reason)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0) {
        const int error = errno;
        if (reason)
            *reason = whyNot(error);
        return noFileThere(error) ? Outcome::NoFile : Outcome::Unavailable;
    }
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    // A pipe or a device would hold SQLite's first read for ever.
    if (!known || !S_ISREG(info.st_mode)) {
        if (reason)
            *reason = known ? QStringLiteral("Sie ist keine gewöhnliche Datei.") : whyNot(errno);
        ::close(fd); // no database file: no connection holds locks on it
        return Outcome::Unavailable;
    }
    held->fd = fd;
    held->identity = identityOf(info);
    return Outcome::Claimed;
}

// Locks the claim's byte on the descriptor, kept open for as long as the claim lasts. The
// lock belongs to the open file description, not to the process: SQLite's descriptors of the
// file come and go without touching it, and it never meets SQLite's locks in this process.
Outcome lock(const Held &held, QString *reason)
{
    struct flock range = claimRange(F_WRLCK);
    if (::fcntl(held.fd, F_OFD_SETLK, &range) == 0)
        return Outcome::Claimed;
    const int error = errno;
    g_state.unused.push_back(held);
    closeUnused();
    if (error == EAGAIN || error == EACCES) {
        if (reason)
            *reason = kTaken;
        return Outcome::Taken;
    }
    if (reason)
        *reason = whyNot(error);
    return Outcome::Unavailable;
}

Outcome take(const QString &path, bool create, Held *held, QString *reason)
{
    Held opened;
    Outcome outcome = openFile(path, create, &opened, reason);
    if (outcome == Outcome::Claimed)
        outcome = lock(opened, reason);
    if (outcome == Outcome::Claimed)
        *held = opened;
    return outcome;
}

// The folder of the file (the one a link at the name leads to), locked as a whole: a file
// another program puts in the shop's place is the shop's all the same. -1 where the folder
// cannot be locked (not readable, a file system without such locks): the file's claim alone
// holds then.
int takeFolder(const QString &databaseFile, Outcome *outcome)
{
    *outcome = Outcome::Claimed;
    const QFileInfo file(QFileInfo(databaseFile).canonicalFilePath());
    const int fd = ::open(
        QFile::encodeName(file.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    if (errno == EWOULDBLOCK)
        *outcome = Outcome::Taken;
    ::close(fd);
    return -1;
}

} // namespace

Outcome claim(const QString &databaseFile, QString *reason)
{
    release(); // a test may play the running copy more than once
    // Opened first, so that the folder is the one of the file a link at the name leads to; a
    // missing file is made, so that two first starts meet on one.
    Held file;
    Outcome outcome = openFile(databaseFile, true, &file, reason);
    if (outcome != Outcome::Claimed)
        return outcome;
    // Always the folder before the file: two copies that start together cannot each take one.
    const int folder = takeFolder(databaseFile, &outcome);
    if (outcome == Outcome::Taken) {
        if (reason)
            *reason = kTaken;
        g_state.unused.push_back(file);
        closeUnused();
        return outcome;
    }
    outcome = lock(file, reason);
    if (outcome != Outcome::Claimed) {
        if (folder >= 0)
            ::close(folder);
        return outcome;
    }
    g_state.active = true;
    g_state.live = file;
    g_state.folder = folder;
    return Outcome::Claimed;
}

Outcome claimAlso(const QString &file, QString *reason)
{
    if (!g_state.active)
        return Outcome::Claimed;
    Held held;
    const Outcome outcome = take(file, false, &held, reason);
    if (outcome == Outcome::Claimed)
        g_state.ahead.push_back(held);
    return outcome;
}

Outcome follow(const QString &databaseFile, QString *reason)
{
    if (!g_state.active)
        return Outcome::Claimed;
    Outcome outcome = Outcome::Claimed;
    struct stat info;
    // No file there now: the claim stays on the last one until another takes the name.
    if (::stat(QFile::encodeName(databaseFile).constData(), &info) == 0
        && !(identityOf(info) == g_state.live.identity)) {
        Held now;
        for (auto it = g_state.ahead.begin(); it != g_state.ahead.end(); ++it) {
            if (it->identity == identityOf(info)) {
                now = *it;
                g_state.ahead.erase(it);
                break;
            }
        }
        if (now.fd < 0)
            outcome = take(databaseFile, false, &now, reason);
        if (outcome == Outcome::Claimed) {
            letGo(g_state.live);
            g_state.live = now;
        }
    }
    // Claimed ahead of a rename that did not happen.
    for (const Held &held : g_state.ahead)
        letGo(held);
    g_state.ahead.clear();
    closeUnused();
    if (outcome != Outcome::Claimed)
        g_state.lost = true;
    return outcome;
}

bool lost()
{
    return g_state.lost;
}

bool claimed(const QString &databaseFile)
{
    struct stat info;
    if (::stat(QFile::encodeName(databaseFile).constData(), &info) != 0)
        return false;
    // A descriptor of ours that waits to be closed serves as well as a new one: asked again
    // and again while a connection has the file open, they would pile up.
    Held probe;
    for (const Held &unused : g_state.unused) {
        if (unused.identity == identityOf(info))
            probe = unused;
    }
    if (probe.fd < 0) {
        probe.fd = ::open(QFile::encodeName(databaseFile).constData(),
            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe.fd < 0 || ::fstat(probe.fd, &info) != 0) {
            if (probe.fd >= 0)
                ::close(probe.fd);
            return false;
        }
        probe.identity = identityOf(info);
        g_state.unused.push_back(probe);
    }
    // Another description's lock shows, even one of this process.
    struct flock range = claimRange(F_WRLCK);
    const bool held = ::fcntl(probe.fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    closeUnused();
    return held;
}

void closeWhenUnused(int fd)
{
    Held held;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    held.fd = fd;
    held.identity = identityOf(info);
    g_state.unused.push_back(held);
    closeUnused();
}

SoleUse::SoleUse(const QString &databaseFile)
{
    const QString shown = QDir::toNativeSeparators(databaseFile);
    const auto cannotLock = [&shown](const QString &why) {
        return QStringLiteral("Die Datenbank %1 kann nicht für dieses Programm allein gesperrt "
                              "werden:\n%2")
            .arg(shown, why);
    };
    struct stat info;
    if (::stat(QFile::encodeName(databaseFile).constData(), &info) != 0) {
        m_reason = cannotLock(whyNot(errno));
        return;
    }
    if (g_state.active && g_state.live.identity == identityOf(info)) {
        m_fd = g_state.live.fd;
    } else {
        // Without a claim (a test's): a descriptor of its own, closed only once that drops no
        // lock of a connection.
        Held own;
        QString why;
        if (openFile(databaseFile, false, &own, &why) != Outcome::Claimed) {
            m_reason = cannotLock(why);
            return;
        }
        m_fd = own.fd;
        m_own = true;
    }
    int error = 0;
    if (SqliteLocks::takeAll(m_fd, &error))
        return;
    m_openElsewhere = error == EAGAIN || error == EACCES;
    m_reason = m_openElsewhere
        ? QStringLiteral("Ein anderes Programm hat die Datenbank %1 geöffnet.").arg(shown)
        : cannotLock(whyNot(error));
    giveUp();
}

SoleUse::~SoleUse()
{
    if (m_fd >= 0) {
        SqliteLocks::release(m_fd);
        giveUp();
    }
}

void SoleUse::giveUp()
{
    if (m_own) {
        Held own;
        struct stat info;
        own.fd = m_fd;
        if (::fstat(m_fd, &info) == 0)
            own.identity = identityOf(info);
        g_state.unused.push_back(own);
        closeUnused();
    }
    m_fd = -1;
}

void release()
{
    letGo(g_state.live);
    for (const Held &held : g_state.ahead)
        letGo(held);
    if (g_state.folder >= 0)
        ::close(g_state.folder); // no database in it: nothing of SQLite's is locked on it
    g_state.live = Held();
    g_state.ahead.clear();
    g_state.folder = -1;
    g_state.active = false;
    g_state.lost = false;
    closeUnused();
}

} // namespace ShopClaim
