#include "app/changewatch.h"

#include "app/livefile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

// What SQLite would play into the file from beside it. Its log's index changes with every
// reader and holds nothing of the database.
const char *const kWatchedCompanions[] = { "-journal", "-wal" };

bool isSameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The very file or folder a descriptor holds, by a name the kernel resolves to it; empty on
// a system without that name (no /proc).
QByteArray heldName(int fd)
{
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0
            && isSameFile(held, named)
        ? name
        : QByteArray();
}

} // namespace

ChangeWatch::ChangeWatch(int fd, const QString &file)
    : m_fd(fd)
    , m_file(QFile::encodeName(file))
{
    const QFileInfo info(file);
    m_names << QFile::encodeName(info.fileName());
    for (const char *suffix : kWatchedCompanions)
        m_names << m_names.first() + suffix;
    m_folderName = QFile::encodeName(info.absolutePath());
    m_folder = ::open(m_folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder >= 0) {
        // Without /proc, by its name, which must lead to it at the first look and the last.
        m_heldFolder = heldName(m_folder);
        if (m_heldFolder.isEmpty())
            m_heldFolder = m_folderName;
    }
    // The events first: a change between the look and them would otherwise go unseen.
    m_events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_events >= 0 && m_folder >= 0) {
        // The very file that is read, and its folder, whatever their names lead to meanwhile.
        const QByteArray held = heldName(fd);
        m_fileWatch = ::inotify_add_watch(m_events, (held.isEmpty() ? m_file : held).constData(),
            IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
        m_folderWatch = ::inotify_add_watch(m_events, m_heldFolder.constData(),
            IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO);
    }
    m_before = look();
    m_folderNamedAtFirst = isFolderNamed();
}

ChangeWatch::~ChangeWatch()
{
    if (m_events >= 0)
        ::close(m_events);
    if (m_folder >= 0)
        ::close(m_folder);
}

QString ChangeWatch::beside(const char *suffix) const
{
    // Without a folder held the watch tells of a change at once, and nothing beside is read.
    const QByteArray file = m_folder >= 0 ? m_heldFolder + '/' + m_names.first() : m_file;
    return QFile::decodeName(file + suffix);
}

// The file read, its name, the name in the folder held, and the companions beside it. The
// names are resolved, so a link at the file's name was put there since and is not followed;
// a companion is looked at as SQLite asks whether it is there, through a link.
std::vector<ChangeWatch::Look> ChangeWatch::look() const
{
    std::vector<Look> looks(3 + std::size(kWatchedCompanions));
    looks[0].there = ::fstat(m_fd, &looks[0].info) == 0;
    looks[1].there = ::lstat(m_file.constData(), &looks[1].info) == 0;
    for (int i = 0; i < m_names.size(); ++i) {
        Look &at = looks[2 + size_t(i)];
        const int flags = i == 0 ? AT_SYMLINK_NOFOLLOW : 0;
        at.there
            = m_folder >= 0 && ::fstatat(m_folder, m_names.at(i).constData(), &at.info, flags) == 0;
    }
    return looks;
}

// Whether the folder's name leads to the folder held.
bool ChangeWatch::isFolderNamed() const
{
    struct stat held, named;
    return m_folder >= 0 && ::fstat(m_folder, &held) == 0
        && ::stat(m_folderName.constData(), &named) == 0 && isSameFile(held, named);
}

bool ChangeWatch::hasEvents()
{
    if (m_events < 0)
        return false;
    bool changed = false;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t size = ::read(m_events, buffer, sizeof buffer);
        if (size <= 0)
            return changed || (size < 0 && errno != EAGAIN && errno != EINTR);
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) || event->wd == m_fileWatch)
                changed = true;
            else if (event->wd == m_folderWatch && event->len > 0
                && m_names.contains(QByteArray(event->name)))
                changed = true;
        }
    }
}

bool ChangeWatch::hasChanged()
{
    // The name, and the name in the folder held, lead to the file that is read, first and last.
    const auto leadsToFile = [](const std::vector<Look> &looks) {
        return looks[0].there && looks[1].there && looks[2].there
            && isSameFile(looks[0].info, looks[1].info) && isSameFile(looks[0].info, looks[2].info);
    };
    if (hasEvents() || !m_folderNamedAtFirst || !leadsToFile(m_before))
        return true;
    const std::vector<Look> now = look();
    if (!isFolderNamed() || !leadsToFile(now))
        return true;
    for (size_t i = 0; i < now.size(); ++i) {
        const Look &a = m_before[i];
        const Look &b = now[i];
        if (a.there != b.there)
            return true;
        if (a.there
            && (!isSameFile(a.info, b.info) || a.info.st_size != b.info.st_size
                || !isSameTime(a.info.st_mtim, b.info.st_mtim)
                || !isSameTime(a.info.st_ctim, b.info.st_ctim)))
            return true;
    }
    return false;
}
