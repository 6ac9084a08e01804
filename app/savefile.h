#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Replaces the file at path by bytes, or leaves it as it was. Every write of a whole file for
// the user goes through here: a QSaveFile alone reports success on a full disk, because the
// write buffer's flush inside commit() is never checked. The live database and its companions,
// and a name SQLite takes for another database's journal or log, are never a target
// (refusedAsTarget, app/livefile.h), whatever name or folder was chosen. On
// failure *failure (if given) holds the text for the user: the path and the system's reason,
// or why the path is refused.
bool saveFile(const QString &path, const QByteArray &bytes, QString *failure = nullptr);

// A working file of the program's own: marked as such by its name, which no user's file has,
// and locked for as long as this object lives, so that the clean-up of another copy of the
// program leaves it alone while it is written, checked or put in place. Close every connection
// on it before this goes: its descriptor goes with it.
class WorkingFile
{
public:
    WorkingFile() = default;
    WorkingFile(const QString &path, int fd);
    ~WorkingFile();
    WorkingFile(WorkingFile &&other) noexcept;
    WorkingFile &operator=(WorkingFile &&other) noexcept;
    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    // Empty when none was made.
    QString path() const { return m_path; }
    bool made() const { return !m_path.isEmpty(); }

private:
    void close();

    QString m_path;
    int m_fd = -1;
};

// A working file beside near, holding a checked copy of source: named after near, created
// exclusively (never an existing file, never through a link, mode 0666 before umask), every
// write and the size checked, then synced. The caller renames it into its place or removes it.
// None on failure, when *reason (if given) holds the system's reason (for the caller to say
// what could not be written) and no file is left. What working files of earlier runs, killed
// on the way, left in near's folder goes first (removeWorkingLeftovers).
WorkingFile saveNewCopy(QIODevice &source, const QString &near, QString *reason = nullptr);

// The same at exactly path, which must not exist: a companion of a working file, which counts
// as in use as long as that file is. False, with the system's reason, when it cannot be made
// whole; then nothing is left.
bool saveCopyAt(QIODevice &source, const QString &path, QString *reason = nullptr);

// Removes from folder what working files of the program left when they were killed before they
// were put in place or removed, whatever name they were made for, with what SQLite kept beside
// them: only regular files of the program's mark, and none that a copy of the program still
// holds (or whose lock cannot be asked, as on a file system without locks).
void removeWorkingLeftovers(const QString &folder);

// Makes a rename into path's folder durable: fsync of the folder. False with the text for the
// user when the system refuses.
bool syncFolderOf(const QString &path, QString *failure = nullptr);

// The user's text for a file at path that could not be written, and the reason below.
QString notWrittenText(const QString &path, const QString &reason);

// Whether the system's error is a disk without room (or a quota, or a file grown past its
// limit): told as a full disk.
bool isFullDisk(int error);

// Whether a reason systemReason gave is that of a full disk.
bool isFullDiskReason(const QString &reason);

// The system's text for an errno value, for the user's box: for a full disk and a missing
// permission after what it means in German.
QString systemReason(int error);

// The same for a file that could not be read or opened: for a missing permission and a
// missing file what it means in German.
QString systemReasonForReading(int error);
