/*
 * Builds bytes for test files from big-endian words: a super-journal record around a name, and a
 * copy of a write-ahead log whose header and frame checksums are summed anew as one running pair,
 * in the byte order its rewritten magic word selects.
 */
#include "support/craftedcompanions.h"

#include <QtEndian>

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray word(4, '\0');
    qToBigEndian(value, word.data());
    return word;
}

} // namespace

QByteArray superJournalRecord(const QByteArray &name, bool checksumHolds)
{
    // For the name "ab" the sum is 97 + 98 = 195, or 196 when the checksum is meant to fail.
    quint32 sum = checksumHolds ? 0 : 1;
    for (const char c : name)
        sum += quint32(int(c));
    // The record begins where a page's number would, with the number of the page SQLite never
    // journals, which ends its playback.
    return bigEndian(0x40000000 / 4096 + 1) + name + bigEndian(quint32(name.size()))
        + bigEndian(sum) + QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
}

QByteArray withLogChecksums(const QByteArray &log, bool bigEndianWords)
{
    QByteArray out = log;
    if (out.size() < 32)
        return out;
    // The magic word's low bit picks the word order that every later sum reads with.
    qToBigEndian<quint32>(0x377f0682u | (bigEndianWords ? 1u : 0u), out.data());
    quint32 first = 0;
    quint32 second = 0;
    // Each 8-byte pair folds into the running sums as first += word0 + second, then second +=
    // word1 + first.
    const auto add = [&](int at, int size) {
        for (int i = at; i + 8 <= at + size; i += 8) {
            const char *p = out.constData() + i;
            first += (bigEndianWords ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p))
                + second;
            p += 4;
            second += (bigEndianWords ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p))
                + first;
        }
    };
    const auto store = [&](int at) {
        qToBigEndian(first, out.data() + at);
        qToBigEndian(second, out.data() + at + 4);
    };
    add(0, 24);
    store(24);
    const int pageSize = int(qFromBigEndian<quint32>(out.constData() + 8));
    // Frames go on from the header's sums; a zero page size, or a frame cut short by the log's
    // end, ends the loop.
    for (int at = 32; pageSize > 0 && at + 24 + pageSize <= out.size(); at += 24 + pageSize) {
        add(at, 8);
        add(at + 24, pageSize);
        store(at + 16);
    }
    return out;
}
