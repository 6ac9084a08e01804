#include "app/companions.h"

#include <QFile>
#include <QtEndian>

#include <sys/stat.h>

#include <cstring>

namespace {

// The end of a journal that names a super-journal: the name, its length, its checksum and
// this magic number.
constexpr unsigned char kJournalMagic[8] = { 0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7 };
// Longer names SQLite does not read (its longest path and the closing zero).
constexpr quint32 kLongestSuperJournal = 512;

// The super-journal a journal names; empty when it names none, or when the name's checksum
// fails, which SQLite takes for none.
QByteArray superJournalOf(QFile &journal)
{
    const qint64 size = journal.size();
    if (size < 16 || !journal.seek(size - 16))
        return QByteArray();
    const QByteArray tail = journal.read(16);
    if (tail.size() != 16 || std::memcmp(tail.constData() + 8, kJournalMagic, 8) != 0)
        return QByteArray();
    const quint32 length = qFromBigEndian<quint32>(tail.constData());
    quint32 checksum = qFromBigEndian<quint32>(tail.constData() + 4);
    if (length == 0 || length >= kLongestSuperJournal + 1 || length > size - 16
        || !journal.seek(size - 16 - length))
        return QByteArray();
    const QByteArray name = journal.read(length);
    if (name.size() != int(length))
        return QByteArray();
    // SQLite sums the name's bytes as the platform's char, signed here.
    for (const char c : name)
        checksum -= quint32(int(c));
    return checksum == 0 ? name : QByteArray();
}

// SQLite's running checksum of a log: pairs of 32-bit words, big-endian where the log's magic
// number says so, else little-endian.
class LogChecksum
{
public:
    void setBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    void add(const char *data, int size)
    {
        for (int i = 0; i + 8 <= size; i += 8) {
            m_first += word(data + i) + m_second;
            m_second += word(data + i + 4) + m_first;
        }
    }
    bool matches(const char *stored) const
    {
        return m_first == qFromBigEndian<quint32>(stored)
            && m_second == qFromBigEndian<quint32>(stored + 4);
    }

private:
    quint32 word(const char *p) const
    {
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

    bool m_bigEndian = true;
    quint32 m_first = 0;
    quint32 m_second = 0;
};

// A log's frames as SQLite's recovery reads them when it opens the database: from the first
// on, while each is valid, the commits among them.
class LogFrames
{
public:
    explicit LogFrames(const QString &log)
        : m_file(log)
    {
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_readable = false;
            return;
        }
        const QByteArray header = m_file.read(32);
        if (header.size() < 32)
            return;
        const quint32 magic = qFromBigEndian<quint32>(header.constData());
        const quint32 pageSize = qFromBigEndian<quint32>(header.constData() + 8);
        if ((magic & ~1u) != 0x377f0682u || (pageSize & (pageSize - 1)) != 0 || pageSize < 512
            || pageSize > 65536)
            return;
        m_checksum.setBigEndian(magic & 1u);
        m_checksum.add(header.constData(), 24);
        if (!m_checksum.matches(header.constData() + 24))
            return;
        // A log of another version SQLite refuses, and the database with it.
        if (qFromBigEndian<quint32>(header.constData() + 4) != 3007000u) {
            m_readable = false;
            return;
        }
        m_salts = header.mid(16, 8);
        m_pageSize = int(pageSize);
    }

    // False when SQLite would not open its database past the log.
    bool isReadable() const { return m_readable; }

    // The database's size in bytes after the next commit SQLite reads; 0 when none follows.
    qint64 nextCommit()
    {
        while (m_pageSize > 0) {
            const QByteArray frame = m_file.read(24 + m_pageSize);
            if (frame.size() != 24 + m_pageSize || frame.mid(8, 8) != m_salts
                || qFromBigEndian<quint32>(frame.constData()) == 0)
                break;
            m_checksum.add(frame.constData(), 8);
            m_checksum.add(frame.constData() + 24, m_pageSize);
            if (!m_checksum.matches(frame.constData() + 16))
                break;
            const quint32 pages = qFromBigEndian<quint32>(frame.constData() + 4);
            if (pages != 0)
                return qint64(pages) * m_pageSize;
        }
        m_pageSize = 0;
        return 0;
    }

private:
    QFile m_file;
    bool m_readable = true;
    int m_pageSize = 0; // 0: no frame (more) to read
    QByteArray m_salts;
    LogChecksum m_checksum;
};

} // namespace

bool isHotJournal(const QString &journal)
{
    QFile file(journal);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray first = file.read(1);
    if (first.isEmpty() || first.at(0) == 0)
        return false;
    const QByteArray super = superJournalOf(file);
    if (super.isEmpty())
        return true;
    // As SQLite asks whether it is there: a file, or anything else under the name, not empty.
    struct stat info;
    return ::stat(super.constData(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > 0);
}

bool hasCommitFrame(const QString &log)
{
    if (!QFile::exists(log))
        return false;
    LogFrames frames(log);
    return !frames.isReadable() || frames.nextCommit() > 0;
}

qint64 sizeAfterCommits(const QString &log)
{
    LogFrames frames(log);
    qint64 size = 0;
    for (qint64 next = frames.nextCommit(); next > 0; next = frames.nextCommit())
        size = next;
    return size;
}
