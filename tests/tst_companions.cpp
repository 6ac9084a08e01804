#include "support/asclerk.h"
#include "support/craftedcompanions.h"
#include "support/sqlitetool.h"

#include "app/companions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString &file, const QByteArray &content)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// What SQLite reads of a database, with whatever lies beside it: the table's rows summed up,
// and the file's size as it then counts it. Failed where SQLite does not open it.
struct Reading
{
    bool failed = true;
    QString rows;
    qint64 size = 0;
};

Reading sqliteReads(const QString &file)
{
    Reading reading;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(db,
               "SELECT count(*), sum(t = 'HALB'), total(length(t)), (SELECT page_count * "
               "page_size FROM pragma_page_count, pragma_page_size) FROM T",
               -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW) {
        reading.failed = false;
        reading.rows = QString("%1 rows, %2 'HALB', %3 letters")
                           .arg(sqlite3_column_int64(statement, 0))
                           .arg(sqlite3_column_int64(statement, 1))
                           .arg(sqlite3_column_double(statement, 2));
        reading.size = sqlite3_column_int64(statement, 3);
    } else {
        reading.rows = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return reading;
}

// A database and what a program killed in the middle of its work left beside it.
struct Left
{
    QByteArray file;
    QByteArray companion;
};

} // namespace

// Journals and logs beside a database, as programs, disks and other machines leave them, each
// judged by the program's rules and by SQLite reading a copy of the database with it: the
// program takes for played into the file exactly what SQLite plays (or fails on), and tells
// the size SQLite then gives the file.
class TestCompanions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Left m_cutOff; // a write cut off after some of its pages were in the file: a hot journal
    Left m_commits; // three commits, each larger than the last, in a log
    Left m_uncommitted; // a write in WAL mode cut off after its frames spilled into the log

    QString superJournal() const { return m_dir.filePath("anderes.sqlite-mj0A1B2C3D"); }

    // A database of 3000 rows, left by the sqlite3 tool killed after the statements.
    Left killedAfter(const QString &name, const QString &statements, const char *suffix)
    {
        const QString file = m_dir.filePath(name);
        {
            SqliteTool tool(file);
            if (!tool.run("CREATE TABLE T (i INTEGER PRIMARY KEY, t TEXT); WITH RECURSIVE n(i) "
                          "AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) INSERT "
                          "INTO T SELECT i, printf('%.100c', 'a') FROM n;"))
                return {};
        }
        SqliteTool tool(file);
        if (!tool.run(statements))
            return {};
        tool.kill();
        return { bytes(file), bytes(file + suffix) };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString wal = ".output /dev/null\nPRAGMA journal_mode = WAL;\nPRAGMA "
                            "wal_autocheckpoint = 0;\n.output stdout\n";
        m_cutOff = killedAfter(
            "cut.sqlite", "PRAGMA cache_size = 5; BEGIN; UPDATE T SET t = 'HALB';", "-journal");
        QString commits = wal;
        for (int rows : { 100, 300, 900 })
            commits += QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) INSERT INTO T (t) SELECT printf('%.200c', 'b') "
                               "FROM n;\n")
                           .arg(rows);
        m_commits = killedAfter("log.sqlite", commits, "-wal");
        m_uncommitted = killedAfter(
            "spill.sqlite", wal + "PRAGMA cache_size = 5; BEGIN; UPDATE T SET t = 'HALB';", "-wal");
        QVERIFY(m_cutOff.companion.size() > 4096);
        QVERIFY(m_commits.companion.size() > 4096);
        QVERIFY(m_uncommitted.companion.size() > 4096);
    }

    void judgedAsSqliteJudges_data()
    {
        QTest::addColumn<QString>("left"); // "cut off", "commits" or "uncommitted"
        QTest::addColumn<QString>("suffix"); // the companion's
        QTest::addColumn<QString>("craft"); // what becomes of the companion
        QTest::addColumn<bool>("others"); // another user's, the clerk may not read it
        QTest::addColumn<bool>("played"); // SQLite plays it into the file, or fails on it
        QTest::newRow("the journal of a write cut off") << "cut off"
                                                        << "-journal"
                                                        << "" << false << true;
        QTest::newRow("an empty journal") << "cut off"
                                          << "-journal"
                                          << "empty" << false << false;
        QTest::newRow("an empty journal of another user's") << "cut off"
                                                            << "-journal"
                                                            << "empty" << true << false;
        QTest::newRow("a journal of another user's") << "cut off"
                                                     << "-journal"
                                                     << "" << true << true;
        QTest::newRow("a journal whose header is zeroed") << "cut off"
                                                          << "-journal"
                                                          << "zeroed header" << false << false;
        QTest::newRow("a journal whose magic number is wrong") << "cut off"
                                                               << "-journal"
                                                               << "magic" << false << false;
        QTest::newRow("a journal of 5000 bytes of X") << "cut off"
                                                      << "-journal"
                                                      << "X" << false << false;
        QTest::newRow("a journal shorter than a sector") << "cut off"
                                                         << "-journal"
                                                         << "short" << false << false;
        QTest::newRow("a journal with a page size out of range") << "cut off"
                                                                 << "-journal"
                                                                 << "page size" << false << false;
        QTest::newRow("a journal with a sector size out of range")
            << "cut off"
            << "-journal"
            << "sector size" << false << false;
        QTest::newRow("a journal naming a super-journal that is there")
            << "cut off"
            << "-journal"
            << "super there" << false << true;
        QTest::newRow("a journal naming a super-journal that is gone")
            << "cut off"
            << "-journal"
            << "super gone" << false << false;
        QTest::newRow("a journal naming a super-journal that is empty")
            << "cut off"
            << "-journal"
            << "super empty" << false << false;
        QTest::newRow("a journal naming its super-journal by a zero first byte")
            << "cut off"
            << "-journal"
            << "super zero" << false << true;
        QTest::newRow("a journal naming a super-journal that is gone, its checksum failing")
            << "cut off"
            << "-journal"
            << "super gone, checksum failing" << false << true;
        // SQLite sums the name's bytes as signed chars: a letter beyond ASCII in its path.
        QTest::newRow("a journal naming a super-journal in Müller's folder that is there")
            << "cut off"
            << "-journal"
            << "super there, Müller" << false << true;
        QTest::newRow("a journal naming a super-journal in Müller's folder that is gone")
            << "cut off"
            << "-journal"
            << "super gone, Müller" << false << false;
        // SQLite opens no journal or log through a link, nor the database beside one that it
        // finds there: whatever the link leads to, if anything that is not empty.
        QTest::newRow("a link to the journal of a write cut off") << "cut off"
                                                                  << "-journal"
                                                                  << "link:" << false << true;
        QTest::newRow("a link to a journal whose header is zeroed")
            << "cut off"
            << "-journal"
            << "link:zeroed header" << false << true;
        QTest::newRow("a link to an empty journal") << "cut off"
                                                    << "-journal"
                                                    << "link:empty" << false << false;
        QTest::newRow("a link for the journal that leads nowhere")
            << "cut off"
            << "-journal"
            << "link:nowhere" << false << false;
        QTest::newRow("a log of commits") << "commits"
                                          << "-wal"
                                          << "" << false << true;
        QTest::newRow("an empty log") << "commits"
                                      << "-wal"
                                      << "empty" << false << false;
        // Beside a database in rollback mode, as every backup is: one in WAL mode opens its log
        // whatever it holds.
        QTest::newRow("an empty log of another user's") << "cut off"
                                                        << "-wal"
                                                        << "empty" << true << false;
        QTest::newRow("a log of another user's") << "commits"
                                                 << "-wal"
                                                 << "" << true << true;
        QTest::newRow("a log no longer than its header") << "commits"
                                                         << "-wal"
                                                         << "header" << false << false;
        QTest::newRow("a log with big-endian checksums") << "commits"
                                                         << "-wal"
                                                         << "big-endian" << false << true;
        QTest::newRow("a log whose frames' salts do not match") << "commits"
                                                                << "-wal"
                                                                << "salts" << false << false;
        QTest::newRow("a log whose header's checksum fails") << "commits"
                                                             << "-wal"
                                                             << "header checksum" << false << false;
        QTest::newRow("a log of another version") << "commits"
                                                  << "-wal"
                                                  << "version" << false << true;
        QTest::newRow("a log whose last commit is broken") << "commits"
                                                           << "-wal"
                                                           << "last commit broken" << false << true;
        QTest::newRow("a log of a write cut off before its commit") << "uncommitted"
                                                                    << "-wal"
                                                                    << "" << false << false;
        QTest::newRow("a link to a log of commits") << "commits"
                                                    << "-wal"
                                                    << "link:" << false << true;
        QTest::newRow("a link to a log of a write cut off before its commit")
            << "uncommitted"
            << "-wal"
            << "link:" << false << true;
        // Nor a log whose index is a link, wherever it leads.
        QTest::newRow("a log of commits, a link for its index") << "commits"
                                                                << "-wal"
                                                                << "index link" << false << true;
        QTest::newRow("a log of a write cut off before its commit, a link for its index")
            << "uncommitted"
            << "-wal"
            << "index link" << false << true;
    }
    void judgedAsSqliteJudges()
    {
        QFETCH(QString, left);
        QFETCH(QString, suffix);
        QFETCH(QString, craft);
        // The companion a link beside the database, to a file of that craft.
        const bool linked = craft.startsWith("link:");
        if (linked)
            craft = craft.mid(5);
        QFETCH(bool, others);
        QFETCH(bool, played);
        const Left &made = left == "cut off" ? m_cutOff
            : left == "commits"              ? m_commits
                                             : m_uncommitted;
        const bool journal = suffix == "-journal";
        QByteArray companion = made.companion;
        const auto setWord
            = [&companion](int at, quint32 value) { qToBigEndian(value, companion.data() + at); };
        // SQLite sums a super-journal's name as signed chars: a path beyond ASCII tells.
        const QString super = craft.endsWith("Müller")
            ? m_dir.filePath("Müller/anderes.sqlite-mj0A")
            : superJournal();
        if (craft == "empty" || craft == "nowhere")
            companion.truncate(0);
        else if (craft == "zeroed header")
            companion.replace(0, 28, QByteArray(28, '\0'));
        else if (craft == "magic")
            companion[7] = char(companion.at(7) ^ 1);
        else if (craft == "X")
            companion = QByteArray(5000, 'X');
        else if (craft == "short")
            companion.truncate(511);
        else if (craft == "page size")
            setWord(24, 1000);
        else if (craft == "sector size")
            setWord(20, 16);
        else if (craft.startsWith("super")) {
            const QByteArray name = craft == "super zero"
                ? QByteArray(1, '\0') + QFile::encodeName(super)
                : QFile::encodeName(super);
            companion += superJournalRecord(name, !craft.endsWith("checksum failing"));
        } else if (craft == "header")
            companion.truncate(32);
        else if (craft == "big-endian")
            companion = withLogChecksums(companion, true);
        else if (craft == "salts") {
            const int frame = 24 + int(qFromBigEndian<quint32>(companion.constData() + 8));
            for (int at = 32; at + frame <= companion.size(); at += frame)
                companion[at + 8] = char(companion.at(at + 8) ^ 1);
        } else if (craft == "header checksum")
            companion[31] = char(companion.at(31) ^ 1);
        else if (craft == "version") {
            setWord(4, 3007001);
            companion = withLogChecksums(companion, false);
        } else if (craft == "last commit broken")
            companion[companion.size() - 1] = char(companion.at(companion.size() - 1) ^ 1);
        QVERIFY(craft == "empty" || craft == "nowhere" || !companion.isEmpty());

        // The database with the companion in a folder of its own, as the program finds it, and
        // the super-journal the journal may name beside another database.
        int folders = 0;
        const auto laidOut = [&](bool withCompanion) {
            const QString folder
                = m_dir.filePath(QString("%1-%2").arg(QTest::currentDataTag()).arg(++folders));
            const QString file = folder + "/b.sqlite";
            // Where a link beside the database leads.
            const QString target = folder + "/anderswo" + suffix;
            QFile::remove(super);
            const bool written = QDir().mkpath(folder) && QDir().mkpath(QFileInfo(super).path())
                && write(file, made.file)
                && (!withCompanion || linked || write(file + suffix, companion))
                && (!withCompanion || !linked || craft == "nowhere" || write(target, companion))
                && (!withCompanion || !linked || QFile::link(target, file + suffix))
                && (!withCompanion || craft != "index link"
                    || QFile::link(folder + "/anderswo-shm", file + "-shm"))
                && (!others || !withCompanion || makeOthers(file + suffix))
                && (!craft.startsWith("super there")
                    || write(super, "/nirgends/anderes.sqlite-journal" + QByteArray(1, '\0')))
                && (craft != "super empty" || write(super, QByteArray()));
            return written ? file : QString();
        };
        // As root looks, whatever the clerk may see: the test's folder is closed to others.
        const auto isThere = [](const QString &path) {
            struct stat info;
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
        };
        const AsClerk clerk;

        const QString judged = laidOut(true);
        QVERIFY(!judged.isEmpty());
        QVERIFY(!others || craft == "empty" || !QFile(judged + suffix).open(QIODevice::ReadOnly));
        const bool programPlays
            = journal ? isHotJournal(judged + suffix) : hasCommitFrame(judged + suffix);
        const qint64 programSize
            = journal ? sizeAfterPlayback(judged + suffix) : sizeAfterCommits(judged + suffix);

        const QString alone = laidOut(false);
        const Reading withoutIt = sqliteReads(alone);
        QVERIFY2(!withoutIt.failed, qPrintable(withoutIt.rows));
        const QString copy = laidOut(true);
        const Reading withIt = sqliteReads(copy);
        const bool sqlitePlays = withIt.failed || withIt.rows != withoutIt.rows;
        QVERIFY2(sqlitePlays == played, qPrintable(withIt.rows + " / " + withoutIt.rows));

        QCOMPARE(programPlays, sqlitePlays);
        if (played && !withIt.failed)
            QCOMPARE(programSize, withIt.size);
        if (!played || withIt.failed || !journal)
            return;
        // Played back elsewhere without its super-journal's name, the journal gives the file
        // SQLite gives the original, and the super-journal stays.
        const QString forgetting = laidOut(true);
        QVERIFY(forgetSuperJournal(forgetting + suffix));
        QCOMPARE(isThere(super), craft.startsWith("super there"));
        QCOMPARE(sqliteReads(forgetting).rows, withIt.rows);
        QCOMPARE(isThere(super), craft.startsWith("super there"));
    }

    // SQLite's page write of one database into another, as a restore writes the backup into
    // the shop: its journal at its largest (a persisted journal keeps that size) is never more
    // than counted, nor much less. The file is far larger than the cache, which spills again
    // and again, each time with a header more.
    void pageWriteJournalIsCounted_data()
    {
        QTest::addColumn<int>("cacheSize"); // the connection's setting; 0: SQLite's own
        QTest::newRow("SQLite's own cache") << 0;
        QTest::newRow("a cache of 100 pages") << 100;
        QTest::newRow("a cache of 500 KiB") << -500;
    }
    void pageWriteJournalIsCounted()
    {
        QFETCH(int, cacheSize);
        const QString from = m_dir.filePath("seiten-von.sqlite");
        const QString into
            = m_dir.filePath(QString("seiten-in-%1.sqlite").arg(QTest::currentDataTag()));
        const auto filled = [](const QString &file, char letter) {
            SqliteTool tool(file);
            return tool.run(QString("CREATE TABLE T (t TEXT); WITH RECURSIVE n(i) AS (SELECT 1 "
                                    "UNION ALL SELECT i + 1 FROM n WHERE i < 90000) INSERT INTO T "
                                    "SELECT printf('%.400c', '%1') || i FROM n;")
                                .arg(letter));
        };
        QVERIFY(QFile::exists(from) || filled(from, 'b'));
        QVERIFY(filled(into, 'a'));
        const qint64 before = QFileInfo(into).size();

        sqlite3 *source = nullptr;
        sqlite3 *target = nullptr;
        const auto closed = qScopeGuard([&] {
            sqlite3_close(source);
            sqlite3_close(target);
        });
        QCOMPARE(sqlite3_open(QFile::encodeName(from).constData(), &source), SQLITE_OK);
        QCOMPARE(sqlite3_open(QFile::encodeName(into).constData(), &target), SQLITE_OK);
        const auto value = [&target](const char *statement) {
            sqlite3_stmt *query = nullptr;
            qint64 result = 0;
            if (sqlite3_prepare_v2(target, statement, -1, &query, nullptr) == SQLITE_OK
                && sqlite3_step(query) == SQLITE_ROW)
                result = sqlite3_column_int64(query, 0);
            sqlite3_finalize(query);
            return result;
        };
        QCOMPARE(sqlite3_exec(target, "PRAGMA journal_mode = PERSIST", nullptr, nullptr, nullptr),
            SQLITE_OK);
        if (cacheSize != 0)
            QCOMPARE(
                sqlite3_exec(target,
                    QByteArray("PRAGMA cache_size = " + QByteArray::number(cacheSize)).constData(),
                    nullptr, nullptr, nullptr),
                SQLITE_OK);
        PageWriter writer;
        writer.pageSize = value("PRAGMA page_size");
        writer.cacheSize = value("PRAGMA cache_size");
        sqlite3_file *file = nullptr;
        QCOMPARE(sqlite3_file_control(target, "main", SQLITE_FCNTL_FILE_POINTER, &file), SQLITE_OK);
        writer.sectorSize = journalSectorOf(file);

        sqlite3_backup *write = sqlite3_backup_init(target, "main", source, "main");
        QVERIFY(write);
        QCOMPARE(sqlite3_backup_step(write, -1), SQLITE_DONE);
        QCOMPARE(sqlite3_backup_finish(write), SQLITE_OK);

        const qint64 journal = QFileInfo(into + "-journal").size();
        const qint64 counted = journalBytesFor(before, writer);
        QVERIFY2(journal > before, qPrintable(QString::number(journal)));
        QVERIFY2(counted >= journal, qPrintable(QString("%1 < %2").arg(counted).arg(journal)));
        QVERIFY2(counted <= journal + journal / 100,
            qPrintable(QString("%1 > %2").arg(counted).arg(journal)));
    }
};

QTEST_GUILESS_MAIN(TestCompanions)
#include "tst_companions.moc"
