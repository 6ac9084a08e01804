#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;
struct stat;

// Whether two looks at files are of one file: its device and inode.
bool isSameFile(const struct stat &a, const struct stat &b);

// What SQLite keeps beside a database file: its journal, its log and the log's index.
inline constexpr const char *kCompanions[] = { "-journal", "-wal", "-shm" };

enum class LiveFile { No, Itself, Companion };

// Path and the names a chain of links at it leads to, followed as QSaveFile follows them (the
// same depth): a link to a name not yet taken is judged, or named, by that name.
QStringList namesThrough(const QString &path);

// Whether a write to path would reach the live database or one of its companions, whatever
// its spelling: a file is known by its device and inode (another link to it, another path to
// its folder, a second mount of that folder), a name not yet taken by its folder's identity
// and the name. SQLite finds the companions by name beside the file: a file written as one of
// them would be taken for the live file's journal or log. A link at path counts as the names
// it leads to, since a save writes through it. Names are compared without regard to case, as
// Windows and a FAT stick compare them.
LiveFile liveFileByIdentityOrName(const QString &path);

// Why path is refused as the target of a file the program writes, for the user's box, naming
// path; empty when it is no name of the live database or of its companions.
QString refusedAsLive(const QString &path);

// Why path is refused as the target of any file the program saves for the user (an export, a
// PDF, a backup, a safety copy), for the user's box: a name of the live database or of its
// companions (refusedAsLive), or, through a link at it too, a name SQLite takes for the
// journal or log of another database, which would overwrite or delete the file the next time
// that database is opened. Empty where it may be written.
QString refusedAsTarget(const QString &path);

// Opens a file the program reads on the user's word (a picture, the till's journal, a backup
// to restore) into file, for reading: only a regular file that is none of the database's. A
// device or a pipe is never read, so nothing waits for a writer or reads without end. False
// otherwise, file left closed, with the reason for the user's box (the system's for a missing
// or unreadable file), naming the file as shown where that is given.
bool openUserFile(
    const QString &path, QFile &file, QString *reason = nullptr, const QString &shown = QString());

// The same for a database of the user's that the program locks as SQLite does while it reads
// it, at a name with no link left in it (as SQLite resolves a name before it opens the file):
// a link found there now was put there since, and is refused. Opened for writing too where the
// system lets the program write the file, since a writer's locks need such a descriptor
// (nothing is written through it), else for reading alone; *writable tells which. The
// descriptor is the one file reads.
bool openUserDatabase(const QString &path, QFile &file, bool *writable, QString *reason = nullptr);

// The same for a journal or log SQLite keeps beside a database, the shop's own too, opened as
// SQLite opens one: only a regular file (a pipe never waited for), never through a link, and
// never the shop's file itself, whose descriptor closed would drop the locks the program's
// connections hold on it. The reason names the file as shown.
bool openCompanionFile(
    const QString &path, QFile &file, QString *reason = nullptr, const QString &shown = QString());

// Such a file's bytes; empty when it cannot be opened so or read, as for a missing file.
QByteArray readUserFile(const QString &path);
