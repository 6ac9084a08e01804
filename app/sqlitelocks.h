#pragma once

#include <fcntl.h>

// SQLite's lock bytes of a database file (from 1 GiB on, whatever the file's size): a program
// that reads the file, writes into it or has it open in WAL mode holds one of them. Asked and
// taken here through an open file description's own locks, which do not belong to the process:
// a descriptor of ours that takes them never meets, nor drops, the locks SQLite takes through
// its own. A descriptor kept open, or one of a file no connection of ours has open.
namespace SqliteLocks {

// Whether a lock of another open file description (another program's, or a connection of this
// process) lies on any of them; *error, the system's, when that cannot be asked.
bool heldElsewhere(int fd, int *error = nullptr);

// Takes them for the description: shared as a reader's are, so that no writer comes in, or
// all of them, as a writer's commit does, so that no one reads or writes. False, with the
// system's error (EAGAIN while another holds what stands in the way).
bool takeShared(int fd, int *error = nullptr);
bool takeAll(int fd, int *error = nullptr);

// Lets go of them.
void release(int fd);

} // namespace SqliteLocks

// A lock of an open file description (F_OFD_SETLK) on length bytes from start: F_RDLCK,
// F_WRLCK or F_UNLCK. For the program's own lock bytes too: the shop's claim, a working file's.
struct flock lockRange(short type, off_t start, off_t length);
