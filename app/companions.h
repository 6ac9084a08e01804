#pragma once

#include <QString>

// What SQLite finds beside a database file and plays into it when it opens it, judged by its
// own rules: a hot journal is played back into the file, a log's commits are read as part of
// it. Anything else beside the file SQLite leaves aside, or clears away. An empty file it takes
// for none, whoever may read it; a companion that is there and cannot be read counts: SQLite
// would not open the database past it. So does one that is no regular file (a pipe SQLite
// would wait on for ever), or the shop's own file: neither is opened.

// Whether SQLite plays the journal at path back into its database: there and not empty, with a
// header SQLite reads (a sector long at least, its magic number, page and sector sizes in
// range: the zeroed header of a persisted journal and one whose write never reached its first
// sync are none), and the super-journal it may name (a commit across several databases) still
// there and not empty: once that is gone, the commit stands and the journal is stale. The name
// is read as SQLite reads it, a zero first byte or a failed checksum being none. Ask it only
// where nobody holds a writer's lock on the database, SQLite's other condition.
bool isHotJournal(const QString &journal);

// The size in bytes the database has once SQLite has played the hot journal back: the size it
// had before the write the journal undoes. 0 where the header does not tell.
qint64 sizeAfterPlayback(const QString &journal);

// Makes a copy of a hot journal name no super-journal, so that SQLite plays it back as the
// original without touching the super-journal once it has: SQLite removes a super-journal
// that no journal it lists still names, and the one beside the original is another's file.
// The copy's other bytes stay as they are. False, with the system's reason, when it cannot be
// written.
bool forgetSuperJournal(const QString &journalCopy, QString *reason = nullptr);

// Whether the log at path holds a commit SQLite reads: a header whose checksum holds and,
// from the first frame on, unbroken valid frames (salts and running checksum) up to one that
// ends a commit. Frames of a write cut off before its commit are nothing to SQLite; a log of
// another version SQLite refuses, and the database with it, so it counts.
bool hasCommitFrame(const QString &log);

// The size in bytes of the database once the log's last commit SQLite reads is in it; 0
// without one. What writing the log back into its file may grow the file to.
qint64 sizeAfterCommits(const QString &log);

// The most the index SQLite keeps beside a log of logBytes takes (its -shm file): 32 KiB for
// every 4096 frames, a frame at least a page of 512 bytes and its header.
qint64 indexBytesFor(qint64 logBytes);

// The most the rollback journal of a write that changes every page of a file of fileBytes
// takes: its header, and each page as it was with its number and checksum.
qint64 journalBytesFor(qint64 fileBytes, qint64 pageSize);
