#pragma once

#include <QByteArrayList>
#include <QString>

#include <sys/stat.h>

#include <vector>

// Tells whether a database file, or the journal or log SQLite keeps beside it, changed while
// it was watched: written into, cut, replaced, come or gone, or its name led to another file
// than the one that is read. The kernel's file events tell of every write of every program on
// this machine, however close in time to the last; each file's identity, size and times to the
// nanosecond tell of writers the events do not reach (another computer's, on a network share).
// The watch holds the file's folder as it found it, so that the companions it names are those
// beside the file that is read, and the folder's name must lead to it at the first look and
// the last. Reading the files changes nothing of this.
class ChangeWatch
{
public:
    // fd: the database as it is read; file: the name it was opened by, with no link left in it,
    // beside which SQLite finds its companions.
    ChangeWatch(int fd, const QString &file);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch &) = delete;
    ChangeWatch &operator=(const ChangeWatch &) = delete;

    // The companion with this suffix ("-journal", "-wal"), named through the folder the watch
    // holds: beside the file that is read, whatever the folder's name leads to meanwhile.
    QString beside(const char *suffix) const;

    // Whether anything changed since the watch began, or the file's name or its folder's led
    // elsewhere than to the file that is read and the folder held when it began or does so now.
    bool hasChanged();

private:
    struct Look
    {
        bool there = false;
        struct stat info;
    };
    std::vector<Look> look() const;
    bool hasEvents();
    bool isFolderNamed() const;

    int m_fd;
    QByteArray m_file;
    QByteArray m_folderName; // the file's folder, by name
    int m_folder = -1; // the file's folder, held
    QByteArray m_heldFolder; // a name that leads to the folder held, by the descriptor if it can
    bool m_folderNamedAtFirst = false;
    QByteArrayList m_names; // the file's own name and its companions', in its folder
    int m_events = -1;
    int m_fileWatch = -1;
    int m_folderWatch = -1;
    std::vector<Look> m_before;
};
