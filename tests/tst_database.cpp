#include "app/database.h"
#include "app/sql.h"
#include "support/sqlitetool.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <optional>

#include <sqlite3.h>

class TestDatabase : public QObject
{
    Q_OBJECT

    static QStringList columns(const QString &table)
    {
        QStringList names;
        QSqlQuery query;
        query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (query.next())
            names << query.value(1).toString();
        return names;
    }

    static QStringList indexes()
    {
        QStringList names;
        QSqlQuery query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                       "AND name LIKE 'idx_%' ORDER BY name"));
        while (query.next())
            names << query.value(0).toString();
        return names;
    }

private slots:
    void scriptsSplitIntoTheirParts()
    {
        QCOMPARE(resetScriptDaten.split(';', Qt::KeepEmptyParts).size(), 11);
        QCOMPARE(resetScriptDaten.split(';', Qt::KeepEmptyParts).last(), QString());
        QCOMPARE(resetScriptSystem.split(';', Qt::KeepEmptyParts).size(), 31);
        QCOMPARE(resetScriptSystem.split(';', Qt::KeepEmptyParts).last(), QStringLiteral(" "));
    }

    void freshFolderGetsFullSchema()
    {
        TestWorkdir dir;
        QStringList tables;
        QSqlQuery query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
            "ORDER BY name"));
        while (query.next())
            tables << query.value(0).toString();
        QCOMPARE(tables,
            QStringList({ "Artikel", "Kunde", "Systemdaten", "Verkauf", "Verkaufspreis", "Vertrag",
                "Zurueckgegeben" }));
        QCOMPARE(columns("Artikel"),
            QStringList({ "ID", "Vertrag", "Bezeichnung", "EinkaufsPreis", "VerkaufsPreis",
                "EinkaufsMenge", "EAN", "ISBN", "Images", "Kategorie", "Beschreibung" }));
        QCOMPARE(columns("Vertrag"),
            QStringList({ "ID", "Kunde", "DateTime", "Standgebuehr", "Laufzeit", "Vertragsende" }));
        QCOMPARE(columns("Verkauf"),
            QStringList({ "DateTime", "EinkaufsPreis", "VerkaufsPreis", "VerkaufsMenge", "Artikel",
                "Auszahldatum" }));

        QCOMPARE(indexes(),
            QStringList({ "idx_Artikel_Vertrag", "idx_Kunde_Name", "idx_Kunde_Name_NoCase",
                "idx_Verkauf_Artikel_Menge", "idx_Verkauf_Ausgezahlt", "idx_Verkauf_Summen",
                "idx_Verkauf_Unbezahlt", "idx_Vertrag_DateTime", "idx_Vertrag_Kunde",
                "idx_Vertrag_Laufzeit", "idx_Vertrag_Vertragsende",
                "idx_Zurueckgegeben_Bestand" }));
    }

    void defaultSettingsAndPriceRules()
    {
        TestWorkdir dir;
        QStringList settings;
        QSqlQuery query(QStringLiteral("SELECT Name, Wert FROM Systemdaten ORDER BY ID"));
        while (query.next())
            settings << query.value(0).toString() + "=" + query.value(1).toString();
        QCOMPARE(settings,
            QStringList({ "Stadt=Musterhausen", "Laufzeit=90", "Passwort=", "MasterPasswort=",
                "MaxStandgebuehr=10", "Standgebuehr=5", "BackupDate=", "AnzahlVerkauf=7",
                "Beschreibung=Musterstraße 158 : 12345 Musterhausen",
                "PfadBackup=e:", "Montag=09 - 13 u. 14 - 17 Uhr", "Dienstag=09 - 13 u. 14 - 17 Uhr",
                "Mittwoch=09 - 13 Uhr", "Donnerstag=09 - 13 u. 14 - 17 Uhr",
                "Freitag=09 - 13 u. 14 - 17 Uhr", "Samstag=10 - 12 Uhr" }));

        QStringList rules;
        query.exec(QStringLiteral("SELECT Einkaufspreis, Operator, Wert FROM Verkaufspreis "
                                  "ORDER BY ID"));
        while (query.next())
            rules << QStringLiteral("%1%2%3").arg(
                query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        QCOMPARE(rules,
            QStringList({ "0*2.5", "1*2.2", "5*2.1", "20*2", "30*1.8", "50*1.6", "80*1.4", "100+70",
                "150+80", "200+100" }));
    }

    void upgradeAddsMissingArticleColumns()
    {
        TestWorkdir dir(false);
        TestWorkdir::exec("CREATE TABLE Artikel (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Vertrag INTEGER, Bezeichnung TEXT, EinkaufsPreis REAL, "
                          "VerkaufsPreis REAL, EinkaufsMenge INTEGER)");
        TestWorkdir::exec("INSERT INTO Artikel (Vertrag, Bezeichnung) VALUES (1, 'Stuhl')");
        upgradeSchema();
        QCOMPARE(columns("Artikel").size(), 11);
        QSqlQuery query(QStringLiteral("SELECT EAN, ISBN, Images, Kategorie, Beschreibung "
                                       "FROM Artikel"));
        QVERIFY(query.next());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(query.value(i).toString(), QString());
        QCOMPARE(query.value(3).toInt(), 0);
    }

    void upgradeOfResetTablesAddsOnlyDescription()
    {
        TestWorkdir dir(false);
        runDbScript(resetScriptDaten);
        QCOMPARE(columns("Artikel").size(), 10);
        QVERIFY(!columns("Artikel").contains("Beschreibung"));
        upgradeSchema();
        QCOMPARE(columns("Artikel").size(), 11);
        QCOMPARE(columns("Artikel").last(), QStringLiteral("Beschreibung"));
        upgradeSchema(); // a second run changes nothing
        QCOMPARE(columns("Artikel").size(), 11);
    }

    // A database of the earlier version, with all its indexes, comes out with the present ones
    // alone: the replaced ones would otherwise be written on every sale for nothing.
    void upgradeReplacesEarlierIndexes()
    {
        TestWorkdir dir;
        for (const QString &name : indexes())
            TestWorkdir::exec("DROP INDEX " + name);
        static const char *const earlier[] = {
            "idx_Artikel_Vertrag ON Artikel(Vertrag)",
            "idx_Verkauf_Artikel ON Verkauf(Artikel)",
            "idx_Zurueckgegeben_Artikel ON Zurueckgegeben(Artikel)",
            "idx_Vertrag_Kunde ON Vertrag(Kunde)",
            "idx_Kunde_Name ON Kunde(Name, Vorname)",
            "idx_Kunde_Name_NoCase ON Kunde(Name COLLATE NOCASE, Vorname COLLATE NOCASE)",
            "idx_Vertrag_Laufzeit ON Vertrag(Laufzeit)",
            "idx_Verkauf_Artikel_Menge ON Verkauf(Artikel, VerkaufsMenge)",
            "idx_Verkauf_Abrechnung ON Verkauf(Artikel, Auszahldatum, EinkaufsPreis, "
            "VerkaufsMenge)",
            "idx_Vertrag_DateTime ON Vertrag(DateTime)",
            "idx_Vertrag_Vertragsende ON Vertrag(Vertragsende)",
            "idx_Verkauf_Auszahldatum ON Verkauf(Auszahldatum, EinkaufsPreis, VerkaufsMenge)",
            "idx_Verkauf_Bestand ON Verkauf(Artikel, DateTime, VerkaufsMenge)",
            "idx_Verkauf_Unbezahlt ON Verkauf(Artikel, DateTime, EinkaufsPreis, VerkaufsMenge, "
            "Auszahldatum) WHERE Auszahldatum IS NULL AND EinkaufsPreis <> 0",
            "idx_Zurueckgegeben_Bestand ON Zurueckgegeben(Artikel, DateTime, Anzahl)",
        };
        for (const char *index : earlier)
            TestWorkdir::exec(QStringLiteral("CREATE INDEX ") + QLatin1String(index));
        upgradeSchema();
        const QStringList present = indexes();
        QCOMPARE(present, indexNames());
        for (const char *gone : { "idx_Verkauf_Abrechnung", "idx_Verkauf_Auszahldatum",
                 "idx_Verkauf_Bestand", "idx_Verkauf_Artikel", "idx_Zurueckgegeben_Artikel" })
            QVERIFY2(!present.contains(QLatin1String(gone)), gone);
        for (const char *made : { "idx_Verkauf_Summen", "idx_Verkauf_Ausgezahlt" })
            QVERIFY2(present.contains(QLatin1String(made)), made);
        upgradeSchema(); // a second run changes nothing
        QCOMPARE(indexes(), present);
    }

    // An older shop on a disk with room for a few pages: its columns would fit, its indexes do
    // not. The upgrade writes none of it, gives the disk's error and stays due; with room
    // again it is done whole.
    void upgradeIsAllOrNothing()
    {
        TestWorkdir dir;
        TestWorkdir::makeOlderShop(20000);
        const QStringList older = columns("Artikel");
        QCOMPARE(older.size(), 6);
        QCOMPARE(indexes(), QStringList());
        QSqlError error;
        {
            const FileSizeLimit full(QFileInfo(dir.path("db.sqlite")).size() + 4 * 4096);
            QVERIFY(upgradeSchema(&error));
        }
        QVERIFY(upgradeDue());
        // A write beyond the file-size limit is SQLite's I/O error, a full disk its SQLITE_FULL.
        QVERIFY2(sqliteCode(error) == SQLITE_IOERR || sqliteCode(error) == SQLITE_FULL,
            qPrintable(error.text()));
        QCOMPARE(columns("Artikel"), older);
        QCOMPARE(indexes(), QStringList());

        QVERIFY(upgradeSchema(&error));
        QVERIFY(!upgradeDue());
        QCOMPARE(columns("Artikel").size(), 11);
        QCOMPARE(indexes(), indexNames());
    }

    void resetOfDataTablesKeepsSettingsAndRestartsNumbering()
    {
        TestWorkdir dir;
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde) VALUES (1)");
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde) VALUES (1)");
        runDbScript(resetScriptDaten);
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Vertrag").toInt(), 0);
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten").toInt(), 16);
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde) VALUES (1)");
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(ID) FROM Vertrag").toInt(), 1);
    }

    // A file from elsewhere, or cut off during its first start: the missing tables come,
    // the tables there are kept as they are, rows and columns included.
    void missingTablesAreAddedWithoutTouchingTheOthers()
    {
        TestWorkdir dir(false);
        TestWorkdir::exec("CREATE TABLE Kunde (ID INTEGER PRIMARY KEY, Name TEXT)");
        TestWorkdir::exec("INSERT INTO Kunde (Name) VALUES ('Meier')");
        TestWorkdir::exec("CREATE TABLE systemdaten (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Name TEXT, Wert TEXT)");
        TestWorkdir::exec("INSERT INTO systemdaten (Name, Wert) VALUES ('Laufzeit', '30')");
        QVERIFY(ensureSchema());
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND name <> 'sqlite_sequence'")
                     .toInt(),
            7);
        QCOMPARE(columns("Kunde"), QStringList({ "ID", "Name" }));
        QCOMPARE(TestWorkdir::scalar("SELECT group_concat(Name) FROM Kunde").toString(),
            QStringLiteral("Meier"));
        QCOMPARE(TestWorkdir::scalar("SELECT group_concat(Name || '=' || Wert) FROM Systemdaten")
                     .toString(),
            QStringLiteral("Laufzeit=30"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Verkaufspreis").toInt(), 10);
        QVERIFY(columns("Artikel").contains("Beschreibung"));
        QVERIFY(ensureSchema()); // complete now: nothing more to do
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Verkaufspreis").toInt(), 10);
    }

    // A full disk during the first start leaves no half schema: the next start makes it all.
    void firstStartCreatesAllTablesOrNone()
    {
        TestWorkdir dir(false);
        TestWorkdir::exec("PRAGMA max_page_count = 4"); // full after the first two tables
        QVERIFY(!ensureSchema());
        const QStringList log = dialogLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.at(0).startsWith("Warning|SQL-Fehler|database or disk is full"),
            qPrintable(log.at(0)));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM sqlite_master").toInt(), 0);

        TestWorkdir::exec("PRAGMA max_page_count = 1000000");
        QVERIFY(ensureSchema());
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten").toInt(), 16);
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Verkaufspreis").toInt(), 10);
    }

    void deletedContractNumbersAreNotGivenAgain()
    {
        TestWorkdir dir;
        for (int i = 1; i <= 57; ++i)
            TestWorkdir::exec("INSERT INTO Vertrag (Kunde) VALUES (1)");
        TestWorkdir::exec("DELETE FROM Vertrag WHERE ID = 57");
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(ID) FROM Vertrag").toInt(), 56);
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde) VALUES (1)");
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(ID) FROM Vertrag").toInt(), 58);
    }

    void duplicateSaleKeyIsRefused()
    {
        TestWorkdir dir;
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, Artikel) VALUES "
                          "('2026-01-01 10:00:00.000', 1)");
        QSqlQuery query;
        QVERIFY(!query.exec("INSERT INTO Verkauf (DateTime, Artikel) VALUES "
                            "('2026-01-01 10:00:00.000', 2)"));
    }

    // A short wait gives the connection back the wait it had, so that one inside a caller's
    // neither shortens nor lengthens the caller's.
    void lockWaitGivesBackTheConnectionsWait()
    {
        TestWorkdir dir;
        QVERIFY(QSqlQuery().exec("PRAGMA busy_timeout = 1234"));
        {
            const LockWait wait(QSqlDatabase::database(), 200);
            const LockWait inner(QSqlDatabase::database(), 100); // part of the outer one
            ScopedConnection other(QStringLiteral("other"));
            QVERIFY(QSqlQuery(other.db()).exec("PRAGMA busy_timeout = 321"));
            {
                const LockWait otherWait(other.db(), 100);
            }
            QSqlQuery timeout(other.db());
            QVERIFY(timeout.exec("PRAGMA busy_timeout") && timeout.next());
            QCOMPARE(timeout.value(0).toInt(), 321);
        }
        QCOMPARE(TestWorkdir::scalar("PRAGMA busy_timeout"), QVariant(1234));
    }

    // A box asked for inside a transaction waits for its end: a box left open must never keep
    // other programs out of the database.
    void boxInsideTransactionWaitsForItsEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("rollback") << "rollback";
        QTest::newRow("destruction") << "destruction";
        QTest::newRow("commit") << "commit";
        QTest::newRow("begun by hand") << "by hand";
    }
    void boxInsideTransactionWaitsForItsEnd()
    {
        QFETCH(QString, end);
        TestWorkdir dir;
        QList<Dialogs::Record> shown;
        Dialogs::setRecordHook([&](const Dialogs::Record &record) { shown << record; });
        {
            Transaction transaction(nullptr);
            QSqlQuery query;
            if (end == "by hand")
                QVERIFY(query.exec("BEGIN"));
            else
                QVERIFY(transaction.begin());
            QVERIFY(!execOrWarn(query, "INSERT INTO Fehlt (ID) VALUES (1)", nullptr));
            Dialogs::information(nullptr, "Hinweis", "danach");
            QVERIFY(shown.isEmpty());
            if (end == "rollback")
                transaction.rollback();
            else if (end == "commit")
                QVERIFY(transaction.commit());
            else if (end == "by hand")
                QVERIFY(query.exec("COMMIT"));
        }
        if (end == "by hand")
            QVERIFY(QTest::qWaitFor([&] { return shown.size() == 2; }));
        Dialogs::setRecordHook({});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).title, QString("SQL-Fehler"));
        QVERIFY2(shown.at(0).text.contains("no such table: Fehlt"), qPrintable(shown.at(0).text));
        QCOMPARE(shown.at(1).text, QString("danach"));
        for (const Dialogs::Record &record : Dialogs::takeRecords())
            QVERIFY(!record.transactionOpen);
    }

    // Boxes held until a transaction's end come one after the other; while the first is open
    // the program waits for the clerk and does not turn its event loop over idly.
    void heldBoxesWaitWithoutBusyLoop()
    {
        TestWorkdir dir;
        Dialogs::setTestMode(false);
        QStringList shown;
        double cpuSeconds = -1;
        bool boxUp = false;
        QTimer::singleShot(0, [&] {
            boxUp = QTest::qWaitFor([] { return QApplication::activeModalWidget(); });
            const auto cpu = [] {
                timespec t {};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
                return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
            };
            const double before = cpu();
            QTest::qWait(1000);
            cpuSeconds = cpu() - before;
        });
        // Every box the clerk sees is closed once the measurement is done.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || cpuSeconds < 0)
                return;
            shown << box->text();
            box->accept();
        });
        closer.start(20);
        {
            Transaction transaction(nullptr);
            QVERIFY(transaction.begin());
            for (const char *text : { "erste", "zweite", "dritte" })
                Dialogs::information(nullptr, "Hinweis", QString::fromLatin1(text));
            // Its end shows them, while the flush queued for them waits in the event loop.
            QVERIFY(transaction.commit());
        }
        QVERIFY(QTest::qWaitFor([&] { return shown.size() == 3; }, 20000));
        Dialogs::setTestMode(true);
        QVERIFY(boxUp); // the measurement ran with the first box open
        QCOMPARE(shown, QStringList({ "erste", "zweite", "dritte" }));
        // An idle wait costs a few milliseconds; a loop that re-queues itself takes the second.
        QVERIFY2(cpuSeconds < 0.3, qPrintable(QString::number(cpuSeconds)));
    }

    // A question needs its answer at once: asked inside a transaction it is a fault, told.
    void questionInsideTransactionIsReported()
    {
        TestWorkdir dir;
        Transaction transaction(nullptr);
        QVERIFY(transaction.begin());
        QTest::ignoreMessage(QtWarningMsg, "Dialog bei offener Transaktion: Question|Frage");
        Dialogs::question(nullptr, "Frage", "Wirklich?");
        transaction.rollback();
        const QList<Dialogs::Record> records = Dialogs::takeRecords();
        QCOMPARE(records.size(), 1);
        QVERIFY(records.at(0).transactionOpen);
    }

    // A test's Esc on a box (answerEscape) answers it as the clerk's Esc answers Qt's own box
    // with those buttons: Cancel, else the only button, else the one that rejects, else the one
    // that says no; where two could be meant, Esc does nothing.
    void escapeAnswersAsOnQtsOwnBox_data()
    {
        QTest::addColumn<int>("buttons");
        using B = QMessageBox;
        QTest::newRow("Ok") << int(B::Ok);
        QTest::newRow("Yes, No, Cancel") << int(B::Yes | B::No | B::Cancel);
        QTest::newRow("Save, Discard, Abort") << int(B::Save | B::Discard | B::Abort);
        QTest::newRow("Close, Abort, No") << int(B::Close | B::Abort | B::No);
        QTest::newRow("Yes, No") << int(B::Yes | B::No);
        QTest::newRow("Yes, No, No to all") << int(B::Yes | B::No | B::NoToAll);
    }
    void escapeAnswersAsOnQtsOwnBox()
    {
        QFETCH(int, buttons);
        const auto asked = QMessageBox::StandardButtons(buttons);
        QMessageBox box(QMessageBox::Question, "Frage", "Wirklich?", asked);
        box.show();
        QTest::keyClick(&box, Qt::Key_Escape);
        const int onQtsBox = box.isVisible() ? int(QMessageBox::NoButton) : box.result();

        TestWorkdir dir;
        Dialogs::answerEscape();
        QCOMPARE(int(Dialogs::question(nullptr, "Frage", "Wirklich?", asked)), onQtsBox);
    }

    // A read stepped and neither at its end nor finished holds the file's shared lock: a box
    // shown meanwhile, on whichever connection the read runs, is reported. Judged when the box
    // shows: one held until the transaction's end counts only if the read still steps then.
    void boxUnderSteppingStatementIsReported_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("after"); // what becomes of the read before the box
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("reported");
        for (const char *connection : { "default", "own" }) {
            const QString c = QString::fromLatin1(connection);
            QTest::addRow("%s, stepping", connection) << c << QString() << false << true;
            QTest::addRow("%s, finished", connection) << c << QString("finish") << false << false;
            QTest::addRow("%s, read to its end", connection)
                << c << QString("end") << false << false;
        }
        QTest::newRow("held, stepping when shown")
            << QString("default") << QString() << true << true;
        QTest::newRow("held, finished before shown")
            << QString("default") << QString("finish") << true << false;
    }
    void boxUnderSteppingStatementIsReported()
    {
        QFETCH(QString, connection);
        QFETCH(QString, after);
        QFETCH(bool, held);
        QFETCH(bool, reported);
        TestWorkdir dir;
        TestWorkdir::exec("INSERT INTO Kunde (Name) VALUES ('Erster'), ('Zweiter')");
        std::optional<ScopedConnection> own;
        if (connection == "own")
            own.emplace(QStringLiteral("eigene"), dir.path("db.sqlite"));
        QSqlQuery read(own ? own->db() : QSqlDatabase::database());
        Transaction transaction(nullptr);
        if (held)
            QVERIFY(transaction.begin());
        QVERIFY(read.exec("SELECT Name FROM Kunde ORDER BY ID"));
        QVERIFY(read.next());
        if (held) // asked for now, shown at the transaction's end
            Dialogs::information(nullptr, "Hinweis", "Gelesen");
        if (after == "finish")
            read.finish();
        while (after == "end" && read.next()) { }
        if (reported)
            QTest::ignoreMessage(QtWarningMsg,
                "Dialog bei laufender Abfrage: Information|Hinweis (SELECT Name FROM Kunde "
                "ORDER BY ID)");
        if (held)
            QVERIFY(transaction.commit());
        else
            Dialogs::information(nullptr, "Hinweis", "Gelesen");
        const QList<Dialogs::Record> records = Dialogs::takeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).statementStepping, reported);
        QVERIFY(!records.at(0).transactionOpen);
    }

    // Another program reads while the commit wants to write: by the time its box is up, the
    // program has let go of the database, and the other program can write.
    void refusedCommitLetsGoBeforeItsBox()
    {
        TestWorkdir dir;
        QVERIFY(QSqlQuery().exec("PRAGMA busy_timeout = 100"));
        SqliteTool other(dir.path("db.sqlite"));
        QVERIFY(other.run("BEGIN; SELECT ID FROM Kunde WHERE ID < 0;"));
        bool otherWrote = false;
        Dialogs::setRecordHook([&](const Dialogs::Record &) {
            otherWrote = other.run("COMMIT; INSERT INTO Kunde (Name) VALUES ('Anderes');");
        });
        Transaction transaction(nullptr);
        QVERIFY(transaction.begin());
        QVERIFY(QSqlQuery().exec("INSERT INTO Kunde (Name) VALUES ('Unseres')"));
        QVERIFY(!transaction.commit());
        Dialogs::setRecordHook({});
        const QList<Dialogs::Record> records = Dialogs::takeRecords();
        QCOMPARE(records.size(), 1);
        QVERIFY2(records.at(0).text.startsWith(kLockedText), qPrintable(records.at(0).text));
        QVERIFY(!records.at(0).transactionOpen);
        QVERIFY(otherWrote);
        QCOMPARE(TestWorkdir::scalar("SELECT group_concat(Name) FROM Kunde"), QVariant("Anderes"));
    }

    // A restore by another program renames its file over ours: our next write is refused, and
    // the box says what happened and what to do.
    void writeIntoReplacedDatabaseSaysSo()
    {
        TestWorkdir dir;
        QVERIFY(TestWorkdir::rowCount("Kunde") == 0); // the connection has read the file
        QVERIFY(QFile::copy(dir.path("db.sqlite"), dir.path("neu.sqlite")));
        QVERIFY(std::rename(qPrintable(dir.path("neu.sqlite")), qPrintable(dir.path("db.sqlite")))
            == 0);
        QSqlQuery query;
        QVERIFY(!execOrWarn(query, "INSERT INTO Kunde (Name) VALUES ('Neu')", nullptr));
        const QStringList boxes = dialogLog();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).startsWith("Warning|SQL-Fehler|Die Datenbank wurde inzwischen "
                                        "ersetzt. Bitte das Programm neu starten.\n\n"),
            qPrintable(boxes.at(0)));
        QVERIFY2(boxes.at(0).contains("readonly"), qPrintable(boxes.at(0)));
    }
};

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
