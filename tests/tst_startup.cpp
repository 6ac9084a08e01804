#include "app/shopclaim.h"
#include "shell/startup.h"
#include "support/tilldriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <functional>

// Starts the real program in a fresh working folder and reads what it logs.
class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        QString output;
        int exitCode = -1; // -1: still running after 20 s, then stopped
    };

    static void start(QProcess &process, const QString &folder)
    {
        process.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELARIX_SHUTDOWN_CMD", "true");
        env.insert("VELARIX_CAMERA_CMD", "true");
        env.insert("VELARIX_TEST", "1"); // boxes are answered and written to the output
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VELARIX_BINARY), {});
    }

    // A copy of the program that goes on running beside the test until it is destroyed.
    class Copy
    {
    public:
        explicit Copy(const QString &folder)
        {
            start(m_process, folder);
            m_process.waitForStarted();
        }
        ~Copy() { kill(); }
        bool running() const { return m_process.state() == QProcess::Running; }
        // Whether it has claimed the shop of that database, so that it is past its start.
        bool holds(const QString &db) const
        {
            return running() && ShopClaim::holder(db) == m_process.processId();
        }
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
        int *exitCode = nullptr)
    {
        QProcess process;
        start(process, folder);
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
    static Run runToEnd(const QString &folder)
    {
        Run run;
        run.output = runUntil(
            folder, [](const QString &) { return false; }, &run.exitCode);
        return run;
    }

    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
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
        if (way == "link") {
            second = QDir(dir.path()).filePath("verweis");
            QVERIFY(QFile::link(shop, second));
        } else if (way == "spelling") {
            second = QDir(dir.path()).filePath("laden/../laden/.");
        } else if (way == "hard link") {
            second = QDir(dir.path()).filePath("anderswo");
            QVERIFY(QDir().mkdir(second));
            QVERIFY(::link(qPrintable(db), qPrintable(QDir(second).filePath("db.sqlite"))) == 0);
        }
        verifyRefused(runToEnd(second));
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

    // A killed copy leaves a claim behind that names a process no longer there.
    void killedCopyLeavesTheShopFree()
    {
        QTemporaryDir dir;
        const QString db = QDir(dir.path()).filePath("db.sqlite");
        {
            Copy killed(dir.path());
            QVERIFY(waitFor([&] { return killed.holds(db) && QFileInfo(db).size() > 0; }));
            killed.kill();
        }
        Copy next(dir.path());
        QVERIFY(waitFor([&] { return next.holds(db) || !next.running(); }));
        QVERIFY2(next.running(), qPrintable(next.output()));
        QCOMPARE(boxes(next.output()), QStringList());
        verifyRefused(runToEnd(dir.path())); // and it holds the shop as the first did
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
