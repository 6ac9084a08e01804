#include "app/sqlitelocks.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace SqliteLocks {
namespace {

// SQLite's pending byte, its reserved byte and the range of its shared locks after them.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

bool set(int fd, struct flock lock, int *error)
{
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

} // namespace

bool heldElsewhere(int fd, int *error)
{
    // A write lock conflicts with every other lock: the first one found is shown.
    struct flock lock = lockRange(F_WRLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    if (error)
        *error = 0;
    return lock.l_type != F_UNLCK;
}

bool takeShared(int fd, int *error)
{
    return set(fd, lockRange(F_RDLCK, kSharedFirst, kSharedSize), error);
}

bool takeAll(int fd, int *error)
{
    return set(
        fd, lockRange(F_WRLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte), error);
}

void release(int fd)
{
    set(fd, lockRange(F_UNLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte), nullptr);
}

} // namespace SqliteLocks

struct flock lockRange(short type, off_t start, off_t length)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}
