#pragma once

#include <QString>

// One copy of the program per shop. A copy claims the shop by locks the kernel holds for it as
// long as the process lives and drops on any end of it (a kill, a crash, a logout): one on a
// byte of the database file itself, which every copy that reaches the file sees, whatever
// path, user, temporary folder or mount leads it there, and one on the file's folder, which a
// replaced file does not change. Nothing is written for the claim, so nothing left behind
// counts.
namespace ShopClaim {

enum class Outcome {
    Claimed,
    Taken, // another copy holds the shop
    Unavailable, // no claim can be made on the file (read-only, no locks there): the reason says
                 // why, and the shop is not opened
    NoFile, // no file at the path, nor can one be made there (its folder is missing, a folder
            // has its name): the database's open says why
};

// Claims the shop whose database is the given file, for the life of the process; a missing
// file is created empty, so that two first starts meet on one file. *reason, when given, says
// why for Unavailable.
Outcome claim(const QString &databaseFile, QString *reason = nullptr);

// Claims a file that is about to be renamed onto the shop's database (a restore's checked
// copy) before the rename, so that the name never leads to a file without a claim. follow()
// then makes it the shop's, or lets go of it when the rename did not happen. Claimed and
// nothing done while the process holds no shop.
Outcome claimAlso(const QString &file, QString *reason = nullptr);

// The shop's database file as it is now: put in place by a restore or by another program, it
// is claimed as the shop's, and the claims of files that are not the shop's any more are let
// go. Claimed and nothing done while the process holds no shop.
Outcome follow(const QString &databaseFile, QString *reason = nullptr);

// Whether the shop's file has been found another copy's, or unclaimable, since this process
// claimed it (follow() said so): nothing of this process may open it any more.
bool lost();

// Whether a copy of the program (this process too) holds the claim on the given file. Opens
// the file for a moment: for a process that is not in the middle of a transaction on it.
bool claimed(const QString &databaseFile);

// Lets go of the shop: when the window is gone, and for a test that played the running copy.
void release();

// Closes fd once no other descriptor of this process has its file open: closing any descriptor
// of a file drops the locks SQLite holds on it through a connection of this process.
void closeWhenUnused(int fd);

// SQLite's locks on the shop's file, all of them, for this process alone, taken through the
// claim's descriptor (none of the live file is opened and closed for them): while it lives no
// other program reads the file, writes into it or holds it in WAL mode, and none did when it
// was taken; else held() is false and reason() says why, naming the file. A connection of
// this process must not have the file open meanwhile: its locks would count as another
// program's. For a file that is to be put in the shop's place while nobody else can still write
// into the old one.
class SoleUse
{
public:
    explicit SoleUse(const QString &databaseFile);
    ~SoleUse();
    SoleUse(const SoleUse &) = delete;
    SoleUse &operator=(const SoleUse &) = delete;
    bool held() const { return m_fd >= 0; }
    // Whether another program (or a connection of this process) holds a lock on the file.
    bool isOpenElsewhere() const { return m_openElsewhere; }
    QString reason() const { return m_reason; }

private:
    void giveUp();

    int m_fd = -1;
    bool m_own = false; // a descriptor of its own, where the process holds no claim
    bool m_openElsewhere = false;
    QString m_reason;
};

} // namespace ShopClaim
