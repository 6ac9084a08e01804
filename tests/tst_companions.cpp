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
    }
    void judgedAsSqliteJudges()
    {
        QFETCH(QString, left);
        QFETCH(QString, suffix);
        QFETCH(QString, craft);
        QFETCH(bool, others);
        QFETCH(bool, played);
        const Left &made = left == "cut off" ? m_cutOff
            : left == "commits"              ? m_commits
                                             : m_uncommitted;
        const bool journal = suffix == "-journal";
        QByteArray companion = made.companion;
        const auto setWord
            = [&companion](int at, quint32 value) { qToBigEndian(value, companion.data() + at); };
        if (craft == "empty")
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
                ? QByteArray(1, '\0') + QFile::encodeName(superJournal())
                : QFile::encodeName(superJournal());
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
        QVERIFY(craft == "empty" || !companion.isEmpty());

        // The database with the companion in a folder of its own, as the program finds it, and
        // the super-journal the journal may name beside another database.
        int folders = 0;
        const auto laidOut = [&](bool withCompanion) {
            const QString folder
                = m_dir.filePath(QString("%1-%2").arg(QTest::currentDataTag()).arg(++folders));
            const QString file = folder + "/b.sqlite";
            QFile::remove(superJournal());
            const bool written = QDir().mkpath(folder) && write(file, made.file)
                && (!withCompanion || write(file + suffix, companion))
                && (!others || !withCompanion || makeOthers(file + suffix))
                && (craft != "super there"
                    || write(
                        superJournal(), "/nirgends/anderes.sqlite-journal" + QByteArray(1, '\0')))
                && (craft != "super empty" || write(superJournal(), QByteArray()));
            return written ? file : QString();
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
        const bool superThere = QFile::exists(superJournal());
        QCOMPARE(sqliteReads(forgetting).rows, withIt.rows);
        QCOMPARE(QFile::exists(superJournal()), superThere);
    }
};

QTEST_GUILESS_MAIN(TestCompanions)
#include "tst_companions.moc"
