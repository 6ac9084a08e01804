/*
 * Drives the sqlite3 shell through its standard input and reads its merged output: run() adds a
 * marker select and waits for the output to end with it, send() only writes, and waitForLine()
 * gathers output into m_said until the line appears whole.
 */
#include "support/sqlitetool.h"

#include <QDebug>

SqliteTool::SqliteTool(const QString &file)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("sqlite3"), { file });
}

SqliteTool::~SqliteTool()
{
    m_process.closeWriteChannel(); // ends the tool; its open transaction is rolled back
    m_process.waitForFinished();
}

void SqliteTool::kill()
{
    m_process.kill();
    m_process.waitForFinished();
}

bool SqliteTool::run(const QString &statements)
{
    m_process.write(statements.toUtf8() + "\nSELECT 'fertig';\n");
    QByteArray output;
    // Any output before the marker, an error message for one, makes the result false and is
    // logged.
    while (!output.endsWith("fertig\n")) {
        if (!m_process.waitForReadyRead(30000))
            return false;
        output += m_process.readAll();
    }
    if (output != "fertig\n")
        qWarning().noquote() << output;
    return output == "fertig\n";
}

void SqliteTool::send(const QString &statements)
{
    m_process.write(statements.toUtf8() + '\n');
    m_process.waitForBytesWritten(30000);
}

bool SqliteTool::waitForLine(const QString &line)
{
    // The line is matched whole with its newline, at the start or after a newline, so "ok" is not
    // found inside "not ok".
    const QByteArray wanted = line.toUtf8() + '\n';
    // What came while the program's own event loop ran is read first: a wait is for more.
    for (m_said += m_process.readAll();
         !m_said.startsWith(wanted) && !m_said.contains('\n' + wanted);
         m_said += m_process.readAll()) {
        // A wait that fails still goes on while bytes remain to be read.
        if (!m_process.waitForReadyRead(30000) && m_process.bytesAvailable() == 0)
            return false;
    }
    return true;
}
