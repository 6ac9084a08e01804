#include "support/asclerk.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The capabilities that let root read, write and enter whatever the permissions say.
constexpr quint32 kPassOverPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool setEffective(bool passOver)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    if (passOver)
        data[0].effective |= data[0].permitted & kPassOverPermissions;
    else
        data[0].effective &= ~kPassOverPermissions;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The clerk's user as the system's checks of permission by the real user (access(), which
// Qt and SQLite ask) see it: for root those checks pass over every permission.
constexpr uid_t kClerk = 65533;

// The thread's own real user: the raw call, which unlike the C library's changes no other
// thread.
bool setRealUser(uid_t user)
{
    return ::syscall(SYS_setresuid, user, uid_t(-1), uid_t(-1)) == 0;
}

} // namespace

AsClerk::AsClerk()
{
    m_dropped = ::geteuid() == 0 && setEffective(false);
    m_realChanged = m_dropped && setRealUser(kClerk);
}

AsClerk::~AsClerk()
{
    if (m_realChanged)
        setRealUser(0);
    if (m_dropped)
        setEffective(true);
}

bool makeOthers(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return false;
    if (::geteuid() == 0 && ::chown(name.constData(), 65534, 65534) != 0)
        return false;
    // The owner keeps what it had; a folder stays closed, a file unreadable, to everyone else.
    const mode_t owner = ::geteuid() == 0 ? (info.st_mode & 0700) : 0;
    return ::chmod(name.constData(), owner) == 0;
}
