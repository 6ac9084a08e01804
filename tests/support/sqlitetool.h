#pragma once

#include <QProcess>
#include <QString>

// The sqlite3 tool on a database, as a second program beside ours: what it is given runs at
// once, and a transaction it begins stays open until the tool is gone.
class SqliteTool
{
public:
    explicit SqliteTool(const QString &file);
    ~SqliteTool();
    SqliteTool(const SqliteTool &) = delete;
    SqliteTool &operator=(const SqliteTool &) = delete;

    // Ends the tool as a crash or a power cut would, in the middle of what it was doing.
    void kill();
    // Runs the statements; false when the tool reports anything.
    bool run(const QString &statements);

    // Gives the tool statements to run on its own while the test goes on (their text within
    // the pipe's 64 KiB); what it says is kept for the next two.
    void send(const QString &statements);
    // Waits until the tool has said the line, ".print" marks one; false when it ends or stays
    // silent before.
    bool waitForLine(const QString &line);
    // All it has said since it was sent statements.
    QString said() const { return QString::fromUtf8(m_said); }

private:
    QProcess m_process;
    QByteArray m_said;
};
