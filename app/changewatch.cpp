#include "app/changewatch.h"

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

} // namespace

ChangeWatch::ChangeWatch(int fd, const QString &file)
    : m_fd(fd)
    , m_file(QFile::encodeName(file))
{
    const QString name = QFileInfo(file).fileName();
    m_names << QFile::encodeName(name);
    for (const char *suffix : kWatchedCompanions)
        m_names << QFile::encodeName(name + QLatin1String(suffix));
    // The events first: a change between the look and them would otherwise go unseen.
    m_events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_events >= 0) {
        // The very file that is read, whatever its name leads to meanwhile.
        const QByteArray opened = "/proc/self/fd/" + QByteArray::number(fd);
        m_fileWatch = ::inotify_add_watch(
            m_events, opened.constData(), IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
        m_folderWatch = ::inotify_add_watch(m_events,
            QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
            IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO);
    }
    m_before = look();
}

ChangeWatch::~ChangeWatch()
{
    if (m_events >= 0)
        ::close(m_events);
}

std::vector<ChangeWatch::Look> ChangeWatch::look() const
{
    std::vector<Look> looks(2 + std::size(kWatchedCompanions));
    looks[0].there = ::fstat(m_fd, &looks[0].info) == 0;
    looks[1].there = ::stat(m_file.constData(), &looks[1].info) == 0;
    for (size_t i = 0; i < std::size(kWatchedCompanions); ++i) {
        const QByteArray companion = m_file + kWatchedCompanions[i];
        looks[2 + i].there = ::stat(companion.constData(), &looks[2 + i].info) == 0;
    }
    return looks;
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
    if (hasEvents())
        return true;
    const std::vector<Look> now = look();
    for (size_t i = 0; i < now.size(); ++i) {
        const Look &a = m_before[i];
        const Look &b = now[i];
        if (a.there != b.there)
            return true;
        if (a.there
            && (a.info.st_dev != b.info.st_dev || a.info.st_ino != b.info.st_ino
                || a.info.st_size != b.info.st_size || !isSameTime(a.info.st_mtim, b.info.st_mtim)
                || !isSameTime(a.info.st_ctim, b.info.st_ctim)))
            return true;
    }
    return false;
}
