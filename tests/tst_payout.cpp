/*
 * Tests the consignment payout page (Auszahlung) through its widgets, on a SQLite shop fixture
 * that addContracts extends with contracts 104 and 105 and with customer 15. Most tests build a
 * Payout, which sets up the work directory, fixture, lock probe, printer setting and page. They
 * then enter the page, type a customer or contract number, tick boxes in table columns 5, 6 or 7
 * and click print. Results are read back from the table rows, the logged message boxes, the
 * printed texts and direct queries of Verkauf, Vertrag and Artikel. Each _data slot feeds rows to
 * the test of the same name. The helpers in the anonymous namespace take snapshots of payout dates
 * and contract contents, so a test can compare the database before and after a click.
 */
#include "app/database.h"
#include "payout/auszahlung.h"
#include "support/lockprobe.h"
#include "support/pagehelpers.h"
#include "support/printhelpers.h"
#include "support/shopfixture.h"
#include "support/sqlitetool.h"
#include "support/testsupport.h"
#include "support/threedecimalshares.h"
#include "support/windowdriver.h"

#include <QMap>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

#include <time.h>

using namespace pages;

namespace {

// Beside the shop fixture, two more running contracts of Muster (1):
//   104  end prepared ("-1"), 30 days old, 90 days
//          1 Bilderrahmen  1 piece at 3.00, sold and paid out: nothing open
//   105  Vertragsende "", 5 days old, 60 days
//          1 Wanderschuhe  4 pieces at 5.00: 1 given back, 2 sold and paid, 1 sold unpaid
//          2 Rucksack      1 piece at 7.00, untouched
// and a customer 15 without telephone, so that 14 is a number without a customer.
void addContracts(const ShopFixture &shop)
{
    // One payout moment, three days back at 17:00, stamps both paid sales: the 104 frame and the
    // two paid shoes of 105. The single unpaid shoe sale is written with NULL.
    const QString paid = shop.stamp(3, QTime(17, 0));
    // Telefon is an empty string here, not NULL. The search cases with one and two blanks turn on
    // this empty field.
    TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                      "VALUES (15, 'Ohnefon', 'Otto', '', '20095', 'Hamburg', 'Weg 2')");
    // 104's Vertragsende '-1' shows as a ticked prepare box. 105's empty string must count as
    // still running, just like NULL, which customerTable checks.
    TestWorkdir::exec(QString("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit, "
                              "Vertragsende) VALUES (104, 1, '%1', 5, 90, '-1'), "
                              "(105, 1, '%2', 5, 60, '')")
                          .arg(shop.stamp(30, QTime(10, 0)), shop.stamp(5, QTime(11, 0))));
    // EinkaufsPreis is the share per piece that the paid and open figures are built from. For 105,
    // two paid shoes give 2 × 5.00 = 10.00 € paid and one unpaid shoe gives 5.00 € open.
    TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                      "VerkaufsPreis, EinkaufsMenge) VALUES (9, 104, 'Bilderrahmen', 3, 8, 1), "
                      "(10, 105, 'Wanderschuhe', 5, 12, 4), (11, 105, 'Rucksack', 7, 15, 1)");
    // The fourth argument is used twice, so both paid sales carry the same payout date. Each
    // sale's DateTime is also its key in payoutDates, so the three sale stamps must differ.
    TestWorkdir::exec(
        QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, VerkaufsMenge, "
                "Artikel, Auszahldatum) VALUES ('%1', 3, 8, 1, 9, '%4'), "
                "('%2', 5, 12, 2, 10, '%4'), ('%3', 5, 12, 1, 10, NULL)")
            .arg(shop.stamp(20, QTime(10, 0)), shop.stamp(4, QTime(10, 0)),
                shop.stamp(2, QTime(10, 30)), paid));
    // The returned shoe leaves 4 − 1 − 2 − 1 = 0 Wanderschuhe, so the 1 Stk. shown for 105 is the
    // untouched Rucksack alone.
    TestWorkdir::exec(QString("INSERT INTO Zurueckgegeben (DateTime, Anzahl, Artikel) "
                              "VALUES ('%1', 1, 10)")
                          .arg(shop.stamp(3, QTime(9, 0))));
}

// The payout page on the shop fixture, entered as the menu enters it.
struct Payout
{
    // Members are built before this body runs, so the page already exists when contracts 104 and
    // 105 are inserted. The tests read those contracts only after calling enter(). The contract
    // printer is named here so that the print cases have one unless a case clears the setting.
    Payout()
    {
        addContracts(shop);
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
    }
    // Declared first because members are built in declaration order, and the probe below takes its
    // database path from dir.
    TestWorkdir dir;
    ShopFixture shop;
    // Attached to the database file; the print tests require its boxesUnderLock() to come back
    // empty.
    LockProbe probe { dir.path("db.sqlite") };
    Auszahlung page;

    // Each accessor looks its widget up by object name on every call rather than keeping a
    // pointer.
    QLineEdit *knr() { return edit(page, "lineEditKNR"); }
    QLineEdit *vertrag() { return edit(page, "lineEditVertrag"); }
    QTableWidget *table() { return pages::table(page, "tableWidget"); }
    QString status() { return label(page, "label_status")->text(); }

    // One string per row, cells joined by '|', with check boxes written as '[ ]' or '[x]', as the
    // expected rows in this file are written.
    QStringList rows() { return tableRows(table()); }

    // A click on the check box of the contract's row, as the user ticks it.
    void tick(qint64 vertragNr, int column)
    {
        // Matches the contract number as the exact cell text, so the Gesamt row never matches. The
        // first hit's row is the contract's row.
        const auto found = table()->findItems(QString::number(vertragNr), Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        // The column picks the action: 5 pays out, 6 prepares the end and 7 ends the contract, as
        // the printed titles in payout_data show.
        QVERIFY(clickCheckBox(table(), found.first()->row(), column));
    }
};

// Every sale's payout date by its key.
QMap<QString, QString> payoutDates()
{
    QMap<QString, QString> dates;
    // A NULL Auszahldatum reads as an empty string, so every unpaid sale maps to "".
    QSqlQuery query("SELECT DateTime, Auszahldatum FROM Verkauf");
    while (query.next())
        dates.insert(query.value(0).toString(), query.value(1).toString());
    return dates;
}

// Walks only the keys of before, so a sale added afterwards is never reported. A key missing from
// after reads as "" and counts only if it had a date. Example: before {a:"", b:"x"} and after
// {a:"t", b:"x"} give [a].
QStringList changedKeys(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            keys << it.key();
    return keys;
}

QString vertragsende(int vertrag)
{
    // Returns "?" when there is no such row, so a missing contract is never mistaken for a running
    // contract's empty end.
    QSqlQuery query(QString("SELECT Vertragsende FROM Vertrag WHERE ID = %1").arg(vertrag));
    return query.next() ? query.value(0).toString() : QString("?");
}

double einkaufsSumme(int vertrag)
{
    // SQLite's TOTAL gives 0.0 rather than NULL for no rows, so the conversion to double always
    // has a number. For 102 the shares 4.50 + 2.00 + 10.00 give 16.5.
    return TestWorkdir::scalar(
        QString("SELECT TOTAL(EinkaufsPreis) FROM Artikel WHERE Vertrag = %1").arg(vertrag))
        .toDouble();
}

// The stored key of a moment so many days back, as the shop fixture writes it.
QString stamp(int daysAgo, const QTime &time)
{
    // Same format as kTimestamp. This free copy exists for the _data slots, which run before any
    // Payout and its shop fixture are built.
    return QDateTime(QDate::currentDate().addDays(-daysAgo), time)
        .toString("yyyy-MM-dd hh:mm:ss.zzz");
}

// What a contract's payout or end writes: its end, its articles' purchase prices, its sales'
// shares and payout dates.
QString contractText(int vertrag)
{
    // The first line is the contract's end; then comes one line per article and sale pair.
    QStringList lines { vertragsende(vertrag) };
    // The LEFT JOIN keeps an article without sales as a line with empty sale cells. The ORDER BY
    // fixes the line order, so two snapshots are equal whenever nothing was written in between.
    QSqlQuery query(QString("SELECT A.ID, A.EinkaufsPreis, V.DateTime, V.EinkaufsPreis, "
                            "V.Auszahldatum FROM Artikel AS A LEFT JOIN Verkauf AS V ON "
                            "V.Artikel = A.ID WHERE A.Vertrag = %1 ORDER BY A.ID, V.DateTime")
                        .arg(vertrag));
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < 5; ++i)
            cells << query.value(i).toString();
        lines << cells.join('|');
    }
    return lines.join('\n');
}

// Matches a whole stored moment such as 2026-03-29 02:30:00.000. It is used to accept a fresh
// payout date or end without knowing the clock.
const QString kTimestamp = "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$";

} // namespace

// Each private slot is a test run by QTEST_MAIN. A slot named x_data supplies rows, and slot x
// reads each row's columns with QFETCH.
class TestPayout : public QObject
{
    Q_OBJECT
private slots:
    // The German locale makes dates come out as the expected strings write them, e.g. 28.05.2026.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Runs after every test and every data row, so the printer list set by the "unknown printer"
    // case never reaches another case.
    void cleanup() { qunsetenv("VELARIX_PRINTERS"); }

    // --- customer and contracts ---------------------------------------------------------

    void customerTable()
    {
        Payout p;
        QVERIFY(enter(p.page));
        // Entering the page puts the focus into the customer number field.
        QVERIFY(QApplication::focusWidget() == p.knr());
        QTest::keyClicks(p.knr(), "1");
        // The single keystroke already loads customer 1. In the rows below, the totals are 4.50 +
        // 3.00 + 10.00 = 17.50 € paid and 6.50 + 0.00 + 5.00 = 11.50 € open. 104's payout cell is
        // empty because nothing of it is open. The date cells go with Laufzeit minus age in days,
        // e.g. 60 − 5 = 55 for 105.
        QCOMPARE(customerFieldTexts(p.page),
            QStringList(
                { "Muster", "Max", "0171 1234567", "12345", "Musterhausen", "Hauptstraße 1" }));
        // 101 has ended and 103 is a cash purchase of another customer; "" runs like NULL.
        QCOMPARE(p.rows(),
            QStringList({ "102|" + today(80) + "|4.50 €|4 Stk.|6.50 €|[ ]|[ ]|[ ]",
                "104|" + today(60) + "|3.00 €|0 Stk.|0.00 €||[x]|[ ]",
                "105|" + today(55) + "|10.00 €|1 Stk.|5.00 €|[ ]|[ ]|[ ]",
                "Gesamt:||17.50 €||11.50 €|||" }));

        // Digit by digit: 14 has no customer and shows no one, 15 is the next customer.
        QTest::keyClicks(p.knr(), "4");
        // The six fields are name, first name, telephone, postcode, town and street, and all of
        // them clear when the number matches no customer.
        QCOMPARE(customerFieldTexts(p.page), QStringList({ "", "", "", "", "", "" }));
        // The Gesamt row stays with zero sums even when no contract is listed.
        QCOMPARE(p.rows(), QStringList({ "Gesamt:||0.00 €||0.00 €|||" }));
        QTest::keyClick(p.knr(), Qt::Key_Backspace);
        QTest::keyClicks(p.knr(), "5");
        // Backspace goes back to 1, and the 5 then makes 15, the highest customer.
        QCOMPARE(edit(p.page, "lineEditNA")->text(), QString("Ohnefon"));

        // The cash purchase of Beispiel is never listed.
        type(p.knr(), "2");
        // Unlike the keyClicks above, which appended digits, type() leaves only 2 in the field, as
        // customer Beispiel shows.
        QCOMPARE(edit(p.page, "lineEditNA")->text(), QString("Beispiel"));
        QCOMPARE(p.rows(), QStringList({ "Gesamt:||0.00 €||0.00 €|||" }));

        // An empty number clears the fields and leaves no row at all, not even Gesamt.
        type(p.knr(), "");
        QCOMPARE(customerFieldTexts(p.page), QStringList({ "", "", "", "", "", "" }));
        QCOMPARE(p.table()->rowCount(), 0);
        // None of these steps may show a message box.
        QCOMPARE(dialogLog(), QStringList());
    }

    // Numbers above the highest customer and contract at page entry cannot be typed.
    void numbersAboveTheHighestAreRefused()
    {
        Payout p;
        QVERIFY(enter(p.page));
        // 15 is the highest customer, so the 6 that would make 16 is refused and 1 stays.
        QTest::keyClicks(p.knr(), "16");
        QCOMPARE(p.knr()->text(), QString("1"));
        // 105 is the highest contract: 10 is kept, 106 is refused, and so is the 9 that would make
        // 109.
        QTest::keyClicks(p.vertrag(), "1069");
        QCOMPARE(p.vertrag()->text(), QString("10"));
        // A contract added after entry becomes typeable only after entering again, so the limit is
        // taken at entry.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, Laufzeit) VALUES (106, 1, 90)");
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.vertrag(), "106");
        QCOMPARE(p.vertrag()->text(), QString("106"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        // Hits are listed in ascending customer number; an empty text lists all three customers.
        QTest::newRow("empty lists everyone") << "" << QList<int> { 1, 2, 15 };
        QTest::newRow("letter case") << "MUSTER max" << QList<int> { 1 };
        // The words must keep the stored order, name before first name. Two blanks between them
        // find nothing either.
        QTest::newRow("word order") << "max muster" << QList<int> {};
        QTest::newRow("two blanks") << "muster  max" << QList<int> {};
        QTest::newRow("no telephone, one blank") << "otto 20095" << QList<int> {};
        // 15's empty telephone still leaves its separator, so first name and postcode are two
        // blanks apart. Only the two-blank text finds the customer.
        QTest::newRow("no telephone, two blanks") << "otto  20095" << QList<int> { 15 };
        QTest::newRow("street") << "weg" << QList<int> { 2, 15 };
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        Payout p;
        QVERIFY(enter(p.page));
        QLineEdit *field = edit(p.page, "lineEditSearch");
        // Typing x first makes even the empty case a real change of the field's text.
        type(field, "x");
        type(field, text);
        QCOMPARE(listedIds(p.page), ids);
        if (ids.isEmpty())
            return;
        // A click on the first hit loads that customer by his number.
        QListWidget *hits = list(p.page, "listWidget");
        QTest::mouseClick(
            hits->viewport(), Qt::LeftButton, {}, hits->visualItemRect(hits->item(0)).center());
        // The number field takes the clicked customer's number, and the name field is filled.
        QCOMPARE(p.knr()->text(), QString::number(ids.first()));
        QVERIFY(!edit(p.page, "lineEditNA")->text().isEmpty());
    }

    void entryForgetsTheLastCustomer()
    {
        Payout p;
        QVERIFY(enter(p.page));
        type(edit(p.page, "lineEditSearch"), "muster");
        // A contract number loads its customer: three contracts plus the Gesamt row make 4.
        type(p.vertrag(), "102");
        QCOMPARE(p.table()->rowCount(), 4);
        // Entering again must clear every field, the search hits, the table and the status, and it
        // must put the focus back on the number field.
        QVERIFY(enter(p.page));
        for (const char *name : { "lineEditKNR", "lineEditVertrag", "lineEditSearch" })
            QCOMPARE(edit(p.page, name)->text(), QString());
        QCOMPARE(customerFieldTexts(p.page), QStringList({ "", "", "", "", "", "" }));
        QCOMPARE(list(p.page, "listWidget")->count(), 0);
        QCOMPARE(p.table()->rowCount(), 0);
        QCOMPARE(p.status(), QString());
        QVERIFY(QApplication::focusWidget() == p.knr());

        // Nothing of the last customer is left to pay out.
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(),
            QStringList(
                { "Warning|Information|Keine offenen Auszahlungen oder ausgewählte Verträge." }));
    }

    void contractNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("name"); // of the customer shown
        QTest::addColumn<int>("rows");
        // Customer 2 is typed before each number. A refused contract number empties the customer
        // fields, while a listed contract loads its own customer, Muster.
        QTest::newRow("no such contract") << "100"
                                          << "Vertrag nicht vorhanden"
                                          << "" << 0;
        QTest::newRow("cash purchase") << "103"
                                       << "Vertrag ist ein Kaufvertrag"
                                       << "" << 0;
        QTest::newRow("ended") << "101"
                               << "Vertrag wurde beendet"
                               << "" << 0;
        // A running contract, a prepared end and an empty end text all load customer 1: three
        // contracts plus Gesamt.
        QTest::newRow("running") << "102"
                                 << ""
                                 << "Muster" << 4;
        QTest::newRow("end prepared") << "104"
                                      << ""
                                      << "Muster" << 4;
        QTest::newRow("end empty text") << "105"
                                        << ""
                                        << "Muster" << 4;
    }
    void contractNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, status);
        QFETCH(QString, name);
        QFETCH(int, rows);
        Payout p;
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "2");
        QTest::keyClicks(p.vertrag(), number);
        QCOMPARE(p.status(), status);
        QCOMPARE(edit(p.page, "lineEditNA")->text(), name);
        QCOMPARE(p.table()->rowCount(), rows);
        // The number field keeps 2 even when the table shows customer 1's contracts.
        QCOMPARE(p.knr()->text(), QString("2"));

        // Deleting the number only clears the status.
        type(p.vertrag(), "");
        QCOMPARE(p.status(), QString());
        // The rows from before stay in the table.
        QCOMPARE(p.table()->rowCount(), rows);
        QCOMPARE(dialogLog(), QStringList());
    }

    // --- paying out, preparing, ending --------------------------------------------------

    void payout_data()
    {
        QTest::addColumn<QStringList>("ticks"); // contract:column
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("documents"); // title, then what else it must show
        QTest::addColumn<QStringList>("stamped"); // sales that get the payout date
        QTest::addColumn<QString>("ende102");
        QTest::addColumn<double>("ek102");
        // The two unpaid sales of 102, by their DateTime keys; the cases expect only these to get
        // a date when 102 is paid out, prepared or ended.
        const QStringList open102
            = { stamp(1, QTime(11, 45, 10, 500)), stamp(1, QTime(15, 30, 0, 250)) };
        // The single unpaid shoe sale of 105 that addContracts writes.
        const QString open105 = stamp(2, QTime(10, 30));
        const QString nothing
            = "Warning|Information|Keine offenen Auszahlungen oder ausgewählte Verträge.";

        // With nothing ticked, 104 is already prepared and has nothing open. The click therefore
        // finds nothing, and only the information box appears.
        QTest::newRow("nothing ticked, 104 prepared already")
            << QStringList() << "" << QStringList { nothing } << QStringList() << QStringList()
            << "" << 16.5;
        QTest::newRow("pay out") << QStringList { "102:5" } << "" << QStringList()
                                 << QStringList { "Auszahlung - Kommissionsvertrag Nr: 102",
                                        "Offener Betrag: 6.50 €" }
                                 << open102 << "" << 16.5;
        // Preparing writes '-1' as the end and pays the open share just as a payout does.
        QTest::newRow("prepare pays the open share")
            << QStringList { "102:6" } << "" << QStringList()
            << QStringList { "Vorbereiten - Kommissionsvertrag Nr: 102", "abgeholt wird" }
            << open102 << "-1" << 16.5;
        // With all three boxes of 102 ticked, only the end document prints. The end becomes a
        // timestamp, and the articles' purchase prices sum to 0.0 instead of 16.5.
        QTest::newRow("end wins") << QStringList { "102:5", "102:6", "102:7" } << ""
                                  << QStringList()
                                  << QStringList { "Beenden - Kommissionsvertrag Nr: 102",
                                         "Der Vertrag endet hiermit." }
                                  << open102 << "stamp" << 0.0;
        // 105 is ticked first and 102 second, yet 102 prints before 105, following the table's
        // order. Ending 105 stamps its one unpaid sale.
        QTest::newRow("two contracts in table order")
            << QStringList { "105:7", "102:5" } << "" << QStringList()
            << QStringList { "Auszahlung - Kommissionsvertrag Nr: 102",
                   "Beenden - Kommissionsvertrag Nr: 105" }
            << (open102 + QStringList { open105 }) << "" << 16.5;
        // Each of the three fault cases shows one box and prints and stamps nothing, so 102's end
        // and purchase sum stay as they were.
        QTest::newRow("no document printer")
            << QStringList { "102:5" } << "no printer"
            << QStringList { "Critical|Fehler|Bitte einen Vertragsdrucker auswählen!" }
            << QStringList() << QStringList() << "" << 16.5;
        QTest::newRow("printer not installed")
            << QStringList { "102:7" } << "unknown printer"
            << QStringList { "Critical|Fehler|Der Drucker Buero ist nicht verfügbar!" }
            << QStringList() << QStringList() << "" << 16.5;
        // The trigger aborts any update of Vertrag with the message gesperrt, and that message
        // stands at the start of the expected box text.
        QTest::newRow("failing update")
            << QStringList { "102:7" } << "trigger"
            << QStringList { "Warning|SQL-Fehler|gesperrt Unable to fetch row" } << QStringList()
            << QStringList() << "" << 16.5;
    }
    void payout()
    {
        QFETCH(QStringList, ticks);
        QFETCH(QString, fault);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, documents);
        QFETCH(QStringList, stamped);
        QFETCH(QString, ende102);
        QFETCH(double, ek102);
        Payout p;
        if (fault == "no printer")
            TestWorkdir::setSetting("Vertragsdrucker", "");
        if (fault == "unknown printer")
            qputenv("VELARIX_PRINTERS", "Etiketten");
        if (fault == "trigger")
            TestWorkdir::exec("CREATE TRIGGER sperre BEFORE UPDATE ON Vertrag "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "1");
        for (const QString &t : ticks)
            p.tick(t.section(':', 0, 0).toLongLong(), t.section(':', 1).toInt());
        // The snapshot is taken after ticking, so only the click's own writes show up in changed.
        const QMap<QString, QString> before = payoutDates();

        click(button(p.page, "pushButtonPrint"));

        QCOMPARE(dialogLog(), boxes);
        // No message box may appear while the database is held locked.
        QCOMPARE(p.probe.boxesUnderLock(), QStringList());
        const QMap<QString, QString> after = payoutDates();
        // Both lists are sorted, because changedKeys returns key order while the data rows list
        // sales in their own order.
        QStringList changed = changedKeys(before, after);
        changed.sort();
        stamped.sort();
        QCOMPARE(changed, stamped);
        // Each new payout date must be a full timestamp, not just any non-empty text.
        for (const QString &key : stamped)
            QVERIFY(QRegularExpression(kTimestamp).match(after.value(key)).hasMatch());
        if (ende102 == "stamp")
            QVERIFY(QRegularExpression(kTimestamp).match(vertragsende(102)).hasMatch());
        else
            QCOMPARE(vertragsende(102), ende102);
        QCOMPARE(einkaufsSumme(102), ek102);

        // One text per printed document. From each one, the first "word - Kommissionsvertrag Nr:
        // n" it contains is taken as its title.
        const QStringList printed = printedTexts(p.dir);
        QStringList titles;
        for (const QString &text : printed) {
            const auto m = QRegularExpression("(\\w+ - Kommissionsvertrag Nr: \\d+)").match(text);
            titles << m.captured(1);
        }
        QStringList expectedTitles;
        // documents mixes titles with other texts. Entries naming a Kommissionsvertrag are the
        // titles, in printing order, and all other entries must appear in the first document.
        for (const QString &d : documents)
            if (d.contains("Kommissionsvertrag Nr:"))
                expectedTitles << d;
        QCOMPARE(titles, expectedTitles);
        for (const QString &d : documents)
            if (!d.contains("Kommissionsvertrag Nr:"))
                VERIFY_CONTAINS(printed.first(), d);

        // Done: the page starts again; not done: the ticks stay for another try.
        QCOMPARE(p.table()->rowCount(), printed.isEmpty() ? 4 : 0);
        // After a print the number field is cleared too; after a refused click it still holds 1.
        QCOMPARE(p.knr()->text(), printed.isEmpty() ? QString("1") : QString());
    }

    // A read that fails shows its one box and leaves nothing on the page: no customer, no
    // contract at 0.00 € to be ended, nothing for a payout to act on.
    void failedReadLeavesNothingToActOn_data()
    {
        QTest::addColumn<QString>("fault"); // a statement run after the page's entry
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // Each rename, run after entry, makes one of the page's reads fail. The rename is undone
        // at the end, before the contents are compared.
        QTest::newRow("the sums") << "ALTER TABLE Zurueckgegeben RENAME TO Weg"
                                  << "lineEditKNR"
                                  << "1";
        QTest::newRow("the customer") << "ALTER TABLE Kunde RENAME TO Weg"
                                      << "lineEditKNR"
                                      << "1";
        QTest::newRow("the contracts") << "ALTER TABLE Vertrag RENAME TO Weg"
                                       << "lineEditKNR"
                                       << "1";
        QTest::newRow("a contract typed") << "ALTER TABLE Vertrag RENAME TO Weg"
                                          << "lineEditVertrag"
                                          << "1";
        // "lock" means another connection holds an exclusive transaction while the number is
        // typed.
        QTest::newRow("another program's lock") << "lock"
                                                << "lineEditKNR"
                                                << "1";
    }
    void failedReadLeavesNothingToActOn()
    {
        QFETCH(QString, fault);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        Payout p;
        QVERIFY(enter(p.page));
        // Snapshot of 102 and 105 taken before the fault, compared once the renamed table is back.
        const QString before = contractText(102) + contractText(105);
        {
            // The other connection lives only in this block, so its exclusive lock ends before the
            // checks and the print click below.
            SqliteTool other(p.dir.path("db.sqlite"));
            if (fault == "lock")
                QVERIFY(other.run("BEGIN EXCLUSIVE;"));
            else
                TestWorkdir::exec(fault);
            QTest::keyClicks(edit(p.page, qPrintable(field)), typed);
        }
        const QList<Dialogs::Record> boxes = Dialogs::takeRecords();
        // Exactly one box, titled SQL-Fehler. With the lock, its text must begin with kLockedText.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QString("SQL-Fehler"));
        if (fault == "lock")
            QVERIFY2(boxes.first().text.startsWith(kLockedText), qPrintable(boxes.first().text));
        QCOMPARE(p.status(), QString());
        QCOMPARE(customerFieldTexts(p.page), QStringList({ "", "", "", "", "", "" }));
        QCOMPARE(p.table()->rowCount(), 0);

        // With nothing loaded, the click finds nothing to pay out and only shows the information
        // box.
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(),
            QStringList(
                { "Warning|Information|Keine offenen Auszahlungen oder ausgewählte Verträge." }));
        // The backreference turns "ALTER TABLE Kunde RENAME TO Weg" into "ALTER TABLE Weg RENAME
        // TO Kunde", which restores the table before contractText reads it.
        if (fault.startsWith("ALTER"))
            TestWorkdir::exec(QString(fault).replace(QRegularExpression("ALTER TABLE (\\w+) "
                                                                        "RENAME TO Weg"),
                "ALTER TABLE Weg RENAME TO \\1"));
        // Nothing of 102 or 105 was written, and no document was printed.
        QCOMPARE(contractText(102) + contractText(105), before);
        QCOMPARE(printedTexts(p.dir), QStringList());
    }

    // Another program writes between the page's read and the click. A contract whose figures
    // are no longer those shown gets nothing stored and nothing printed, one box says so and
    // the page shows the figures of now; the others are paid out as usual.
    void writesActOnTheFiguresOfNow_data()
    {
        QTest::addColumn<QStringList>("ticks"); // contract:column
        QTest::addColumn<QString>("other"); // what the other program writes meanwhile
        QTest::addColumn<QList<int>>("stored"); // in printing order
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QStringList>("rows"); // the page afterwards; none after a fresh start
        // Pays 102's open sales from outside the page. The expected row then shows 4.50 + 6.50 =
        // 11.00 € paid, 0.00 € open and no payout box.
        const QString payOut102 = "UPDATE Verkauf SET Auszahldatum = '2030-01-01 10:00:00.000' "
                                  "WHERE Auszahldatum IS NULL AND Artikel IN (2, 5);";
        // Sells the untouched Rucksack of 105, share 7. 105 goes to 0 Stk. and 5.00 + 7.00 = 12.00
        // € open.
        const QString sell105 = QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, "
                                        "VerkaufsPreis, VerkaufsMenge, Artikel) VALUES "
                                        "('%1', 7, 15, 1, 11);")
                                    .arg(stamp(0, QTime(0, 0, 2)));
        const QString row102 = "102|" + today(80) + "|4.50 €|4 Stk.|6.50 €|[ ]|[ ]|[ ]";
        const QString row104 = "104|" + today(60) + "|3.00 €|0 Stk.|0.00 €||[x]|[ ]";
        const QString row105 = "105|" + today(55) + "|10.00 €|1 Stk.|5.00 €|[ ]|[ ]|[ ]";
        const QString row105sold = "105|" + today(55) + "|10.00 €|0 Stk.|12.00 €|[ ]|[ ]|[ ]";

        // Totals afterwards: 11.00 + 3.00 + 10.00 = 24.00 € paid, and only 105's 5.00 € open.
        QTest::newRow("paid out elsewhere")
            << QStringList { "102:5" } << payOut102 << QList<int> {} << QList<int> { 102 }
            << QStringList { "102|" + today(80) + "|11.00 €|4 Stk.|0.00 €||[ ]|[ ]", row104, row105,
                   "Gesamt:||24.00 €||5.00 €|||" };
        // 105's end is refused because of the new sale; its row shows 12.00 € open and the total
        // 6.50 + 0 + 12.00 = 18.50 €.
        QTest::newRow("a sale before the end")
            << QStringList { "105:7" } << sell105 << QList<int> {} << QList<int> { 105 }
            << QStringList { row102, row104, row105sold, "Gesamt:||17.50 €||18.50 €|||" };
        // An ended 102 drops out of the table, leaving 3.00 + 10.00 = 13.00 € paid.
        QTest::newRow("ended elsewhere")
            << QStringList { "102:5" }
            << "UPDATE Vertrag SET Vertragsende = '2030-01-01 10:00:00.000' WHERE ID = 102;"
            << QList<int> {} << QList<int> { 102 }
            << QStringList { row104, row105, "Gesamt:||13.00 €||5.00 €|||" };
        // 102 now shows its prepare box ticked, and the tick made on the page stores nothing.
        QTest::newRow("end prepared elsewhere")
            << QStringList { "102:6" } << "UPDATE Vertrag SET Vertragsende = '-1' WHERE ID = 102;"
            << QList<int> {} << QList<int> { 102 }
            << QStringList { "102|" + today(80) + "|4.50 €|4 Stk.|6.50 €|[ ]|[x]|[ ]", row104,
                   row105, "Gesamt:||17.50 €||11.50 €|||" };
        // Only 105 changed, and it was not ticked, so 102 is paid out and the page starts again
        // with no rows.
        QTest::newRow("another contract sold")
            << QStringList { "102:5" } << sell105 << QList<int> { 102 } << QList<int> {}
            << QStringList();
        // 102 goes through, and 105, changed in the meantime, is refused. The page then shows 102
        // paid and 105 with its new sale, 5.00 € open in total from... 0.00 + 0.00 + 12.00 = 12.00
        // €.
        QTest::newRow("one of two sold")
            << QStringList { "102:5", "105:7" } << sell105 << QList<int> { 102 }
            << QList<int> { 105 }
            << QStringList { "102|" + today(80) + "|11.00 €|4 Stk.|0.00 €||[ ]|[ ]", row104,
                   row105sold, "Gesamt:||24.00 €||12.00 €|||" };
    }
    void writesActOnTheFiguresOfNow()
    {
        QFETCH(QStringList, ticks);
        QFETCH(QString, other);
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, changed);
        QFETCH(QStringList, rows);
        Payout p;
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "1");
        for (const QString &t : ticks)
            p.tick(t.section(':', 0, 0).toLongLong(), t.section(':', 1).toInt());
        {
            // A separate connection writes between the page's read and the click, and it closes at
            // the end of this block.
            SqliteTool tool(p.dir.path("db.sqlite"));
            QVERIFY(tool.run(other));
        }
        // The snapshots are taken after the other write, so any difference afterwards comes from
        // the click itself.
        QMap<int, QString> before;
        for (int vertrag : { 102, 104, 105 })
            before.insert(vertrag, contractText(vertrag));

        click(button(p.page, "pushButtonPrint"));

        QStringList boxes;
        // For 102 the whole message is known. For another contract, only its opening sentence must
        // be contained in the logged text.
        if (changed == QList<int> { 102 })
            boxes << "Warning|Beträge geändert|Die Beträge von Vertrag 102 haben sich "
                     "inzwischen geändert. Für diesen Vertrag wurde nichts gespeichert und "
                     "nichts gedruckt; die Seite zeigt jetzt die neuen Beträge. Bitte prüfen und "
                     "erneut ausführen.";
        else if (!changed.isEmpty())
            boxes << QString("Warning|Beträge geändert|Die Beträge von Vertrag %1 haben sich "
                             "inzwischen geändert.")
                         .arg(changed.first());
        const QStringList log = dialogLog();
        QCOMPARE(log.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            VERIFY_CONTAINS(log.at(i), boxes.at(i));
        QCOMPARE(p.probe.boxesUnderLock(), QStringList());

        QList<int> printed;
        for (const QString &text : printedTexts(p.dir))
            printed << QRegularExpression("Nr: (\\d+)").match(text).captured(1).toInt();
        QCOMPARE(printed, stored);
        for (int vertrag : { 102, 104, 105 })
            QCOMPARE(contractText(vertrag) != before.value(vertrag), stored.contains(vertrag));
        // What is shown now is what the database holds, for the customer shown before.
        QCOMPARE(p.rows(), rows);
        // When the page did not start again, it still shows customer 1's name.
        if (!rows.isEmpty())
            QCOMPARE(edit(p.page, "lineEditNA")->text(), QString("Muster"));
    }

    // A contract made in the hour the clock skips in spring: the page and the receipt show
    // its date as stored, not an empty cell.
    void dateInTheSkippedHour()
    {
        // On 29 March 2026, a Sunday, Berlin clocks jump from 02:00 to 03:00, so 02:30 that day
        // does not exist in local time.
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library pick up the changed TZ variable.
        tzset();
        Payout p;
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (106, 15, '2026-03-29 02:30:00.000', 5, 60)");
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (12, 106, 'Kanne', 4, 6, 1)");
        TestWorkdir::exec(QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                                  "VerkaufsMenge, Artikel) VALUES ('%1', 4, 6, 1, 12)")
                              .arg(stamp(2, QTime(10, 0))));
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "15");
        // The date cell is the contract day plus its Laufzeit: 29.03.2026 + 60 days = 28.05.2026.
        QCOMPARE(p.rows(),
            QStringList({ "106|28.05.2026|0.00 €|0 Stk.|4.00 €|[ ]|[ ]|[ ]",
                "Gesamt:||0.00 €||4.00 €|||" }));
        p.tick(106, 5);
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(), QStringList());
        const QStringList printed = printedTexts(p.dir);
        QCOMPARE(printed.size(), 1);
        // The receipt prints the contract's own date as stored.
        VERIFY_CONTAINS(printed.first(), QString("Vertragsdatum: 29.03.2026"));
        // Restores the time zone for the tests that follow.
        qunsetenv("TZ");
        tzset();
    }

    // Shares held with more than two decimals (older files, imports) round as written: 2.675
    // is 2.68, and 2.675 + 3.57, which a double holds as 6.2449999..., is 6.25 on the page
    // and on the receipt.
    void sharesRoundAsWritten()
    {
        Payout p;
        TestWorkdir::exec(QString("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, "
                                  "Laufzeit) VALUES (106, 15, '%1', 5, 60)")
                              .arg(stamp(5, QTime(11, 0))));
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (12, 106, 'Kanne', 2.675, 6, 1), "
                          "(13, 106, 'Krug', 3.57, 8, 1)");
        TestWorkdir::exec(QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                                  "VerkaufsMenge, Artikel) VALUES ('%1', 2.675, 6, 1, 12), "
                                  "('%2', 3.57, 8, 1, 13)")
                              .arg(stamp(2, QTime(10, 0)), stamp(1, QTime(10, 0))));
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "15");
        // The open amount 6.25 € comes from 2.675 + 3.57, which must not round down to 6.24.
        QCOMPARE(p.rows(),
            QStringList({ "106|" + today(55) + "|0.00 €|0 Stk.|6.25 €|[ ]|[ ]|[ ]",
                "Gesamt:||0.00 €||6.25 €|||" }));
        p.tick(106, 5);
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(), QStringList());
        const QStringList printed = printedTexts(p.dir);
        QCOMPARE(printed.size(), 1);
        // Each article line shows its share rounded as written, 2.675 as 2.68 €, and the open
        // amount is the rounded sum.
        for (const char *piece :
            { "1 Kanne 2.68 € 1 0 2.68 €", "2 Krug 3.57 € 1 0 3.57 €", "Offener Betrag: 6.25 €" })
            VERIFY_CONTAINS(printed.first(), QString(piece));
    }

    // A contract of 2,000 shares with three decimals is shown, paid out and receipted to the
    // cent of their exact sum; every one of its sales is paid out with it.
    void thousandsOfSharesPaidToTheCent()
    {
        Payout p;
        // Writes contract 107 of customer 16 with its 2,000 three-decimal shares, sold and unpaid.
        ThreeDecimalShares::insert(16, 107, stamp(5, QTime(11, 0)),
            QDateTime(QDate::currentDate().addDays(-4), QTime(9, 0)));
        // The expected amount is built from the exact total in thousandths.
        const QString offen = euroOfThousandths(ThreeDecimalShares::totalThousandths());
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "16");
        QCOMPARE(p.rows(),
            QStringList({ "107|" + today(85) + "|0.00 €|0 Stk.|" + offen + "|[ ]|[ ]|[ ]",
                "Gesamt:||0.00 €||" + offen + "|||" }));
        p.tick(107, 5);
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(), QStringList());
        // Every one of the 2,000 sales got a payout date with the single tick.
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Verkauf WHERE Artikel >= 1001 "
                                     "AND Auszahldatum IS NOT NULL")
                     .toInt(),
            2000);
        const QStringList printed = printedTexts(p.dir);
        QCOMPARE(printed.size(), 1);
        VERIFY_CONTAINS(printed.first(), "Der offene Betrag in Höhe von " + offen);
        VERIFY_CONTAINS(printed.first(), "Offener Betrag: " + offen);
    }

    // A share that rounds to 0.00 € is nothing to pay out: its contract offers no payout, and
    // a receipt that pays other articles does not list it.
    void shareBelowHalfACentIsNothingToPayOut()
    {
        Payout p;
        TestWorkdir::exec(QString("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, "
                                  "Laufzeit) VALUES (106, 15, '%1', 5, 60), (107, 15, '%1', 5, 60)")
                              .arg(stamp(5, QTime(11, 0))));
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (12, 106, 'Knopf', 0.004, 0.1, 1), "
                          "(13, 107, 'Knopf', 0.004, 0.1, 1), (14, 107, 'Kanne', 5, 12, 1)");
        TestWorkdir::exec(
            QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                    "VerkaufsMenge, Artikel) VALUES ('%1', 0.004, 0.1, 1, 12), "
                    "('%2', 0.004, 0.1, 1, 13), ('%3', 5, 12, 1, 14)")
                .arg(stamp(2, QTime(10, 0)), stamp(2, QTime(11, 0)), stamp(1, QTime(10, 0))));
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "15");
        // 106's only share, 0.004, rounds to 0.00 €, so its payout cell is empty. 107 shows 0.004
        // + 5 as 5.00 €.
        QCOMPARE(p.rows().mid(0, 2),
            QStringList({ "106|" + today(55) + "|0.00 €|0 Stk.|0.00 €||[ ]|[ ]",
                "107|" + today(55) + "|0.00 €|0 Stk.|5.00 €|[ ]|[ ]|[ ]" }));
        // No tick, and 106 offers nothing, so the click finds nothing to pay out.
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(),
            QStringList { "Warning|Information|Keine offenen Auszahlungen oder ausgewählte "
                          "Verträge." });
        QVERIFY(p.dir.printedFiles().isEmpty());
        // Empties the recorded boxes before the second click.
        Dialogs::takeRecords();

        p.tick(107, 5);
        click(button(p.page, "pushButtonPrint"));
        QCOMPARE(dialogLog(), QStringList());
        const QStringList printed = printedTexts(p.dir);
        QCOMPARE(printed.size(), 1);
        VERIFY_CONTAINS(printed.first(), "2 Kanne 5.00 € 1 0 5.00 € Bereits");
        VERIFY_LACKS(printed.first(), "Knopf");
        // 106 was not ticked, so its tiny sale keeps a NULL payout date.
        QVERIFY(
            TestWorkdir::scalar("SELECT Auszahldatum FROM Verkauf WHERE Artikel = 12").isNull());
    }

    // A customer's second payout stamps only the sales since the first.
    void secondPayoutStampsOnlyNewSales()
    {
        Payout p;
        QVERIFY(enter(p.page));
        QTest::keyClicks(p.knr(), "1");
        p.tick(102, 5);
        click(button(p.page, "pushButtonPrint"));
        const QMap<QString, QString> first = payoutDates();
        // A new sale with share 4.50 on one of 102's articles, written after the first payout.
        const QString newSale = p.shop.stamp(0, QTime(0, 0, 1));
        TestWorkdir::exec(QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                                  "VerkaufsMenge, Artikel) VALUES ('%1', 4.5, 9.9, 1, 2)")
                              .arg(newSale));
        // The first payout started the page again, so the customer is typed again.
        QTest::keyClicks(p.knr(), "1");
        // 102 now shows 4.50 + 6.50 = 11.00 € paid, 4 − 1 = 3 pieces left and 4.50 € open from the
        // new sale.
        QCOMPARE(p.rows().first(), "102|" + today(80) + "|11.00 €|3 Stk.|4.50 €|[ ]|[ ]|[ ]");
        p.tick(102, 5);
        click(button(p.page, "pushButtonPrint"));
        // No date written by the first payout was rewritten, and the new sale got its own date.
        QCOMPARE(changedKeys(first, payoutDates()), QStringList());
        QVERIFY(!payoutDates().value(newSale).isEmpty());
        QCOMPARE(printedTexts(p.dir).size(), 2);
        QCOMPARE(dialogLog(), QStringList());
    }

    // The contracts of a customer with a small open amount, shown after those of one with
    // 109,716,182.00 €, take the widths they take in a fresh program: all eight columns in
    // sight at 1280 pixels, "Vertrag Beenden" too.
    void smallCustomerAfterALargeOneAsFresh()
    {
        // The payout table's column widths, and how far it scrolls sideways, once the
        // customers have been shown in turn in a program just started.
        const auto widthsAfter = [](const QStringList &kunden) {
            // Each call starts its own program with its own fixture. Contract 106 of customer 15
            // carries a share of 109,716,182.00 €.
            Shell s;
            ShopFixture shop;
            addContracts(shop);
            TestWorkdir::exec(QString("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, "
                                      "Laufzeit) VALUES (106, 15, '%1', 5, 90)")
                                  .arg(shop.stamp(5, QTime(10, 0))));
            TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                              "VerkaufsPreis, EinkaufsMenge) VALUES (12, 106, 'Sammlung', "
                              "109716182, 150000000, 1)");
            TestWorkdir::exec(QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, "
                                      "VerkaufsPreis, VerkaufsMenge, Artikel) VALUES ('%1', "
                                      "109716182, 150000000, 1, 12)")
                                  .arg(shop.stamp(1, QTime(10, 0))));
            QList<int> widths;
            // An empty list comes back if the program or page fails to start, and that fails the
            // size check below.
            if (!s.start())
                return widths;
            s.window->showNormal();
            s.window->resize(1280, 1000);
            if (!s.enter(Qt::Key_4, "swSellout"))
                return widths;
            for (const QString &kunde : kunden)
                type(s.field("swSellout", "lineEditKNR"), kunde);
            // Lets pending layout and resize events run before the widths are read.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            const auto *list = s.field<QTableWidget>("swSellout", "tableWidget");
            for (int c = 0; c < list->columnCount(); ++c)
                widths << list->columnWidth(c);
            // Eight column widths plus the scroll bar's maximum, which is 0 when everything fits.
            return widths << list->horizontalScrollBar()->maximum();
        };
        const QList<int> fresh = widthsAfter({ "1" });
        QCOMPARE(fresh.size(), 9);
        QCOMPARE(fresh.last(), 0);
        // Showing 15 first must leave no trace in the widths or the scrolling.
        QCOMPARE(widthsAfter({ "15", "1" }), fresh);
    }

    // --- detail dialog ------------------------------------------------------------------

    void detailDialog()
    {
        Payout p;
        // 104 ended long ago, so the dialog lists only 102 and 105.
        TestWorkdir::exec("UPDATE Vertrag SET Vertragsende = '2020-01-01 10:00:00.000' "
                          "WHERE ID = 104");
        QVERIFY(enter(p.page));
        QStringList shown;
        QString kunde;
        QStringList boldRows;
        // The hook stands in for the dialog's exec. It reads the table and the name label, notes
        // the rows with a bold cell and returns Accepted.
        Dialogs::setExecHook([&](QDialog &dialog) {
            auto *table = dialog.findChild<QTableWidget *>("tableWidget");
            kunde = dialog.findChild<QLabel *>("label_name")->text();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                bool bold = false;
                for (int c = 0; c < table->columnCount(); ++c) {
                    const QTableWidgetItem *item = table->item(r, c);
                    cells << (item ? item->text() : QString());
                    bold = bold || (item && item->font().bold());
                }
                shown << cells.join('|');
                if (bold)
                    boldRows << QString::number(r);
            }
            return int(QDialog::Accepted);
        });

        // Without a customer the dialog still opens, but it lists nothing and names no one.
        click(button(p.page, "pushButtonDetail"));
        QCOMPARE(shown, QStringList());
        QCOMPARE(kunde, QString());

        QTest::keyClicks(p.knr(), "1");
        click(button(p.page, "pushButtonDetail"));
        // Each Summe row adds up its contract's rows. For 105: 4 + 1 = 5, 3 + 0 = 3, 0 + 1 = 1,
        // with 10.00 € and 5.00 €, as in the payout table.
        QCOMPARE(shown,
            QStringList({
                "102|1|Damenjacke Wolle|4.50 €|9.90 €|5|2|2|4.50 €|4.50 €",
                "|2|Kinderstiefel 28|2.00 €|5.00 €|1|1|0|0.00 €|2.00 €",
                "|3|Tischlampe Messing|10.00 €|25.00 €|2|0|2|0.00 €|0.00 €",
                "||Summe:|||8|3|4|4.50 €|6.50 €",
                "105|1|Wanderschuhe|5.00 €|12.00 €|4|3|0|10.00 €|5.00 €",
                "|2|Rucksack|7.00 €|15.00 €|1|0|1|0.00 €|0.00 €",
                "||Summe:|||5|3|1|10.00 €|5.00 €",
            }));
        // Only the two Summe rows, 3 and 6, are bold.
        QCOMPARE(boldRows, QStringList({ "3", "6" }));
        QCOMPARE(kunde, QString("Kunde: Muster, Max"));
        // Both clicks opened the dialog, the empty one included.
        QCOMPARE(dialogLog(),
            QStringList(
                { "Dialog|MainWindow|DetailAuszahlung", "Dialog|MainWindow|DetailAuszahlung" }));
    }

    void freshDatabaseShowsNoBox()
    {
        // A program started without the shop fixture, so there is no customer.
        Shell s;
        QVERIFY(s.start());
        // The 4 key leads to the payout page, swSellout.
        s.key("4");
        QVERIFY(s.expectPage("swSellout"));
        // No customer yet: no number can be typed.
        QTest::keyClicks(s.field("swSellout", "lineEditKNR"), "1");
        // With no customer, even the 1 is refused, and no box appears.
        QCOMPARE(s.field<QLineEdit>("swSellout", "lineEditKNR")->text(), QString());
        QCOMPARE(dialogLog(), QStringList());
    }
};

QTEST_MAIN(TestPayout)
#include "tst_payout.moc"
