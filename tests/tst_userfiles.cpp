// Files the clerk chooses are read only for what they are: the till's journal and the backup to
// restore only as regular files, so that a pipe or a device never holds the window, and a
// restored backup leaves nothing beside the live file.

#include "support/pagehelpers.h"
#include "support/shopfixture.h"
#include "support/sqlitetool.h"
#include "support/tilldriver.h"
#include "support/windowdriver.h"

#include "app/database.h"
#include "app/textcodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::System);
    files.sort();
    return files;
}

// A pipe at path with no writer. A program that opens it to read would wait for ever: after a
// second a writer comes after all, hands it content and goes, so that such a program fails
// the test instead of hanging it.
class PipeWithoutWriter
{
public:
    PipeWithoutWriter(const QString &path, const QByteArray &content)
        : m_path(QFile::encodeName(path))
        , m_content(content)
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] { rescue(); });
    }
    ~PipeWithoutWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    bool made() const { return m_made; }

private:
    void rescue()
    {
        // A reader that went away must not end the test with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const auto start = std::chrono::steady_clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
                continue;
            // Opens only while a reader has it open.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            (void)!::write(fd, m_content.constData(), size_t(m_content.size()));
            ::close(fd);
        }
    }

    QByteArray m_path;
    QByteArray m_content;
    bool m_made = false;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

void clickOn(Shell &s, const char *button)
{
    QTest::mouseClick(s.field("swBackup", button), Qt::LeftButton);
}

// A restore as the staff run it: the backup before it saved to before (and its box confirmed),
// the master password typed, the file chosen.
void restore(Shell &s, const QString &before, const QString &source)
{
    s.key("6");
    Dialogs::takeRecords();
    Dialogs::setNextAnswer(before);
    Dialogs::setNextAnswer(QStringLiteral("Chef"));
    Dialogs::setNextAnswer(source);
    clickOn(s, "pushButtonWiederherstellen");
}

// The backup page's backup of the shop as it is now, at path.
void backUp(Shell &s, const QString &path)
{
    s.key("6");
    Dialogs::setNextAnswer(path);
    clickOn(s, "pushButtonSichern");
}

} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // A pipe chosen as the journal is refused with the box of an unreadable file, at once;
    // nothing is booked, not even the valid line a late writer would bring.
    void journalFromAPipe()
    {
        Till t;
        QVERIFY(t.enter());
        const int sales = t.shop.sales().size();
        const QString path = t.dir.path("journal.csv");
        const PipeWithoutWriter pipe(path,
            toCp1252(kJournalHeader + "\r\n" + journalLine("03.04.24", "09:00", "1", "102/3", "")
                + "\r\n"));
        QVERIFY(pipe.made());

        Dialogs::takeRecords();
        Dialogs::setNextAnswer(path);
        pages::click(pages::child<QToolButton>(t.page, "toolButtonImport"));
        QCOMPARE(dialogLog(),
            QStringList({ "OpenFile|Import Datei wählen|",
                "Critical|Fehler|Die Datei " + QDir::toNativeSeparators(path)
                    + " ist keine gewöhnliche Datei." }));
        QCOMPARE(TestWorkdir::rowCount("Verkauf"), sales);
    }

    // The live file chosen as the journal is refused without being opened: closing a
    // descriptor of it would take the program's own locks on it along, and another program
    // could then write under a read of the program's.
    void journalThatIsTheLiveFile()
    {
        Till t;
        QVERIFY(t.enter());
        const QString live = t.dir.path("db.sqlite");
        ScopedConnection reader(QStringLiteral("leser"));
        QSqlQuery read(reader.db());
        QVERIFY(read.exec("BEGIN") && read.exec("SELECT COUNT(*) FROM Kunde") && read.next());
        read.finish(); // the read transaction stays, and its lock with it

        Dialogs::takeRecords();
        Dialogs::setNextAnswer(live);
        pages::click(pages::child<QToolButton>(t.page, "toolButtonImport"));
        QCOMPARE(dialogLog(),
            QStringList({ "OpenFile|Import Datei wählen|",
                "Critical|Fehler|Die Datei " + QDir::toNativeSeparators(live)
                    + " gehört zur Datenbank des Programms." }));
        SqliteTool other(live);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
        QVERIFY(!other.run("UPDATE Kunde SET Name = 'Fremd';"));
        QVERIFY(read.exec("ROLLBACK"));
    }

    // Neither a pipe nor a device is a backup: the restore refuses it at once with the box of
    // a file it cannot copy, before its own backup; the live file stays exactly as it was.
    void restoreFromNoRegularFile_data()
    {
        QTest::addColumn<QString>("source"); // "pipe": a pipe in the working folder
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a device") << "/dev/zero";
    }
    void restoreFromNoRegularFile()
    {
        QFETCH(QString, source);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        backUp(s, s.dir.path("alt.sqlite"));
        if (source == "pipe")
            source = s.dir.path("pipe.sqlite");
        const PipeWithoutWriter pipe(s.dir.path("pipe.sqlite"), bytes(s.dir.path("alt.sqlite")));
        QVERIFY(pipe.made());
        // A copy of /dev/zero would stop here rather than fill the disk.
        const FileSizeLimit limit(64 << 20);
        const QStringList files = filesIn(s.dir.path());
        const QByteArray liveBytes = bytes(s.dir.path("db.sqlite"));

        restore(s, s.dir.path("vorher.sqlite"), source);
        QCOMPARE(dialogLog().value(3),
            "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Datei "
                + QDir::toNativeSeparators(source) + " konnte nicht gelesen werden:\nDie Datei "
                + QDir::toNativeSeparators(source) + " ist keine gewöhnliche Datei.");
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(s.dir.path("db.sqlite")), liveBytes);
        QCOMPARE(filesIn(s.dir.path()), files);
    }

    // A backup another tool switched to WAL mode is restored whole, and no working file of
    // its copy (nor the copy's log or index) stays beside the live file.
    void restoredWalBackupLeavesNothingBehind()
    {
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        const QString backup = s.dir.path("usb/alt.sqlite");
        QVERIFY(QDir(s.dir.path()).mkdir("usb"));
        backUp(s, backup);
        {
            ScopedConnection tool(QStringLiteral("tool"), backup);
            QSqlQuery query(tool.db());
            QVERIFY(query.exec("PRAGMA journal_mode = WAL") && query.next());
            QCOMPARE(query.value(0).toString(), QString("wal"));
            QVERIFY(query.exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Wal', 'Werner')"));
        }
        QCOMPARE(bytes(backup).mid(18, 2), QByteArray("\x02\x02"));
        TestWorkdir::exec("DELETE FROM Kunde WHERE Name = 'Muster'");
        const QStringList files = QStringList(filesIn(s.dir.path())) << "vorher.sqlite";

        restore(s, s.dir.path("vorher.sqlite"), backup);
        QCOMPARE(dialogLog().size(), 4);
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("SELECT group_concat(Name) FROM (SELECT Name FROM Kunde "
                                     "ORDER BY ID)"),
            QVariant("Muster,Beispiel,Wal"));
        QStringList expected = files;
        expected.sort();
        QCOMPARE(filesIn(s.dir.path()), expected);
    }
};

QTEST_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
