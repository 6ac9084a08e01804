/*
 * Tests the page that lists contracts whose term has run out. The tests cover which contracts it
 * shows and with what open amount, printing that list, ending ticked contracts on the shop's
 * behalf, and the page's form. Most tests build an Expired value, which sets up a work directory,
 * the shop rows, a lock probe on db.sqlite, the page and three more running contracts. They then
 * enter the page, click its buttons, and read the outcome from the database, the printed texts and
 * the dialog log. Because the dates are counted back from today, the expected rows hold whatever
 * day the tests run on.
 */
#include "payout/abgelaufene.h"
#include "support/formcheck.h"
#include "support/lockprobe.h"
#include "support/pagehelpers.h"
#include "support/printhelpers.h"
#include "support/shopfixture.h"
#include "support/sqlitetool.h"
#include "support/testsupport.h"
#include "support/windowdriver.h"

#include "app/menulabel.h"

#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QMap>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <time.h>

using namespace pages;

namespace {

// Formats a moment daysAgo days before today at the given local time, in the same shape kTimestamp
// checks. For example, stamp(100, QTime(10, 0)) gives today minus 100 days, followed by "
// 10:00:00.000".
QString stamp(int daysAgo, const QTime &time)
{
    return QDateTime(QDate::currentDate().addDays(-daysAgo), time)
        .toString("yyyy-MM-dd hh:mm:ss.zzz");
}

// Beside the shop fixture (102 runs for 80 more days, 101 has ended, 103 is a cash purchase),
// three expired contracts that still run:
//   104  Muster (1), Vertragsende NULL, 100 days old, 90 days
//          1 Wanderschuhe 4 pieces at 5.00: 1 given back, 2 sold and paid, 1 sold unpaid
//          2 Rucksack     1 piece at 2.50, sold unpaid
//          3 Regenschirm  1 piece at 1.00, sold with the payout date "-1"
//   105  Beispiel (2), Vertragsende "", 200 days old, 60 days, no articles
//   106  customer 99, who is not stored, Vertragsende "-1", 95 days old, 90 days
//          1 Bilderrahmen 1 piece at 3.00, untouched
struct Expired
{
    // Each value is the contract's age minus its term: 104 is 100 - 90 = 10, 105 is 200 - 60 =
    // 140, and 106 is 95 - 90 = 5. These are the day counts the row strings below pass to ende().
    static constexpr int kEnde104 = 10, kEnde105 = 140, kEnde106 = 5; // days ago

    // All members, including paidSale, paidOn and openSales, are built before this body runs, so
    // the timestamps exist when the Verkauf insert formats them. The page is built before any row
    // is inserted, so the tests call enter() to see these rows.
    Expired()
    {
        // The "no printer" and "unknown printer" rows of ending() start from this printer and take
        // it away again.
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        // Vertragsende is NULL, '' and '-1' here, and all three count as still running. Customer
        // 99 has no stored record, which is why row106 has an empty name and telephone number.
        TestWorkdir::exec(
            QString("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, "
                    "Laufzeit, Vertragsende) VALUES (104, 1, '%1', 5, 90, NULL), "
                    "(105, 2, '%2', 5, 60, ''), (106, 99, '%3', 5, 90, '-1')")
                .arg(stamp(100, QTime(10, 0)), stamp(200, QTime(11, 0)), stamp(95, QTime(12, 0))));
        // The first price is the customer's share per piece, which the open amount and the forfeit
        // work on.
        TestWorkdir::exec(
            "INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
            "VerkaufsPreis, EinkaufsMenge) VALUES (20, 104, 'Wanderschuhe', 5, 12, "
            "4), (21, 104, 'Rucksack', 2.5, 6, 1), (22, 104, 'Regenschirm', 1, 3, 1), "
            "(23, 106, 'Bilderrahmen', 3, 8, 1)");
        // The sale times double as keys: endingForfeitsTheOpenShare finds each sale by its
        // DateTime, so each one lies on its own day. The open amount of 104 adds up the NULL
        // sales: 5.00 + 2.50 = 7.50. The paid sale and the Regenschirm sale marked "-1" are left
        // out.
        TestWorkdir::exec(
            QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                    "VerkaufsMenge, Artikel, Auszahldatum) VALUES "
                    "('%1', 5, 12, 2, 20, '%5'), ('%2', 5, 12, 1, 20, NULL), "
                    "('%3', 2.5, 6, 1, 21, NULL), ('%4', 1, 3, 1, 22, '-1')")
                .arg(paidSale, openSales.at(0), openSales.at(1), openSales.at(2), paidOn));
        // One of the four Wanderschuhe is given back, which is the "1 given back" in the table
        // above.
        TestWorkdir::exec(QString("INSERT INTO Zurueckgegeben (DateTime, Anzahl, Artikel) "
                                  "VALUES ('%1', 1, 20)")
                              .arg(stamp(11, QTime(9, 0))));
    }

    TestWorkdir dir;
    ShopFixture shop;
    // The ending tests ask this probe for boxesUnderLock() and expect an empty list.
    LockProbe probe { dir.path("db.sqlite") };
    Abgelaufene page;
    // This sale is paid out ten days after it was made. The forfeit has to leave both its share of
    // 5.00 and this payout date untouched.
    const QString paidSale = stamp(40, QTime(10, 0));
    const QString paidOn = stamp(30, QTime(16, 0));
    // The unpaid sales of 104: NULL, NULL and "-1".
    const QStringList openSales
        = { stamp(20, QTime(10, 0)), stamp(15, QTime(10, 0)), stamp(12, QTime(10, 0)) };

    // The widget is looked up by object name on every call, so a reread of the page that refills
    // the table is still seen.
    QTableWidget *table() { return pages::table(page, "tableWidget"); }

    // Each row is one string with its cells joined by '|'. The check box shows as "[ ]" when clear
    // and "[x]" when ticked.
    QStringList rows() { return tableRows(table()); }

    // A click on the check box of the contract's row.
    void tick(qint64 vertragNr)
    {
        // Only a cell whose whole text is the number matches, so a telephone number that contains
        // the digits does not. Column 6 is the column headed "Vertrag selbst beenden". When a
        // QVERIFY fails here, it leaves only this helper, and the failure is still recorded.
        const auto found = table()->findItems(QString::number(vertragNr), Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        QVERIFY(clickCheckBox(table(), found.first()->row(), 6));
    }
};

// This is the "Abgelaufen seit" text: the date as dd.MM.yyyy, then QTime's default hh:mm:ss. For
// example, ende(10, QTime(10, 0)) ends in " 10:00:00".
QString ende(int daysAgo, const QTime &time)
{
    return QDate::currentDate().addDays(-daysAgo).toString("dd.MM.yyyy ") + time.toString();
}

const QString row104 = "104|Muster, Max|1|0171 1234567|" + ende(10, QTime(10, 0)) + "|7.50 €|[ ]";
const QString row105
    = "105|Beispiel, Erika|2|030 987654|" + ende(140, QTime(11, 0)) + "|0.00 €|[ ]";
// A customer with no record gives an empty last name and first name around ", ", and an empty
// telephone number.
const QString row106 = "106|, |99||" + ende(5, QTime(12, 0)) + "|0.00 €|[ ]";

// The whole shop as text, to tell that nothing was written.
QString snapshot()
{
    // These are the columns that ending a contract writes: the end of the contract, the article
    // shares, and the sale shares with their payout dates.
    QStringList lines;
    for (const char *statement : { "SELECT ID, Vertragsende FROM Vertrag ORDER BY ID",
             "SELECT ID, EinkaufsPreis FROM Artikel ORDER BY ID",
             "SELECT DateTime, EinkaufsPreis, Auszahldatum FROM Verkauf ORDER BY DateTime" }) {
        // The query runs at once on the default connection, which is the database the page uses.
        QSqlQuery query(statement);
        while (query.next())
            lines << QStringList { query.value(0).toString(), query.value(1).toString(),
                query.value(2).toString() }
                         .join('|');
    }
    return lines.join('\n');
}

QString vertragsende(int vertrag)
{
    // A NULL end comes back as an empty string, and so does '', so only "-1" and real timestamps
    // tell the states apart.
    return TestWorkdir::scalar(
        QString("SELECT Vertragsende FROM Vertrag WHERE ID = %1").arg(vertrag))
        .toString();
}

// Writes take the current moment, so the tests check only the shape of the value.
const QRegularExpression kTimestamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$");

// A text with no title adds an empty string, so the result has one entry for each printed text.
// Comparing it therefore also checks how many documents were printed.
QStringList titles(const QStringList &printed)
{
    QStringList found;
    for (const QString &text : printed)
        found << QRegularExpression("Beenden - Kommissionsvertrag Nr: \\d+").match(text).captured();
    return found;
}

} // namespace

class TestExpired : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once before any page is built, so every test formats with the same locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // A shop's clock, which skips an hour in spring.
        qputenv("TZ", "Europe/Berlin");
        // tzset() makes the C library read the new TZ now. In that zone, 2:00 jumps to 3:00 on the
        // last Sunday of March, which datesInTheSkippedHour depends on.
        tzset();
    }
    // Only the "unknown printer" row sets this variable. Clearing it after each test gives the
    // later tests their printers back.
    void cleanup() { qunsetenv("VELARIX_PRINTERS"); }

    // --- the list -----------------------------------------------------------------------

    void listing()
    {
        Expired e;
        QVERIFY(enter(e.page));
        // 102 has not expired, 101 has ended, 103 is a cash purchase.
        QCOMPARE(e.rows(), QStringList({ row104, row105, row106 }));

        // Read-only: a double click opens no editor.
        QTableWidget *t = e.table();
        // A double click on the name cell. The QLineEdit search below looks for the editor a
        // double click would open.
        QTest::mouseDClick(
            t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(0, 1)).center());
        QVERIFY(!t->findChild<QLineEdit *>());
        QCOMPARE(t->item(0, 1)->text(), QString("Muster, Max"));
        // The log is empty, so listing and the double click showed no message box.
        QCOMPARE(dialogLog(), QStringList());
    }

    void printList()
    {
        Expired e;
        QVERIFY(enter(e.page));
        click(button(e.page, "pushButtonPrint"));
        // Every print is kept in the work directory, so the list gives exactly one text here.
        QStringList printed = printedTexts(e.dir);
        QCOMPARE(printed.size(), 1);
        const QString &list = printed.first();
        for (const QString &piece :
            { QString("104 Muster, Max 1 0171 1234567 ")
                    + QDate::currentDate().addDays(-10).toString("dd.MM.yyyy") + " 10:00:00 7.50 €",
                QString("105 Beispiel, Erika 2 030 987654"), QString("106 , 99") })
            VERIFY_CONTAINS(list, piece);
        VERIFY_LACKS(list, "102 Muster");

        // Nothing expired: an empty list is printed all the same.
        TestWorkdir::exec("UPDATE Vertrag SET Vertragsende = '2020-01-01 10:00:00.000'");
        QVERIFY(enter(e.page));
        QCOMPARE(e.table()->rowCount(), 0);
        click(button(e.page, "pushButtonPrint"));
        printed = printedTexts(e.dir);
        // The earlier list is still kept, so the new one is the second text.
        QCOMPARE(printed.size(), 2);
        VERIFY_CONTAINS(printed.last(), "Abgelaufene Verträge");
        VERIFY_LACKS(printed.last(), "Muster, Max");
        QCOMPARE(dialogLog(), QStringList());
    }

    // A term that ends in the hour skipped in spring, and a contract made in it: the paper
    // shows the times the page shows.
    void datesInTheSkippedHour()
    {
        Expired e;
        // Neither row sets Vertragsende, so both are running. 107 runs 60 days: 3 days to the end
        // of January, 28 in February and 29 in March, which ends at 02:30 in the skipped hour. 108
        // is made inside that hour and runs for one day.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (107, 1, '2026-01-28 02:30:00.000', 5, 60), "
                          "(108, 2, '2026-03-29 02:30:00.000', 5, 1)");
        QVERIFY(enter(e.page));
        const QStringList rows = e.rows();
        QVERIFY2(rows.contains("107|Muster, Max|1|0171 1234567|29.03.2026 02:30:00|0.00 €|[ ]"),
            qPrintable(rows.join('\n')));

        click(button(e.page, "pushButtonPrint"));
        QStringList printed = printedTexts(e.dir);
        QCOMPARE(printed.size(), 1);
        VERIFY_CONTAINS(printed.first(), "107 Muster, Max 1 0171 1234567 29.03.2026 02:30:00");
        VERIFY_CONTAINS(printed.first(), "108 Beispiel, Erika 2 030 987654 30.03.2026 02:30:00");

        // Tick and end 108, whose contract date lies in the skipped hour.
        e.tick(108);
        click(button(e.page, "pushButton_beenden"));
        QCOMPARE(dialogLog(), QStringList());
        printed = printedTexts(e.dir);
        // mid(1) skips the list printed above, leaving only the end documents.
        QCOMPARE(titles(printed.mid(1)), QStringList({ "Beenden - Kommissionsvertrag Nr: 108" }));
        VERIFY_CONTAINS(printed.last(), "Vertragsdatum: 29.03.2026");
    }

    // --- ending by the shop -------------------------------------------------------------

    void endingForfeitsTheOpenShare()
    {
        Expired e;
        QVERIFY(enter(e.page));
        e.tick(104);
        click(button(e.page, "pushButton_beenden"));
        QCOMPARE(dialogLog(), QStringList());

        // The end is written in the stamp format, which means the contract is no longer running.
        QVERIFY(kTimestamp.match(vertragsende(104)).hasMatch());
        // The shares of all three articles of 104 drop to 0, the Regenschirm's included.
        QCOMPARE(TestWorkdir::scalar("SELECT TOTAL(EinkaufsPreis) FROM Artikel WHERE Vertrag = 104")
                     .toDouble(),
            0.0);
        // The unpaid sales (NULL and "-1") are paid out now with a share of 0.
        for (const QString &key : e.openSales) {
            QSqlQuery sale(QString("SELECT EinkaufsPreis, Auszahldatum FROM Verkauf "
                                   "WHERE DateTime = '%1'")
                               .arg(key));
            QVERIFY(sale.next());
            QCOMPARE(sale.value(0).toDouble(), 0.0);
            QVERIFY2(kTimestamp.match(sale.value(1).toString()).hasMatch(),
                qPrintable(sale.value(1).toString()));
        }
        QSqlQuery paid(
            QString("SELECT EinkaufsPreis, Auszahldatum FROM Verkauf WHERE DateTime = '%1'")
                .arg(e.paidSale));
        QVERIFY(paid.next());
        QCOMPARE(paid.value(0).toDouble(), 5.0);
        QCOMPARE(paid.value(1).toString(), e.paidOn);
        // Other contracts keep theirs.
        QCOMPARE(
            TestWorkdir::scalar("SELECT EinkaufsPreis FROM Artikel WHERE ID = 23").toDouble(), 3.0);
        QCOMPARE(vertragsende(106), QString("-1"));

        // One end document, with the purchase prices as they were.
        const QStringList printed = printedTexts(e.dir);
        // Only the ticked contract produces an end document.
        QCOMPARE(titles(printed), QStringList({ "Beenden - Kommissionsvertrag Nr: 104" }));
        for (const char *piece :
            { "Muster, Max hat seinen Vertrag nicht abgeholt", "1 Wanderschuhe 5.00 €",
                "2 Rucksack 2.50 €", "3 Regenschirm 1.00 €", "Offener Betrag: 7.50 €" })
            VERIFY_CONTAINS(printed.first(), QString::fromUtf8(piece));

        // Gone from the list, the other ticks too.
        QCOMPARE(e.rows(), QStringList({ row105, row106 }));
    }

    void ending_data()
    {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("boxes");
        // A contract whose end is written gets one document, in this order.
        QTest::addColumn<QList<int>>("ended"); // in printing order
        // A trailing "x" marks a row whose check box is still ticked, and ending() turns it into
        // "[x]" before comparing.
        QTest::addColumn<QStringList>("listed"); // afterwards
        QTest::newRow("nothing ticked") << QList<int> {} << "" << QStringList() << QList<int> {}
                                        << QStringList { row104, row105, row106 };
        // The ticks come in the order 106, 104, 105, but the documents follow the table's order:
        // 104, 105, 106.
        QTest::newRow("several, in table order")
            << QList<int> { 106, 104, 105 } << "" << QStringList() << QList<int> { 104, 105, 106 }
            << QStringList();
        // With no printer chosen, one box appears, nothing is ended, and 104 stays ticked.
        QTest::newRow("no document printer")
            << QList<int> { 104 } << "no printer"
            << QStringList { "Critical|Fehler|Bitte einen Vertragsdrucker auswählen!" }
            << QList<int> {} << QStringList { row104 + "x", row105, row106 };
        QTest::newRow("printer not installed")
            << QList<int> { 105 } << "unknown printer"
            << QStringList { "Critical|Fehler|Der Drucker Buero ist nicht verfügbar!" }
            << QList<int> {} << QStringList { row104, row105 + "x", row106 };
        // The trigger stops 104, and 106 is still ended. Afterwards 104 is listed again with a
        // clear box, and 106 is gone.
        QTest::newRow("failing update, the others go on")
            << QList<int> { 104, 106 } << "trigger"
            << QStringList { "Warning|SQL-Fehler|gesperrt Unable to fetch row" }
            << QList<int> { 106 } << QStringList { row104, row105 };
    }
    void ending()
    {
        QFETCH(QList<int>, ticks);
        QFETCH(QString, fault);
        QFETCH(QStringList, boxes);
        QFETCH(QList<int>, ended);
        QFETCH(QStringList, listed);
        Expired e;
        if (fault == "no printer")
            TestWorkdir::setSetting("Vertragsdrucker", "");
        if (fault == "unknown printer")
            qputenv("VELARIX_PRINTERS", "Etiketten");
        // The forfeit of 104's unpaid sales fails after its prices were set to 0.
        if (fault == "trigger")
            TestWorkdir::exec("CREATE TRIGGER sperre BEFORE UPDATE ON Verkauf "
                              "WHEN OLD.Artikel = 21 BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
        QVERIFY(enter(e.page));
        for (int vertrag : ticks)
            e.tick(vertrag);
        // Taken after the ticks, so only the click can make a difference.
        const QString before = snapshot();

        click(button(e.page, "pushButton_beenden"));

        QCOMPARE(dialogLog(), boxes);
        // No message box may be shown while the database lock is held.
        QCOMPARE(e.probe.boxesUnderLock(), QStringList());
        QStringList expectedTitles;
        for (int vertrag : { 104, 105, 106 }) {
            const bool isEnded = ended.contains(vertrag);
            // A contract counts as ended exactly when its end now has the timestamp shape.
            QCOMPARE(kTimestamp.match(vertragsende(vertrag)).hasMatch(), isEnded);
        }
        for (int vertrag : ended)
            expectedTitles << QString("Beenden - Kommissionsvertrag Nr: %1").arg(vertrag);
        QCOMPARE(titles(printedTexts(e.dir)), expectedTitles);
        // When nothing is ended, no table is touched at all, and the trigger's half-done work is
        // not written either.
        if (ended.isEmpty())
            QCOMPARE(snapshot(), before);
        if (fault == "trigger")
            QCOMPARE(TestWorkdir::scalar("SELECT TOTAL(EinkaufsPreis) FROM Artikel "
                                         "WHERE Vertrag = 104")
                         .toDouble(),
                8.5);
        // A box leaves the ticks for another try; otherwise the page is read again.
        QStringList expected = listed;
        // The ticked rows now read "[x]", which is how e.rows() shows them.
        expected.replaceInStrings("[ ]x", "[x]");
        QCOMPARE(e.rows(), expected);
    }

    // Another program writes between the list's read and the click: a contract no longer
    // running, or whose open amount is no longer the one listed, is not ended, nothing is
    // printed for it, one box says so and the list shows what holds now.
    void endingActsOnTheFiguresOfNow_data()
    {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QList<int>>("ended");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QStringList>("listed");
        // A sale of 106's Bilderrahmen made today, which raises its open amount from 0.00 to 3.00.
        const QString sell106 = QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, "
                                        "VerkaufsPreis, VerkaufsMenge, Artikel) VALUES "
                                        "('%1', 3, 8, 1, 23);")
                                    .arg(stamp(0, QTime(0, 0, 2)));
        const QString row106sold = "106|, |99||" + ende(5, QTime(12, 0)) + "|3.00 €|[ ]";
        QTest::newRow("a sale before the end")
            << QList<int> { 106 } << sell106 << QList<int> {} << QList<int> { 106 }
            << QStringList { row104, row105, row106sold };
        // Only the NULL sales of 104 get paid out elsewhere. Its open amount falls from 7.50 to
        // 0.00, which no longer matches the listed amount.
        QTest::newRow("paid out elsewhere")
            << QList<int> { 104 }
            << "UPDATE Verkauf SET Auszahldatum = '2030-01-01 10:00:00.000' "
               "WHERE Auszahldatum IS NULL AND Artikel IN (20, 21);"
            << QList<int> {} << QList<int> { 104 }
            << QStringList { QString(row104).replace("7.50 €", "0.00 €"), row105, row106 };
        // 104 is no longer running, so it is left alone and drops off the list.
        QTest::newRow("ended elsewhere")
            << QList<int> { 104 }
            << "UPDATE Vertrag SET Vertragsende = '2030-01-01 10:00:00.000' WHERE ID = 104;"
            << QList<int> {} << QList<int> { 104 } << QStringList { row105, row106 };
        // A change to a contract that is not ticked: 105 is still ended, no box appears, and the
        // reread list shows 106 at 3.00.
        QTest::newRow("another contract sold")
            << QList<int> { 105 } << sell106 << QList<int> { 105 } << QList<int> {}
            << QStringList { row104, row106sold };
        // Of two ticks, only the changed one is held back, and the other is still ended.
        QTest::newRow("one of two sold")
            << QList<int> { 105, 106 } << sell106 << QList<int> { 105 } << QList<int> { 106 }
            << QStringList { row104, row106sold };
    }
    void endingActsOnTheFiguresOfNow()
    {
        QFETCH(QList<int>, ticks);
        QFETCH(QString, other);
        QFETCH(QList<int>, ended);
        QFETCH(QList<int>, changed);
        QFETCH(QStringList, listed);
        Expired e;
        QVERIFY(enter(e.page));
        for (int vertrag : ticks)
            e.tick(vertrag);
        {
            // A second connection stands in for another program. The block closes it before the
            // click.
            SqliteTool tool(e.dir.path("db.sqlite"));
            QVERIFY(tool.run(other));
        }
        // Remembered so that, when something is ended, the test can check that 104 and 106 kept
        // these ends.
        const QString vertragsenden = vertragsende(104) + vertragsende(106);
        const QString before = snapshot();

        click(button(e.page, "pushButton_beenden"));

        const QStringList log = dialogLog();
        // Each row changes at most one contract, so there is either one box or none.
        QCOMPARE(log.size(), changed.size());
        if (!changed.isEmpty())
            VERIFY_CONTAINS(log.first(),
                QString("Warning|Beträge geändert|Die Beträge von Vertrag %1 haben sich "
                        "inzwischen geändert. Für diesen Vertrag wurde nichts gespeichert und "
                        "nichts gedruckt")
                    .arg(changed.first()));
        QCOMPARE(e.probe.boxesUnderLock(), QStringList());
        QStringList expectedTitles;
        for (int vertrag : ended)
            expectedTitles << QString("Beenden - Kommissionsvertrag Nr: %1").arg(vertrag);
        QCOMPARE(titles(printedTexts(e.dir)), expectedTitles);
        if (ended.isEmpty())
            QCOMPARE(snapshot(), before);
        else
            QCOMPARE(vertragsende(104) + vertragsende(106), vertragsenden);
        QCOMPARE(e.rows(), listed);
    }

    // Open amounts that could not be read list no contract: none is shown at 0.00 € to be
    // ended as if nothing were owed.
    void failedReadListsNothing()
    {
        Expired e;
        // With the sales table renamed, the open amounts cannot be read.
        TestWorkdir::exec("ALTER TABLE Verkauf RENAME TO Weg");
        QVERIFY(enter(e.page));
        const QList<Dialogs::Record> boxes = Dialogs::takeRecords();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QString("SQL-Fehler"));
        // The read failed, so no row is listed, not even a contract at 0.00 €.
        QCOMPARE(e.table()->rowCount(), 0);
        click(button(e.page, "pushButton_beenden"));
        // Ending with nothing listed still shows one box.
        QCOMPARE(Dialogs::takeRecords().size(), 1);
        // Nor is it printed as an empty list: the print reads it again.
        click(button(e.page, "pushButtonPrint"));
        QCOMPARE(Dialogs::takeRecords().size(), 1);
        QCOMPARE(printedTexts(e.dir), QStringList());
        TestWorkdir::exec("ALTER TABLE Weg RENAME TO Verkauf");
        // 106 still has "-1", so the failed click did not end it.
        QCOMPARE(vertragsende(106), QString("-1"));

        // Once the table has its name back, printing reads the list again. It succeeds without a
        // box and refills the table.
        click(button(e.page, "pushButtonPrint"));
        QCOMPARE(Dialogs::takeRecords().size(), 0);
        QCOMPARE(e.rows(), QStringList({ row104, row105, row106 }));
        const QStringList printed = printedTexts(e.dir);
        QCOMPARE(printed.size(), 1);
        VERIFY_CONTAINS(printed.first(), "104 Muster, Max");
    }

    // --- the form -----------------------------------------------------------------------

    void form_data()
    {
        // Each entry gives the object name, class, layout, row, column, row and column span, and
        // then, where set, the text and point size.
        addFormRows({
            { "label_15", "QLabel", "gridLayout", 0, 0, 1, 1, "Abgelaufene Verträge", 18 },
            { "label_16", "MenuLabel", "gridLayout", 0, 3, 1, 1, "mit ESC zum Hauptmenü", 14, 0,
                Qt::AlignRight | Qt::AlignVCenter },
            { "frame", "QFrame", "gridLayout", 3, 0, 1, 4 },
            { "pushButtonPrint", "QPushButton", "gridLayout_2", 0, 0, 1, 1, "Liste drucken", 12 },
            { "pushButton_beenden", "QPushButton", "gridLayout_2", 0, 1, 1, 1,
                "Vertrag selbst beenden", 12 },
            // 16 pt: a usual name and telephone number fit beside the figures at 1280 pixels.
            { "tableWidget", "QTableWidget", "gridLayout", 4, 0, 1, 4, nullptr, 16 },
        });
    }
    void form()
    {
        QFETCH(FormCell, cell);
        TestWorkdir dir;
        Abgelaufene page;
        QCOMPARE(formMismatches(page, { cell }), QString());
        // Every button cell must also be autoDefault.
        if (auto *b = page.findChild<QPushButton *>(cell.name))
            QVERIFY(b->autoDefault());
    }

    void formSettings()
    {
        TestWorkdir dir;
        Abgelaufene page;
        QCOMPARE(page.objectName(), QString("Abgelaufene"));
        QCOMPARE(page.windowTitle(), QString("Form"));
        QCOMPARE(page.size(), QSize(641, 375));
        QCOMPARE(child<QLabel>(page, "label_15")->frameShape(), QFrame::NoFrame);
        auto *frame = child<QFrame>(page, "frame");
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        // The frame's layout has zero margins.
        QCOMPARE(frame->layout()->contentsMargins(), QMargins());
        QCOMPARE(formSpacers(page),
            QStringList({ "gridLayout 1,0 1x1 20x15 Minimum/Fixed",
                "gridLayout_2 0,2 1x1 40x20 Expanding/Minimum" }));
        QTableWidget *t = table(page, "tableWidget");
        QCOMPARE(pages::headerTexts(t),
            QStringList({ "Vertragsnummer", "Name", "Kunde", "Telefonnummer", "Abgelaufen seit",
                "Offener Betrag", "Vertrag selbst beenden" }));
        // Column 5 holds the open amounts, and its header is aligned right like the figures.
        QCOMPARE(Qt::Alignment(t->horizontalHeaderItem(5)->textAlignment()),
            Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!t->tabKeyNavigation()); // Tab leaves the table; the arrows move inside

        // The meta-object declares exactly these four methods, so any added slot or signal fails
        // here.
        QCOMPARE(ownMethods(Abgelaufene::staticMetaObject),
            QStringList({ "openMenu()", "openMenuSlot()", "print()", "selbstBeenden()" }));
        QSignalSpy spy(&page, &Abgelaufene::openMenu);
        // A press on the menu label sends openMenu once.
        QTest::mousePress(child<MenuLabel>(page, "label_16"), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }

    void freshDatabaseAsksOnlyThePassword()
    {
        Shell s;
        // Starts the whole program on a fresh database.
        QVERIFY(s.start());
        // The empty answer to the password prompt is queued before key 8 asks for it.
        Dialogs::setNextAnswer(QString(""));
        s.key("8");
        QVERIFY(s.expectPage("swAbgelaufene"));
        // A fresh database has no expired contracts, and the password prompt is the only box
        // shown.
        QCOMPARE(s.field<QTableWidget>("swAbgelaufene", "tableWidget")->rowCount(), 0);
        QCOMPARE(dialogLog(),
            QStringList({ "Text|Passwort|Bitte geben Sie das Passwort ein, um fortzufahren:" }));
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output is included below it.
QTEST_MAIN(TestExpired)
#include "tst_expired.moc"
