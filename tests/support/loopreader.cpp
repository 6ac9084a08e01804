/*
 * Runs the reader program as a child with merged output and gathers its lines into m_seen;
 * started() and reads() poll seen() in 100 ms waits for at most 20 s, and the destructor kills the
 * child and waits for it to end.
 */
#include "support/loopreader.h"

#include <QDebug>
#include <QElapsedTimer>

LoopReader::LoopReader(const QString &database, const QString &table)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(VELARIX_LOOPREADER), { database, table });
}

LoopReader::~LoopReader()
{
    m_process.kill();
    m_process.waitForFinished();
}

QStringList LoopReader::seen()
{
    // A zero wait only takes in output already in the pipe, so seen() does not block.
    m_process.waitForReadyRead(0);
    const QString output = QString::fromUtf8(m_process.readAll());
    if (!output.isEmpty())
        m_seen += output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return m_seen;
}

bool LoopReader::started()
{
    QElapsedTimer timer;
    timer.start();
    while (seen().isEmpty() && timer.elapsed() < 20000)
        m_process.waitForReadyRead(100);
    return !m_seen.isEmpty();
}

bool LoopReader::reads(qint64 count)
{
    const QString wanted = QString::number(count);
    QElapsedTimer timer;
    timer.start();
    // Only the last line counts: a count passed earlier does not end the wait, and value() gives
    // an empty string while nothing has been read.
    while (seen().value(m_seen.size() - 1) != wanted && timer.elapsed() < 20000)
        m_process.waitForReadyRead(100);
    if (m_seen.value(m_seen.size() - 1) == wanted)
        return true;
    qWarning().noquote() << "the other program read" << m_seen.join(QLatin1String(", "));
    return false;
}
