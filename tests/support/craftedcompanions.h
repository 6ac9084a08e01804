#pragma once

#include <QByteArray>

// Journals and logs beside a database as programs leave them, and as a disk, a copy tool or
// another machine may: for the tests that hold the program to SQLite's reading of them.

// The end a commit across several databases gives a journal of 4096-byte pages: the
// super-journal's name as written (a zero byte and all), its length, its checksum (one off
// where it is to fail) and the journal's magic number.
QByteArray superJournalRecord(const QByteArray &name, bool checksumHolds = true);

// A log with the checksums of its header and of every frame summed anew, with big-endian
// words or little-endian ones, as the magic number it is given then says: a log written on a
// machine of the other byte order, or one whose header was changed on purpose. Frames are
// summed as they stand, salts and all.
QByteArray withLogChecksums(const QByteArray &log, bool bigEndian);
