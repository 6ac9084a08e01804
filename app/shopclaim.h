#pragma once

#include <QString>

// One copy of the program per shop. A copy claims its database file by the file's identity
// (device and inode), whatever path leads to it, and by the identity of its folder, which a
// restore does not change; another copy that finds either claimed leaves the shop alone. The
// claims are lock files in the temporary folder that name the process holding them, so that a
// copy that was killed or crashed leaves no claim behind that counts.
namespace ShopClaim {

enum class Outcome {
    Claimed,
    Taken, // another living copy holds the shop
    Unavailable // no claim could be made (no temporary folder): the copy works unguarded
};

// Claims the shop whose database is the given file, for the life of the process.
Outcome claim(const QString &databaseFile);

// Claims the file as it is now too, and lets go of the file it replaced: after the first start
// created it, or a restore put another file in its place. Nothing without a claim.
void follow(const QString &databaseFile);

// The process that holds the shop of the given database file, 0 for none known.
qint64 holder(const QString &databaseFile);

// Lets go of the shop: when the window is gone, and for a test that played the running copy.
void release();

} // namespace ShopClaim
