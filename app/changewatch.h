#pragma once

#include <QByteArrayList>
#include <QString>

#include <sys/stat.h>

#include <vector>

// Tells whether a database file, or the journal or log SQLite keeps beside it, changed while
// it was watched: written into, cut, replaced, come or gone. The kernel's file events tell of
// every write of every program on this machine, however close in time to the last; each
// file's identity, size and times to the nanosecond tell of writers the events do not reach
// (another computer's, on a network share). Reading the files changes nothing of this.
class ChangeWatch
{
public:
    // fd: the database as it is read; file: its name, beside which the companions lie.
    ChangeWatch(int fd, const QString &file);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch &) = delete;
    ChangeWatch &operator=(const ChangeWatch &) = delete;

    // Whether anything changed since the watch began.
    bool hasChanged();

private:
    struct Look
    {
        bool there = false;
        struct stat info;
    };
    std::vector<Look> look() const;
    bool hasEvents();

    int m_fd;
    QByteArray m_file;
    QByteArrayList m_names; // the file's own name and its companions', in its folder
    int m_events = -1;
    int m_fileWatch = -1;
    int m_folderWatch = -1;
    std::vector<Look> m_before;
};
