#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Replaces the file at path by bytes, or leaves it as it was. Every write of a whole file for
// the user goes through here: a QSaveFile alone reports success on a full disk, because the
// write buffer's flush inside commit() is never checked. The live database and its companions
// are never a target (refusedAsLive, app/livefile.h), whatever name or folder was chosen. On
// failure *failure (if given) holds the text for the user: the path and the system's reason,
// or why the path is refused.
bool saveFile(const QString &path, const QByteArray &bytes, QString *failure = nullptr);

// A file of the program's own beside near, holding a checked copy of source: named after near
// with a random part, created exclusively (never an existing file, never through a link, mode
// 0666 before umask), every write and the size checked, then synced. The caller renames it
// into its place or removes it. Its path; empty on failure, when *reason (if given) holds the
// system's reason (for the caller to say what could not be written) and no file is left. What
// earlier copies beside near left, killed on the way, goes first (removeWorkingLeftovers).
QString saveNewCopy(QIODevice &source, const QString &near, QString *reason = nullptr);

// The same at exactly path, which must not exist: a companion of a working copy. False, with
// the system's reason, when it cannot be made whole; then nothing is left.
bool saveCopyAt(QIODevice &source, const QString &path, QString *reason = nullptr);

// Removes what copies of saveNewCopy beside near left when they were killed before they were
// put in place or removed: the files named as it names them, and what SQLite kept beside them.
// Only regular files of those names; another program's file has none of them.
void removeWorkingLeftovers(const QString &near);

// Makes a rename into path's folder durable: fsync of the folder. False with the text for the
// user when the system refuses.
bool syncFolderOf(const QString &path, QString *failure = nullptr);

// The user's text for a file at path that could not be written, and the reason below.
QString notWrittenText(const QString &path, const QString &reason);

// The system's text for an errno value, for the user's box: for a full disk and a missing
// permission after what it means in German.
QString systemReason(int error);
