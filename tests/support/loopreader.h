#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Another program beside ours that holds the database open and reads it in a loop, one read
// transaction after the other, counting the rows of a table: a report tool or a database
// browser left open. It waits for the program's locks as a patient program does.
class LoopReader
{
public:
    LoopReader(const QString &database, const QString &table);
    ~LoopReader();
    LoopReader(const LoopReader &) = delete;
    LoopReader &operator=(const LoopReader &) = delete;

    // Until it has read once (as long as 20 s); false when it never did.
    bool started();
    // Until it has read count rows (as long as 20 s); false, and what it read last, when not.
    bool reads(qint64 count);
    // What it has read, in order: the counts as they changed, and "error: ..." lines.
    QStringList seen();

private:
    QProcess m_process;
    QStringList m_seen;
};
