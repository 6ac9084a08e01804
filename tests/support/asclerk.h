#pragma once

#include <QString>

// For its life, the test's thread meets the permissions of files and folders as a clerk's user
// meets them: run as root, it gives up the capabilities that pass over them and, for the checks
// made by the real user, becomes another user; it takes both back at its end. Under another
// user nothing changes. The files root made stay the clerk's own for every open, but access()
// judges them as that other user's: a check by access() of the test's own folder would fail.
class AsClerk
{
public:
    AsClerk();
    ~AsClerk();
    AsClerk(const AsClerk &) = delete;
    AsClerk &operator=(const AsClerk &) = delete;

private:
    bool m_dropped = false;
    bool m_realChanged = false;
};

// Makes the file or folder at path one the clerk may not read or enter: another user's where
// the test runs as root, with no permission for anyone else. False when the system refuses.
bool makeOthers(const QString &path);
