#pragma once

#include <QString>
#include <QStringList>

// Another program's view of the database file while the test runs: whether it can read the
// file at the moment, and which boxes the program showed while it could not (a box opened
// under an open transaction locks every other program out for as long as it stays open).
// Watches through the dialog seam's record hook for its life.
class LockProbe
{
public:
    explicit LockProbe(const QString &file);
    ~LockProbe();
    LockProbe(const LockProbe &) = delete;
    LockProbe &operator=(const LockProbe &) = delete;

    bool othersCanRead() const;
    // "title|text" of each box shown while the file could not be read.
    QStringList boxesUnderLock() const { return m_underLock; }

private:
    QString m_connection;
    QStringList m_underLock;
};
