#pragma once

#include <QString>

// What SQLite finds beside a database file and plays into it when it opens it, judged by its
// own rules: a hot journal is played back into the file, a log's commits are read as part of
// it. Anything else beside the file SQLite leaves aside, or clears away. A companion that
// cannot be read counts: SQLite would not open the database past it.

// Whether the journal at path is one SQLite plays back: there, its first byte not zero (the
// zeroed header of a persisted journal, an empty journal and one whose write never reached
// its first sync are not), and the super-journal it may name (a commit across several
// databases) still there and not empty: once that is gone, the commit stands and the journal
// is stale. Ask it only where nobody holds a writer's lock on the database, SQLite's other
// condition.
bool isHotJournal(const QString &journal);

// Whether the log at path holds a commit SQLite reads: a header whose checksum holds and,
// from the first frame on, unbroken valid frames (salts and running checksum) up to one that
// ends a commit. Frames of a write cut off before its commit are nothing to SQLite.
bool hasCommitFrame(const QString &log);

// The size in bytes of the database once the log's last commit SQLite reads is in it; 0
// without one. What writing the log back into its file may grow the file to.
qint64 sizeAfterCommits(const QString &log);
