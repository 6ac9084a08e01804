#include "app/shopclaim.h"
#include "shell/startup.h"
#include "support/tilldriver.h"
#include "support/windowdriver.h"

#include "app/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// How a copy starts beyond its folder.
struct Setup
{
    QMap<QString, QString> env; // added to its environment
    uid_t user = 0; // another user's copy (the test runs as root), 0 for the test's own
    // A second mount of a folder, in a mount namespace of the copy's own; the copy starts in it.
    QString mountFrom;
};

} // namespace

// Starts the real program in a fresh working folder and reads what it logs.
class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        QString output;
        int exitCode = -1; // -1: still running after 20 s, then stopped
    };

    static void start(QProcess &process, const QString &folder, const Setup &setup = {})
    {
        process.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELARIX_SHUTDOWN_CMD", "true");
        env.insert("VELARIX_CAMERA_CMD", "true");
        env.insert("VELARIX_TEST", "1"); // boxes are answered and written to the output
        for (auto it = setup.env.cbegin(); it != setup.env.cend(); ++it)
            env.insert(it.key(), it.value());
        if (setup.user != 0)
            env.insert("HOME", folder);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const uid_t user = setup.user;
        const QByteArray from = QFile::encodeName(setup.mountFrom);
        const QByteArray at = QFile::encodeName(folder);
        process.setChildProcessModifier([user, from, at] {
            if (!from.isEmpty()
                && (::unshare(CLONE_NEWNS) != 0
                    || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || ::mount(from.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0
                    || ::chdir(at.constData()) != 0))
                ::_exit(120);
            if (user != 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
                ::_exit(121);
        });
        process.start(QStringLiteral(VELARIX_BINARY), {});
    }

    // A copy of the program that goes on running beside the test until it is destroyed.
    class Copy
    {
    public:
        explicit Copy(const QString &folder, const Setup &setup = {})
        {
            start(m_process, folder, setup);
            m_process.waitForStarted();
        }
        ~Copy() { kill(); }
        bool running() const { return m_process.state() == QProcess::Running; }
        // Whether it has claimed the shop of that database, so that it is past its start.
        bool holds(const QString &db) const { return running() && ShopClaim::claimed(db); }
        // Ends it as a crash would: SIGKILL, no clean-up.
        void kill()
        {
            m_process.kill();
            m_process.waitForFinished();
        }
        QString output()
        {
            m_output += QString::fromLocal8Bit(m_process.readAll());
            return m_output;
        }

    private:
        QProcess m_process;
        QString m_output;
    };

    // Until the condition holds, as long as 20 s.
    static bool waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 20000)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    static QStringList boxes(const QString &output)
    {
        return output.split('\n').filter(QRegularExpression("^Dialog: "));
    }

    // The second copy on a shop: one box, a non-zero exit code, and nothing written.
    static void verifyRefused(const Run &run)
    {
        QVERIFY2(run.exitCode > 0, qPrintable(run.output));
        const QStringList shown = boxes(run.output);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith("Dialog: Critical|Velarix|Das Programm läuft bereits mit "
                                        "dieser Datenbank"),
            qPrintable(shown.at(0)));
    }

    // Runs the program until done() holds for its output so far (or it ends), then stops it.
    static QString runUntil(const QString &folder, const std::function<bool(const QString &)> &done,
        int *exitCode = nullptr, const Setup &setup = {})
    {
        QProcess process;
        start(process, folder, setup);
        QString output;
        QElapsedTimer timer;
        timer.start();
        while (
            !done(output) && process.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            process.waitForReadyRead(200);
            output += QString::fromLocal8Bit(process.readAll());
        }
        const bool ended = process.state() == QProcess::NotRunning;
        process.kill();
        process.waitForFinished();
        output += QString::fromLocal8Bit(process.readAll());
        if (exitCode)
            *exitCode
                = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return output;
    }

    // Runs the program to its own end.
    static Run runToEnd(const QString &folder, const Setup &setup = {})
    {
        Run run;
        run.output = runUntil(
            folder, [](const QString &) { return false; }, &run.exitCode, setup);
        return run;
    }

    // A folder every user may work in, for copies started as other users.
    static bool openToEveryone(const QString &folder)
    {
        return ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
    }

    // Whether a child of this process may mount a folder a second time, in its own namespace.
    static bool secondMountPossible()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(::unshare(CLONE_NEWNS) == 0
                        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                    ? 0
                    : 1);
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
    }

    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    // Whether the file holds every index of the schema upgrade, read as another program reads
    // it. A copy's start commits them all at once, in its last write before its window shows;
    // after that it writes nothing until it is used.
    static bool upgraded(const QString &db)
    {
        QStringList present;
        {
            ScopedConnection reader(QStringLiteral("upgraded"), db, true);
            QSqlQuery query(reader.db());
            if (!query.exec("SELECT name FROM sqlite_master WHERE type = 'index'"))
                return false;
            while (query.next())
                present << query.value(0).toString();
        }
        for (const QString &index : indexNames()) {
            if (!present.contains(index, Qt::CaseInsensitive))
                return false;
        }
        return true;
    }

private slots:
    void missingTranslationWarnsTwiceInOrderAndStillStarts()
    {
        QTemporaryDir dir;
        const QString db = QDir(dir.path()).filePath("db.sqlite");
        const QString output = runUntil(dir.path(), [&](const QString &out) {
            return out.contains("failed-cant load qm file") && QFile::exists(db);
        });
        const int first = output.indexOf("failed-no qt qm file");
        const int second = output.indexOf("failed-cant load qm file");
        QVERIFY2(first >= 0 && second > first, qPrintable(output));
        QVERIFY2(QFile::exists(db), "the program went on and created its database");
    }

    void translationPresentGivesNoWarning()
    {
        const QString qm = "/usr/share/qt6/translations/qt_de.qm";
        if (!QFile::exists(qm))
            QSKIP("Qt's German translation is not installed");
        QTemporaryDir dir;
        QFile::copy(qm, QDir(dir.path()).filePath("qt_de.qm"));
        // qt_de.qm is a catalogue that pulls in these two from the same folder.
        for (const char *name : { "qtbase_de.qm", "qtmultimedia_de.qm" })
            QFile::copy(QStringLiteral("/usr/share/qt6/translations/") + name,
                QDir(dir.path()).filePath(name));
        const QString db = QDir(dir.path()).filePath("db.sqlite");
        const QString output
            = runUntil(dir.path(), [&](const QString &) { return QFile::exists(db); });
        QVERIFY2(!output.contains("failed-"), qPrintable(output));
    }

    // Every statement would fail with a box of its own: one box instead, and no program.
    void unusableDatabaseStopsWithOneBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << "text"
                                   << "file is not a database";
        QTest::newRow("folder") << "folder"
                                << "unable to open database file";
        QTest::newRow("link into a missing folder") << "link"
                                                    << "unable to open database file";
    }
    void unusableDatabaseStopsWithOneBox()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString db = QDir(dir.path()).filePath("db.sqlite");
        const QByteArray text = "Einkaufsliste\nMilch, Brot\n";
        if (kind == "text") {
            QFile file(db);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(db));
        } else {
            QVERIFY(QFile::link(QDir(dir.path()).filePath("fehlt/db.sqlite"), db));
        }
        const QStringList before = entries(dir.path());

        const Run run = runToEnd(dir.path());
        QVERIFY2(run.exitCode > 0, qPrintable(run.output));
        const QStringList boxes = run.output.split('\n').filter(QRegularExpression("^Dialog: "));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).startsWith("Dialog: Critical|Fehler|Die Datenbank " + db
                     + " kann nicht geöffnet werden:"),
            qPrintable(boxes.at(0)));
        QVERIFY2(run.output.contains(reason), qPrintable(run.output));

        QCOMPARE(entries(dir.path()), before);
        if (kind == "text") {
            QFile file(db);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), text);
        } else if (kind == "folder") {
            QCOMPARE(entries(db), QStringList());
        } else {
            QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("fehlt")));
        }
    }

    // One copy per shop, judged by the file, whatever path leads to it.
    void secondCopyOnTheSameShopRefuses_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("same folder") << "same";
        QTest::newRow("linked folder") << "link";
        QTest::newRow("other spelling") << "spelling";
        QTest::newRow("hard link elsewhere") << "hard link";
        QTest::newRow("second mount") << "mount";
        QTest::newRow("file replaced by another program") << "replaced";
    }
    void secondCopyOnTheSameShopRefuses()
    {
        QFETCH(QString, way);
        QTemporaryDir dir;
        const QString shop = QDir(dir.path()).filePath("laden");
        QVERIFY(QDir().mkdir(shop));
        const QString db = QDir(shop).filePath("db.sqlite");
        Copy first(shop);
        QVERIFY(waitFor([&] { return first.holds(db) && QFileInfo(db).size() > 0; }));

        QString second = shop;
        Setup setup;
        if (way == "link") {
            second = QDir(dir.path()).filePath("verweis");
            QVERIFY(QFile::link(shop, second));
        } else if (way == "spelling") {
            second = QDir(dir.path()).filePath("laden/../laden/.");
        } else if (way == "hard link") {
            second = QDir(dir.path()).filePath("anderswo");
            QVERIFY(QDir().mkdir(second));
            QVERIFY(::link(qPrintable(db), qPrintable(QDir(second).filePath("db.sqlite"))) == 0);
        } else if (way == "mount") {
            if (!secondMountPossible())
                QSKIP("no second mount here");
            second = QDir(dir.path()).filePath("einhaengung");
            QVERIFY(QDir().mkdir(second));
            setup.mountFrom = shop;
        } else if (way == "replaced") {
            // As a file manager puts a backup in its place: a new file renamed over it.
            const QString copy = QDir(shop).filePath("kopie.sqlite");
            QVERIFY(QFile::copy(db, copy));
            QVERIFY(::rename(qPrintable(copy), qPrintable(db)) == 0);
            QVERIFY(!ShopClaim::claimed(db));
        }
        verifyRefused(runToEnd(second, setup));
        QVERIFY(first.running());
        QCOMPARE(boxes(first.output()), QStringList());
    }

    // The running copy books on while a second start is refused beside it; once it has let
    // go, the shop opens again.
    void runningCopyGoesOnBooking()
    {
        Till till;
        QCOMPARE(ShopClaim::claim(till.dir.path("db.sqlite")), ShopClaim::Outcome::Claimed);
        verifyRefused(runToEnd(till.dir.path()));

        const int sales = TestWorkdir::rowCount("Verkauf");
        QVERIFY(till.enter());
        till.select(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        QVERIFY(till.confirm());
        QCOMPARE(TestWorkdir::rowCount("Verkauf"), sales + 1);

        ShopClaim::release();
        Copy next(till.dir.path());
        QVERIFY(waitFor([&] { return next.holds(till.dir.path("db.sqlite")) || !next.running(); }));
        QVERIFY2(next.running(), qPrintable(next.output()));
        QCOMPARE(boxes(next.output()), QStringList());
    }

    // The backup page closes the connection, and another program may put a file under the
    // shop's name meanwhile: one that another copy holds (here moved in from that copy's
    // folder) is refused when the shop is opened again (the return to the menu, the close, the
    // backup page's own work), with the box of a second start. Nothing is written, and the
    // window closes.
    void reopenRefusesAFileAnotherCopyHolds_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("asked"); // before the refusal
        QTest::newRow("Esc") << "Esc" << QStringList();
        QTest::newRow("the window closed") << "close" << QStringList();
        QTest::newRow("the reset's backup")
            << "reset"
            << QStringList({ "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um "
                             "fortzufahren:",
                   "SaveFile|Daten sichern|" });
        QTest::newRow("the restore")
            << "restore"
            << QStringList({ "SaveFile|Daten sichern|",
                   "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um "
                   "fortzufahren:",
                   "OpenFile|Daten wiederherstellen|" });
    }
    void reopenRefusesAFileAnotherCopyHolds()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, asked);
        // A failed row would leave the shop claimed and quitting off for the rows after it.
        const bool quit = QApplication::quitOnLastWindowClosed();
        const auto restore = qScopeGuard([quit] {
            ShopClaim::release();
            QApplication::setQuitOnLastWindowClosed(quit);
        });
        QApplication::setQuitOnLastWindowClosed(false);
        Shell s;
        QVERIFY(s.start());
        const QString live = s.dir.path("db.sqlite");
        QCOMPARE(ShopClaim::claim(live), ShopClaim::Outcome::Claimed);
        const QString backup = s.dir.path("alt.sqlite");
        TestWorkdir::exec("VACUUM INTO '" + backup + "'"); // made while the file is ours
        QTemporaryDir elsewhere;
        const QString theirs = QDir(elsewhere.path()).filePath("db.sqlite");
        Copy other(elsewhere.path());
        // Its bytes are taken once it has written all it writes at its start.
        QVERIFY(waitFor([&] { return other.holds(theirs) && upgraded(theirs); }));

        s.key("6");
        QCOMPARE(s.page(), QString("swBackup"));
        QVERIFY(!WindowDriver::dbOpen());
        QVERIFY(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(live).constData())
            == 0);
        QFile file(live);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QStringList files = entries(s.dir.path());
        Dialogs::takeRecords();
        if (way == "close") {
            s.window->close();
        } else if (way == "reset") {
            Dialogs::setNextAnswer(QString()); // the empty master password
            Dialogs::setNextAnswer(s.dir.path("sicherung.sqlite"));
            QTest::mouseClick(s.field("swBackup", "pushButton"), Qt::LeftButton);
        } else if (way == "restore") {
            Dialogs::setNextAnswer(s.dir.path("sicherung.sqlite"));
            Dialogs::setNextAnswer(QString());
            Dialogs::setNextAnswer(backup);
            QTest::mouseClick(s.field("swBackup", "pushButtonWiederherstellen"), Qt::LeftButton);
        } else {
            s.key("Esc");
        }

        QCOMPARE(dialogLog(),
            asked << "Critical|Velarix|Das Programm läuft bereits mit dieser Datenbank:\n" + live
                    + "\n\nBitte das schon geöffnete Fenster verwenden.");
        QVERIFY(!WindowDriver::dbOpen());
        QVERIFY(s.window->shopRefused());
        QVERIFY(!s.window->isVisible());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(entries(s.dir.path()), files); // no safety copy, no working copy
        QVERIFY(other.running());
        QCOMPARE(boxes(other.output()), QStringList());
    }

    void copyOnAnotherShopStarts()
    {
        QTemporaryDir dir;
        Copy first(dir.path());
        QVERIFY(waitFor([&] { return first.holds(QDir(dir.path()).filePath("db.sqlite")); }));
        QTemporaryDir other;
        const QString db = QDir(other.path()).filePath("db.sqlite");
        Copy second(other.path());
        QVERIFY(waitFor([&] { return second.holds(db) && QFileInfo(db).size() > 0; }));
        QVERIFY(first.running());
        QCOMPARE(boxes(second.output()), QStringList());
    }

    // A copy killed (or ended by a logout) leaves nothing behind that keeps the next start out,
    // whoever the next one is: also a user who may not remove what the killed one left.
    void killedCopyLeavesTheShopFree_data()
    {
        QTest::addColumn<uint>("killed"); // users: 0 for the test's own
        QTest::addColumn<uint>("next");
        QTest::newRow("same user") << 0u << 0u;
        QTest::newRow("another user's, then the test's") << 65534u << 0u;
        QTest::newRow("another user's, then a third's") << 65534u << 65533u;
    }
    void killedCopyLeavesTheShopFree()
    {
        QFETCH(uint, killed);
        QFETCH(uint, next);
        if ((killed != 0 || next != 0) && ::geteuid() != 0)
            QSKIP("only root starts copies as other users");
        QTemporaryDir dir(QStringLiteral("/tmp/tst_startup-XXXXXX"));
        QVERIFY(openToEveryone(dir.path()));
        const QString db = QDir(dir.path()).filePath("db.sqlite");
        Setup first;
        first.user = killed;
        {
            Copy copy(dir.path(), first);
            QVERIFY(waitFor([&] { return copy.holds(db) && QFileInfo(db).size() > 0; }));
            copy.kill();
        }
        // The shop's users share its files: also the journal of a write the kill cut off,
        // which the next start plays back.
        QVERIFY(openToEveryone(db));
        if (QFile::exists(db + "-journal"))
            QVERIFY(openToEveryone(db + "-journal"));
        Setup second;
        second.user = next;
        Copy copy(dir.path(), second);
        QVERIFY(waitFor([&] { return copy.holds(db) || !copy.running(); }));
        QVERIFY2(copy.running(), qPrintable(copy.output()));
        QCOMPARE(boxes(copy.output()), QStringList());
        verifyRefused(runToEnd(dir.path())); // and it holds the shop as the first did
    }

    // The claim does not live in a temporary folder: another one, a missing one or one emptied
    // while the first copy runs lets no second copy in.
    void claimOutlivesTheTemporaryFolder_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("another temporary folder") << "another";
        QTest::newRow("a missing temporary folder") << "missing";
        QTest::newRow("the first copy's temporary folder emptied") << "emptied";
    }
    void claimOutlivesTheTemporaryFolder()
    {
        QFETCH(QString, way);
        QTemporaryDir dir;
        const QString shop = QDir(dir.path()).filePath("laden");
        const QString temporary = QDir(dir.path()).filePath("tmp");
        QVERIFY(QDir().mkdir(shop) && QDir().mkdir(temporary));
        const QString db = QDir(shop).filePath("db.sqlite");
        Setup setup;
        setup.env["TMPDIR"] = temporary;
        Copy first(shop, setup);
        QVERIFY(waitFor([&] { return first.holds(db) && QFileInfo(db).size() > 0; }));

        if (way == "another") {
            setup.env["TMPDIR"] = QDir(dir.path()).filePath("laden");
        } else if (way == "missing") {
            setup.env["TMPDIR"] = QDir(dir.path()).filePath("fehlt");
        } else {
            for (const QString &entry : entries(temporary))
                QVERIFY(QFileInfo(QDir(temporary).filePath(entry)).isDir()
                        ? QDir(QDir(temporary).filePath(entry)).removeRecursively()
                        : QFile::remove(QDir(temporary).filePath(entry)));
        }
        verifyRefused(runToEnd(shop, setup));
        QVERIFY(first.running());
        QCOMPARE(boxes(first.output()), QStringList());
    }

    // Lock files of an earlier version of the program, empty as a crash at the wrong moment
    // leaves them, keep no start out.
    void leftoverLockFilesRefuseNothing()
    {
        QTemporaryDir dir;
        const QString shop = QDir(dir.path()).filePath("laden");
        const QString temporary = QDir(dir.path()).filePath("tmp");
        QVERIFY(QDir().mkdir(shop) && QDir().mkdir(temporary));
        const QString db = QDir(shop).filePath("db.sqlite");
        QFile created(db);
        QVERIFY(created.open(QIODevice::WriteOnly)); // an empty file is a new database
        created.close();
        struct stat folder, file;
        QVERIFY(::stat(QFile::encodeName(shop).constData(), &folder) == 0);
        QVERIFY(::stat(QFile::encodeName(db).constData(), &file) == 0);
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash("db.sqlite", QCryptographicHash::Sha1).toHex().left(12));
        const QStringList leftovers {
            QStringLiteral("velarix-folder-%1-%2-%3.lock")
                .arg(folder.st_dev)
                .arg(folder.st_ino)
                .arg(name),
            QStringLiteral("velarix-file-%1-%2.lock").arg(file.st_dev).arg(file.st_ino),
            QStringLiteral("db.sqlite.lock"),
        };
        for (const QString &leftover : leftovers) {
            for (const QString &folder : { temporary, shop }) {
                QFile empty(QDir(folder).filePath(leftover));
                if (!QFileInfo::exists(empty.fileName()))
                    QVERIFY(empty.open(QIODevice::WriteOnly));
            }
        }
        Setup setup;
        setup.env["TMPDIR"] = temporary;
        Copy copy(shop, setup);
        QVERIFY(waitFor([&] { return copy.holds(db) || !copy.running(); }));
        QVERIFY2(copy.running(), qPrintable(copy.output()));
        QCOMPARE(boxes(copy.output()), QStringList());
    }

    // A file the copy may read but not write takes no claim: the clerk is told why, and the
    // shop is not opened unguarded beside another copy that may write it.
    void noClaimPossibleOpensNothing()
    {
        QTemporaryDir dir(QStringLiteral("/tmp/tst_startup-XXXXXX"));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString db = QDir(dir.path()).filePath("db.sqlite");
        {
            ScopedConnection made(QStringLiteral("made"), db);
            QSqlQuery query(made.db());
            QVERIFY(query.exec("CREATE TABLE Kunde (ID INTEGER PRIMARY KEY, Name TEXT)"));
            QVERIFY(query.exec("INSERT INTO Kunde (Name) VALUES ('Muster')"));
        }
        // Root writes any file: another user runs the copy then.
        Setup setup;
        if (::geteuid() == 0)
            setup.user = 65534;
        QVERIFY(::chmod(QFile::encodeName(db).constData(), setup.user != 0 ? 0644 : 0444) == 0);
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QStringList files = entries(dir.path());

        const Run run = runToEnd(dir.path(), setup);
        QVERIFY2(run.exitCode > 0, qPrintable(run.output));
        const QStringList shown = boxes(run.output);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith("Dialog: Critical|Fehler|Die Datenbank " + db
                     + " kann nicht für dieses Programm gesperrt werden:"),
            qPrintable(shown.at(0)));
        QVERIFY2(run.output.contains(" gesperrt werden:\nDas Programm darf die Datei nicht "
                                     "beschreiben.\n"),
            qPrintable(run.output));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(entries(dir.path()), files);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
