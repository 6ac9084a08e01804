#pragma once

#include <QString>

struct sqlite3_file;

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

// Whether SQLite finds a journal or log at path and cannot open it (a link, a pipe, a file it
// may not read), or finds a log whose index beside it is a link: it then opens the database
// beside it not at all. *reason, if given, says why, naming the file as shown (where given).
bool keepsSqliteOut(
    const QString &companion, QString *reason = nullptr, const QString &shown = QString());

// Whether the log at path holds a commit SQLite reads: a header whose checksum holds and,
// from the first frame on, unbroken valid frames (salts and running checksum) up to one that
// ends a commit. Frames of a write cut off before its commit are nothing to SQLite; a log of
// another version SQLite refuses, and the database with it, so it counts, as does one whose
// index is a link.
bool hasCommitFrame(const QString &log);

// The size in bytes of the database once the log's last commit SQLite reads is in it; 0
// without one. What writing the log back into its file may grow the file to.
qint64 sizeAfterCommits(const QString &log);

// The most the index SQLite keeps beside a log of logBytes takes (its -shm file): 32 KiB for
// every 4096 frames, a frame at least a page of 512 bytes and its header.
qint64 indexBytesFor(qint64 logBytes);

// How SQLite's pager writes into a database through its rollback journal.
struct PageWriter
{
    qint64 pageSize = 4096;
    // Every header of the journal is a sector long and begins on a sector's boundary.
    qint64 sectorSize = 512;
    // The connection's cache_size setting: pages, or KiB where it is negative.
    qint64 cacheSize = -2000;
};

// The sector the pager of a database file gives its journal's headers, as SQLite asks the
// file: 512 bytes where a write of a sector leaves the bytes around it whole, else the
// device's sector within what SQLite takes.
qint64 journalSectorOf(sqlite3_file *file);

// The most the rollback journal takes of a write that changes every page of a file of
// fileBytes: a header, each page as it was with its number and checksum, and one more header
// each time the cache fills with pages whose journal is not yet synced, so that SQLite syncs
// it to spill them into the file (on a large write, once in every few hundred pages).
qint64 journalBytesFor(qint64 fileBytes, const PageWriter &writer);

// The database SQLite takes a file of this name for a companion of: the name before its
// suffix ("-journal", "-wal", "-shm"); beside that database SQLite would play the file back,
// clear it or delete it. Compared without regard to case, as a FAT stick or a Windows share
// compares names. Empty for any other name.
QString databaseOfCompanionName(const QString &path);
