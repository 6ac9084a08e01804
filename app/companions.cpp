#include "app/companions.h"

#include "app/livefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// A journal's header begins with this magic number, and a journal that names a super-journal
// ends with it.
constexpr char kJournalMagic[8]
    = { '\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7' };
// SQLite reads a journal's header only from a journal of at least the sector it assumes on
// this system (512 bytes, where writes of a sector cannot tear the bytes around them).
constexpr qint64 kJournalSector = 512;
// Longer super-journal names SQLite does not read (its longest path and the closing zero).
constexpr quint32 kLongestSuperJournal = 512;

quint32 bigEndianAt(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

bool isPowerOfTwoWithin(quint32 value, quint32 least, quint32 most)
{
    return value >= least && value <= most && (value & (value - 1)) == 0;
}

// Whether SQLite finds a companion at path when it asks for one: a file that is not empty, or
// anything else under the name. An empty file it takes for none.
bool isThere(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > 0);
}

// Whether a link lies at path, wherever it leads: SQLite opens no companion through one.
bool isLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The index SQLite keeps beside the log at path; empty for a name that is no log's.
QString indexOfLog(const QString &log)
{
    return log.endsWith(QLatin1String("-wal")) ? log.chopped(4) + QStringLiteral("-shm")
                                               : QString();
}

// A journal's header as SQLite's playback reads it: the magic number, the count of pages, the
// checksum's seed, the database's pages before the write, the sector size and the page size
// (0 for the database's own). Empty where SQLite reads none, and plays nothing back.
QByteArray headerOf(QFile &journal)
{
    if (journal.size() < kJournalSector || !journal.seek(0))
        return QByteArray();
    const QByteArray header = journal.read(28);
    if (header.size() != 28 || std::memcmp(header.constData(), kJournalMagic, 8) != 0)
        return QByteArray();
    const quint32 sector = bigEndianAt(header, 20);
    const quint32 page = bigEndianAt(header, 24);
    if (!isPowerOfTwoWithin(sector, 32, 65536)
        || (page != 0 && !isPowerOfTwoWithin(page, 512, 65536)))
        return QByteArray();
    return header;
}

// The record at a journal's end that names its super-journal: the name, its length, its
// checksum and the magic number.
struct SuperJournal
{
    QByteArray name; // as SQLite reads it: up to its first zero byte; empty for none
    qint64 magicAt = -1; // where the record's magic number lies; -1 without a name
};

// The super-journal a journal names, as SQLite reads it: none where the record is missing,
// too long, or its name's checksum fails, and none where the name's first byte is zero.
SuperJournal superJournalOf(QFile &journal)
{
    const qint64 size = journal.size();
    if (size < 16 || !journal.seek(size - 16))
        return {};
    const QByteArray tail = journal.read(16);
    if (tail.size() != 16 || std::memcmp(tail.constData() + 8, kJournalMagic, 8) != 0)
        return {};
    const quint32 length = bigEndianAt(tail, 0);
    quint32 checksum = bigEndianAt(tail, 4);
    if (length == 0 || length > kLongestSuperJournal || length > size - 16
        || !journal.seek(size - 16 - length))
        return {};
    QByteArray name = journal.read(length);
    if (name.size() != int(length))
        return {};
    // SQLite sums the name's bytes as the platform's char, signed here.
    for (const char c : name)
        checksum -= quint32(int(c));
    if (checksum != 0)
        return {};
    // SQLite takes the name as a C string.
    const int end = name.indexOf('\0');
    if (end >= 0)
        name.truncate(end);
    if (name.isEmpty())
        return {};
    return { name, size - 8 };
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
    {
        if (!openCompanionFile(log, m_file)) {
            m_readable = false;
            return;
        }
        // A log no longer than its header holds nothing SQLite reads.
        const QByteArray header = m_file.size() > 32 ? m_file.read(32) : QByteArray();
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
    const QByteArray name = QFile::encodeName(journal);
    if (!isThere(name))
        return false;
    QFile file;
    // One SQLite cannot read keeps it from opening the database.
    if (!openCompanionFile(journal, file))
        return true;
    const bool header = !headerOf(file).isEmpty();
    const QByteArray super = header ? superJournalOf(file).name : QByteArray();
    if (file.error() != QFileDevice::NoError)
        return true;
    return header && (super.isEmpty() || isThere(super));
}

qint64 sizeAfterPlayback(const QString &journal)
{
    QFile file;
    if (!openCompanionFile(journal, file))
        return 0;
    const QByteArray header = headerOf(file);
    return header.isEmpty() ? 0 : qint64(bigEndianAt(header, 16)) * bigEndianAt(header, 24);
}

bool forgetSuperJournal(const QString &journalCopy, QString *reason)
{
    QFile file(journalCopy);
    if (file.open(QIODevice::ReadWrite)) {
        const SuperJournal super = superJournalOf(file);
        if (file.error() == QFileDevice::NoError
            && (super.magicAt < 0
                || (file.seek(super.magicAt) && file.write(QByteArray(8, '\0')) == 8
                    && file.flush())))
            return true;
    }
    if (reason)
        *reason = file.errorString();
    return false;
}

bool keepsSqliteOut(const QString &companion, QString *reason, const QString &shown)
{
    QFile file;
    if (!isThere(QFile::encodeName(companion)))
        return false;
    if (!openCompanionFile(companion, file, reason, shown))
        return true;
    // SQLite reads no log without its index, which it opens or makes never through a link.
    if (!isLink(indexOfLog(companion)))
        return false;
    if (reason)
        *reason
            = QStringLiteral("SQLite liest sie nur mit ihrem Index %1, und der ist eine "
                             "Verknüpfung: SQLite öffnet ihn nicht, und die Datenbank auch "
                             "nicht.")
                  .arg(QDir::toNativeSeparators(indexOfLog(shown.isEmpty() ? companion : shown)));
    return true;
}

bool hasCommitFrame(const QString &log)
{
    if (keepsSqliteOut(log))
        return true;
    if (!isThere(QFile::encodeName(log)))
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

qint64 indexBytesFor(qint64 logBytes)
{
    constexpr qint64 kIndexBytes = 32 * 1024;
    constexpr qint64 kLogBytesPerIndex = 4096 * (512 + 24);
    return kIndexBytes * (logBytes / kLogBytesPerIndex + 1);
}

qint64 journalSectorOf(sqlite3_file *file)
{
    if (!file || (file->pMethods->xDeviceCharacteristics(file) & SQLITE_IOCAP_POWERSAFE_OVERWRITE))
        return 512;
    const int sector = file->pMethods->xSectorSize(file);
    return sector < 32 ? 512 : qMin(sector, 65536);
}

qint64 journalBytesFor(qint64 fileBytes, const PageWriter &writer)
{
    // What a page in the cache takes beside its bytes, at most (about 160 bytes today), where
    // the cache's size is given in KiB: the fewer pages it holds, the more often it spills.
    constexpr qint64 kPageExtra = 512;
    // Pages the write holds while it goes on (the first page, the one it copies), which the
    // cache cannot spill.
    constexpr qint64 kHeldPages = 8;
    const qint64 pageSize = writer.pageSize;
    const qint64 pages = (fileBytes + pageSize - 1) / pageSize;
    const qint64 cachePages = writer.cacheSize > 0
        ? writer.cacheSize
        : -writer.cacheSize * 1024 / (pageSize + kPageExtra);
    // The cache spills once nine tenths of it are pages waiting to be written, and syncs the
    // journal, beginning a new header, only when every page it could spill waits for that sync:
    // at least that many pages journaled since the last header.
    const qint64 journaledBetweenSyncs = qMax<qint64>(1, cachePages * 9 / 10 - kHeldPages);
    const qint64 headers = 1 + (pages + journaledBetweenSyncs - 1) / journaledBetweenSyncs;
    // A header after the first begins on the next sector's boundary.
    return headers * 2 * writer.sectorSize + pages * (pageSize + 8);
}

QString databaseOfCompanionName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    for (const char *suffix : kCompanions) {
        const QLatin1String end(suffix);
        if (name.size() > end.size() && name.endsWith(end, Qt::CaseInsensitive))
            return path.left(path.size() - end.size());
    }
    return QString();
}
