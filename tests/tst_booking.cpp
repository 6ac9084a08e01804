/*
 * Tests how the till page books sales into the Verkauf table through a Till driver: by scanned
 * label code, by typed contract and article numbers confirmed with Return, and by direct calls to
 * the page's sell. Each test slot builds its own Till, sometimes changes a setting or the
 * database, enters the page, and then checks the newest Verkauf row, the row count, the page's
 * labels and boxes, and the dialog records. Data-driven slots pair a _data table with one body.
 * Helpers in the anonymous namespace read the table and count Return presses. Later groups cover
 * write-off mode, held Return keys, failed inserts, another program's lock or sale, and deleting a
 * sale.
 */
#include "printing/artikelbarcode.h"
#include "support/queuedinput.h"
#include "support/sqlitetool.h"
#include "support/tilldriver.h"

#include <QSqlQuery>
#include <QtTest>

using namespace pages;
using Shop = ShopFixture;

namespace {

// Dialog records are compared as icon, title and text joined by '|'. This one is the single record
// expected when a scanned code is refused.
const QString kCodeRefused = "Critical|Fehler|Barcode konnte nicht eingelesen werden,\n"
                             "bitte Artikel eintippen!";

// Reads the row count straight from the database, apart from what the page lists, so that a
// booking can be told from a refusal by the difference.
int salesCount()
{
    return TestWorkdir::scalar("SELECT COUNT(*) FROM Verkauf").toInt();
}

// The row stored last: EinkaufsPreis, VerkaufsPreis, VerkaufsMenge, Artikel.
QVariantList lastSale()
{
    // Orders by rowid descending, so the row inserted last comes first whatever its DateTime key
    // is.
    QSqlQuery query("SELECT EinkaufsPreis, VerkaufsPreis, VerkaufsMenge, Artikel FROM Verkauf "
                    "ORDER BY rowid DESC LIMIT 1");
    // On an empty table the list is empty, which makes any expected-row comparison fail instead of
    // crashing.
    if (!query.next())
        return {};
    // The prices become doubles and the quantity and article become ints, so expected lists must
    // use the same types: 4.5 and 9.9 as doubles, 1 and the id as ints.
    return { query.value(0).toDouble(), query.value(1).toDouble(), query.value(2).toInt(),
        query.value(3).toInt() };
}

// Expected as the only dialog when another program changed the stock between the page's read and
// Return.
const QString kChanged = "Warning|Warnung|Bestand oder Artikel wurden inzwischen geändert, es "
                         "wurde nichts gebucht.\nBitte die neuen Angaben prüfen und erneut "
                         "bestätigen.";
// Expected as the second dialog, after the SQL error, when a selection read under a lock is only
// read and shown on Return.
const QString kReadNow = "Warning|Warnung|Der Artikel konnte vorher nicht gelesen werden und "
                         "wird jetzt angezeigt. Es wurde nichts gebucht.\nBitte Anzahl und Preis "
                         "prüfen und erneut bestätigen.";

// Builds the label code for a fixture article from its contract and number, the same way the tests
// build every valid code they scan.
QString code(const Shop::Artikel &a)
{
    return ArtikelBarcode::encode(a.vertrag, a.nr);
}

// Counts the presses of Return that reach a widget, the field with the focus or one of its
// parents.
class ReturnPresses : public QObject
{
public:
    // An application-wide filter sees each event before the receiving object's own filters and the
    // widget itself. Ignored key presses that Qt passes on to parents come through here again, so
    // one press can be counted more than once.
    ReturnPresses() { QCoreApplication::instance()->installEventFilter(this); }
    // Removing the filter when the object leaves scope keeps a counter from one test away from the
    // events of the next.
    ~ReturnPresses() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    // Counts only Return key presses sent to widgets. Keypad Enter, key releases and non-widget
    // receivers are not counted.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            ++m_count;
        // Returning false lets every event go on unchanged, so counting never alters what the page
        // receives.
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

// Each slot is independent: the database, settings and page come from the Till made inside that
// slot.
class TestBooking : public QObject
{
    Q_OBJECT
private slots:
    // A German default locale makes the spin boxes read a comma as the decimal separator, which
    // the typed prices such as "12345,67" and "1.234,56" rely on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // --- by label code ------------------------------------------------------------------

    void codeBooksItsArticle()
    {
        Till t;
        // Every test here that scans a code sets this setting before enter(), so the page reads it
        // while entering.
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        const int listed = t.list()->rowCount();
        // Numbers typed beforehand for another article must not count: the row stored is the
        // jacket from the code.
        t.select(Shop::vertragAnkauf, 3); // typed numbers: the code wins
        QVERIFY(t.scan(code(Shop::jacke)));
        // Expected row: purchase price 4.5, sale price 9.9, quantity 1, the jacket's id.
        QCOMPARE(lastSale(), (QVariantList { 4.5, 9.9, 1, Shop::jacke.id }));
        // The status counts successful bookings after a scan: "Ok 1" here, "Ok 2" after the lamp.
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 1"));
        // The code field is emptied, ready for the next scan.
        QCOMPARE(t.code()->text(), QString());
        QCOMPARE(t.list()->rowCount(), listed + 1);

        QVERIFY(t.scan(code(Shop::lampe)));
        QCOMPARE(lastSale(), (QVariantList { 10.0, 25.0, 1, Shop::lampe.id }));
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 2"));
        // Two bookings added to the rows the fixture started with.
        QCOMPARE(salesCount(), t.shop.sales().size() + 2);

        // The list after the bookings is the list read anew.
        const QStringList shown = t.listed();
        // The newest sale is listed first; only the end of the row text, from the contract onward,
        // is checked.
        QVERIFY(shown.first().endsWith("|102|3|Tischlampe Messing|1|25.00 €"));
        // Rereading the page and getting the same rows proves the list after booking was already
        // the full list.
        t.page.refreshPage(false);
        QCOMPARE(t.listed(), shown);
        QCOMPARE(dialogLog(), QStringList());
    }

    void refusedCodes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("code");
        // The value for contract 102, article 1, shifted by one and written in upper-case base 36.
        // It is well formed as text, but its check no longer fits.
        const auto wrongCheck
            = QString::number(ArtikelBarcode::codeValue(102, 1) + 1, 36).toUpper();
        QTest::newRow("wrong check number") << "" << wrongCheck;
        QTest::newRow("0") << ""
                           << "0";
        QTest::newRow("A") << ""
                           << "A";
        QTest::newRow("x!") << ""
                            << "x!";
        QTest::newRow("2T: no contract digits") << ""
                                                << "2T";
        // Removes contract 101, so a code that is valid in form names a contract that no longer
        // exists.
        QTest::newRow("deleted contract")
            << "DELETE FROM Vertrag WHERE ID = 101" << ArtikelBarcode::encode(101, 2);
        // Article 4 of contract 102 lies beyond that contract's count of articles.
        QTest::newRow("article past the count") << "" << ArtikelBarcode::encode(102, 4);
    }
    void refusedCodes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, code);
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        // The SQL runs before enter(), so the page opens on the changed database.
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        QVERIFY(t.enter());
        const int before = salesCount();
        // A selection is made first, so that the checks below show the refusal also clears the
        // typed boxes.
        t.select(Shop::vertragLaufend, 1);
        QVERIFY(t.scan(code));
        // Exactly one dialog, the refusal, and no new row.
        QCOMPARE(dialogLog(), QStringList(kCodeRefused));
        QCOMPARE(salesCount(), before);
        // refreshed: code and boxes empty, no article
        QCOMPARE(t.code()->text(), QString());
        QCOMPARE(t.vertrag()->text(), QString());
        QCOMPARE(t.label("labelBezeichnung"), QString());
    }

    // --- the stored row -----------------------------------------------------------------

    void storedRow_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("vertrag");
        QTest::addColumn<int>("artikel");
        QTest::addColumn<QString>("typedCount"); // empty: as selected
        QTest::addColumn<QString>("typedPrice");
        QTest::addColumn<bool>("direct"); // sell(now, count, sellPrice) instead of Return
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("sellPrice");
        QTest::addColumn<QVariantList>("stored"); // EK, VK, Menge, Artikel; empty: refused
        const QString none;
        // With direct, a count of -1 takes the quantity box, 0 is refused, and a larger number is
        // capped at the stock. A price of -1 or 0 takes the price box. The ints and doubles of the
        // other rows are ignored.
        QTest::newRow("running commission") << none << 102 << 1 << none << none << false << -1
                                            << -1.0 << QVariantList { 4.5, 9.9, 1, Shop::jacke.id };
        QTest::newRow("cash purchase") << none << 103 << 3 << none << none << false << -1 << -1.0
                                       << QVariantList { 0.0, 25.0, 1, Shop::jeans.id };
        // A contract that has ended still books at the selling price, storing purchase price 0.0.
        QTest::newRow("ended contract") << none << 101 << 2 << none << none << false << -1 << -1.0
                                        << QVariantList { 0.0, 4.0, 1, Shop::wollschal.id };
        // Contract 50 has no article 1: the row is stored with Artikel -1 and the typed price 7.
        QTest::newRow("without article") << none << 50 << 1 << none << "7" << false << -1 << -1.0
                                         << QVariantList { 0.0, 7.0, 1, -1 };
        // Two decimals survive: "12345,67" is stored as 12345.67.
        QTest::newRow("price at full precision")
            << none << 102 << 3 << none << "12345,67" << false << -1 << -1.0
            << QVariantList { 10.0, 12345.67, 1, Shop::lampe.id };
        // As the lists show money: a German spin box took the point for thousands (450.00).
        QTest::newRow("price typed with a point")
            << none << 102 << 1 << none << "4.50" << false << -1 << -1.0
            << QVariantList { 4.5, 4.5, 1, Shop::jacke.id };
        // Point as the thousands separator and comma as the decimal: "1.234,56" becomes 1234.56.
        QTest::newRow("price with thousands")
            << none << 102 << 3 << none << "1.234,56" << false << -1 << -1.0
            << QVariantList { 10.0, 1234.56, 1, Shop::lampe.id };
        // Sets the stock of article ID 7, the lamp, to three. A direct count of 5 is then stored
        // as 3.
        const QString threeLamps = "UPDATE Artikel SET EinkaufsMenge = 3 WHERE ID = 7";
        QTest::newRow("count above the stock")
            << threeLamps << 102 << 3 << none << none << true << 5 << -1.0
            << QVariantList { 10.0, 25.0, 3, Shop::lampe.id };
        // The typed quantity 2 is booked because the direct count is -1.
        QTest::newRow("count -1 books the box")
            << threeLamps << 102 << 3 << "2" << none << true << -1 << -1.0
            << QVariantList { 10.0, 25.0, 2, Shop::lampe.id };
        // Count 0 is refused with the "fill all fields" warning, so stored is empty.
        QTest::newRow("count 0") << none << 102 << 3 << none << none << true << 0 << -1.0
                                 << QVariantList {};
        // 9.999 is stored as 10.0, rounded to two decimals.
        QTest::newRow("sellPrice 9.999") << none << 102 << 3 << none << none << true << -1 << 9.999
                                         << QVariantList { 10.0, 10.0, 1, Shop::lampe.id };
        // A price of 0 falls back to the box's price, 25.0.
        QTest::newRow("sellPrice 0 keeps the box")
            << none << 102 << 3 << none << none << true << -1 << 0.0
            << QVariantList { 10.0, 25.0, 1, Shop::lampe.id };
    }
    void storedRow()
    {
        QFETCH(QString, setup);
        QFETCH(int, vertrag);
        QFETCH(int, artikel);
        QFETCH(QString, typedCount);
        QFETCH(QString, typedPrice);
        QFETCH(bool, direct);
        QFETCH(int, count);
        QFETCH(double, sellPrice);
        QFETCH(QVariantList, stored);
        Till t;
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        QVERIFY(t.enter());
        const int before = salesCount();
        t.select(vertrag, artikel);
        if (!typedCount.isEmpty())
            type(t.anzahl(), typedCount);
        if (!typedPrice.isEmpty())
            type(t.preis(), typedPrice);
        bool booked = false;
        // Passing a null QDateTime lets the page choose the key. Only sell() reports through
        // booked. The Return path leaves booked false, which is why the check below compares
        // booked with direct.
        if (direct)
            t.page.sell(QDateTime(), count, sellPrice, &booked);
        else
            QVERIFY(t.confirm());
        // An empty expected row marks a refusal: one warning, no new row, nothing reported as
        // booked.
        if (stored.isEmpty()) {
            QCOMPARE(dialogLog(), QStringList("Warning|Warnung|Bitte alle Felder ausfüllen!"));
            QCOMPARE(salesCount(), before);
            QVERIFY(!booked);
            return;
        }
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(salesCount(), before + 1);
        QCOMPARE(lastSale(), stored);
        QCOMPARE(booked, direct);
        // An empty contract box shows that the page was refreshed after the booking.
        QCOMPARE(t.vertrag()->text(), QString()); // refreshed
    }

    // Refused entries keep everything as typed and put the clerk back on the position.
    void refusals_data()
    {
        QTest::addColumn<int>("artikel");
        QTest::addColumn<QString>("typedCount");
        QTest::addColumn<QString>("message");
        // The second article of the running contract has no stock left.
        QTest::newRow("stock 0") << 2 << ""
                                 << "Kein Bestand!";
        // Article 0 stands for no position being selected.
        QTest::newRow("no position") << 0 << ""
                                     << "Bitte alle Felder ausfüllen!";
        QTest::newRow("quantity 0") << 1 << "0"
                                    << "Bitte alle Felder ausfüllen!";
    }
    void refusals()
    {
        QFETCH(int, artikel);
        QFETCH(QString, typedCount);
        QFETCH(QString, message);
        Till t;
        QVERIFY(t.enter());
        const int before = salesCount();
        // With artikel 0 only the contract is selected.
        t.select(Shop::vertragLaufend, artikel);
        if (!typedCount.isEmpty())
            type(t.anzahl(), typedCount);
        // The description shown before Return must still be shown after the refusal.
        const QString name = t.label("labelBezeichnung");
        // Focus is put on the contract box first, so that the focus check at the end proves the
        // refusal moves it to the article box.
        t.vertrag()->setFocus();
        QVERIFY(t.confirm());
        QCOMPARE(dialogLog(), QStringList("Warning|Warnung|" + message));
        QCOMPARE(salesCount(), before);
        // The running contract's number stays as typed.
        QCOMPARE(t.vertrag()->text(), QString("102"));
        QCOMPARE(t.artikel()->value(), artikel);
        QCOMPARE(t.label("labelBezeichnung"), name);
        QVERIFY(t.artikel()->hasFocus());
    }

    // A box that shows nothing books nothing, although it still holds its last value:
    // Return reaches "Bestätigen" before the box reads its text.
    void emptiedBoxBooksNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("quantity emptied") << "spinBoxAnzahl"
                                          << "";
        QTest::newRow("quantity above the stock, refused") << "spinBoxAnzahl"
                                                           << "9";
        QTest::newRow("price emptied") << "doubleSpinBoxPreis"
                                       << "";
    }
    void emptiedBoxBooksNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        Till t;
        QVERIFY(t.enter());
        const int before = salesCount();
        t.select(Shop::vertragLaufend, Shop::lampe.nr);
        // The box is looked up by its object name, taken from the data row.
        auto *field = child<QAbstractSpinBox>(t.page, qPrintable(box));
        field->setFocus();
        type(field, typed);
        // The price box still shows its currency suffix, and the quantity box nothing. The "9" row
        // ends up empty too, because the quantity box does not accept more than the stock.
        QCOMPARE(field->text().trimmed(), box == "doubleSpinBoxPreis" ? QString("€") : QString());
        // Confirming still goes through; the warning must come from the empty text, although the
        // box's value() still holds its last number.
        QVERIFY(t.confirm());
        QCOMPARE(dialogLog(), QStringList("Warning|Warnung|Bitte alle Felder ausfüllen!"));
        QCOMPARE(salesCount(), before);
    }

    // --- write-off ----------------------------------------------------------------------

    void writeOff_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("vertrag");
        QTest::addColumn<int>("artikel");
        QTest::addColumn<bool>("booked");
        const QString none;
        // Only the ended contract allows a write-off.
        QTest::newRow("ended contract") << none << 101 << 2 << true;
        QTest::newRow("running, NULL") << none << 102 << 1 << false;
        // An empty end date counts as running, like NULL.
        QTest::newRow("running, empty")
            << "UPDATE Vertrag SET Vertragsende = '' WHERE ID = 102" << 102 << 1 << false;
        // The value '-1' in the end date also counts as running.
        QTest::newRow("end prepared")
            << "UPDATE Vertrag SET Vertragsende = '-1' WHERE ID = 102" << 102 << 1 << false;
        QTest::newRow("cash purchase") << none << 103 << 3 << false;
        QTest::newRow("missing article") << none << 50 << 1 << false;
    }
    void writeOff()
    {
        QFETCH(QString, setup);
        QFETCH(int, vertrag);
        QFETCH(int, artikel);
        QFETCH(bool, booked);
        Till t;
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        // enter(true) opens the page for write-off: the title label reads "Austragen" and the
        // price, its label and the import button are hidden.
        QVERIFY(t.enter(true));
        QCOMPARE(t.label("label_15"), QString("Austragen"));
        for (const char *hidden : { "label_6", "doubleSpinBoxPreis", "toolButtonImport" })
            QVERIFY(child<QWidget>(t.page, hidden)->isHidden());
        const int before = salesCount();
        // An ended contract shown first must not let the next one through.
        t.select(Shop::vertragBeendet, 2);
        // The second selection replaces the ended contract, so each row is judged on its own
        // contract.
        t.select(vertrag, artikel);
        QVERIFY(t.confirm());
        if (booked) {
            QCOMPARE(dialogLog(), QStringList());
            // A write-off stores both prices as 0.0 with quantity 1 for the scarf.
            QCOMPARE(lastSale(), (QVariantList { 0.0, 0.0, 1, Shop::wollschal.id }));
        } else {
            QCOMPARE(dialogLog(),
                QStringList("Warning|Warnung|Artikel aus laufenden Verträgen können nicht "
                            "ausgetragen werden!"));
            QCOMPARE(salesCount(), before);
        }
    }

    // --- keys and failures --------------------------------------------------------------

    void bookingsOfOneMillisecondGetConsecutiveKeys()
    {
        Till t;
        QVERIFY(t.enter());
        // The fixture's last sale holds the key of that moment already.
        const QString taken = t.shop.sales().last().dateTime;
        // Parsed in the same format the keys are stored in, so that adding milliseconds gives
        // comparable strings.
        const QDateTime moment = QDateTime::fromString(taken, "yyyy-MM-dd hh:mm:ss.zzz");
        // Two bookings of the lamp with the same requested moment; each must report booked.
        for (int i = 0; i < 2; ++i) {
            t.select(Shop::vertragLaufend, 3);
            bool booked = false;
            t.page.sell(moment, -1, -1, &booked);
            QVERIFY(booked);
        }
        // Artikel 7 is the lamp's id, the same id the UPDATE in storedRow_data uses.
        QSqlQuery query("SELECT DateTime FROM Verkauf WHERE Artikel = 7 ORDER BY DateTime");
        QStringList keys;
        while (query.next())
            keys << query.value(0).toString();
        QCOMPARE(keys,
            (QStringList { moment.addMSecs(1).toString("yyyy-MM-dd hh:mm:ss.zzz"),
                moment.addMSecs(2).toString("yyyy-MM-dd hh:mm:ss.zzz") }));
    }

    // Return held down books once: the keyboard's repeats click nothing, ask nothing, and
    // reach no field either, neither the code field nor a number box. The next press books.
    void heldReturnBooksOnce()
    {
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        const int before = salesCount();
        const ReturnPresses reached;
        // Queues a held Return with repeats, processes events, and is true once the queued input
        // is drained.
        const auto holdReturn = [] {
            queuedInput::hold(Qt::Key_Return, 5);
            QCoreApplication::processEvents();
            return queuedInput::waiting() == 0;
        };

        // Types the code without Return, so the held key is what confirms the scan.
        QTest::keyClicks(t.code(), code(Shop::jacke));
        QVERIFY(t.code()->hasFocus());
        QVERIFY(holdReturn());
        QCOMPARE(salesCount(), before + 1);
        QCOMPARE(lastSale(), (QVariantList { 4.5, 9.9, 1, Shop::jacke.id }));

        // Second round by numbers, with the focus on the quantity box instead of the code field.
        t.select(Shop::vertragLaufend, Shop::lampe.nr);
        t.anzahl()->setFocus();
        QVERIFY(holdReturn());
        QCOMPARE(salesCount(), before + 2);
        QCOMPARE(lastSale(), (QVariantList { 10.0, 25.0, 1, Shop::lampe.id }));
        QCOMPARE(dialogLog(), QStringList());
        // Zero means no Return press, neither the first nor a repeat, was delivered to any widget
        // while the key was held.
        QCOMPARE(reached.count(), 0);
    }

    // However the keyboard's repeats come (marked by Qt, a plain release and press under one
    // time stamp as X sends them on a busy machine, or marked presses alone), Return held after
    // a scan books once and reaches no field; the code scanned after the release books.
    void heldReturnAfterAScanBooksOnce_data()
    {
        QTest::addColumn<queuedInput::Repeats>("repeats");
        // One row for each kind of key repeat that queuedInput provides.
        for (const auto &[repeats, name] : queuedInput::kRepeatKinds)
            QTest::newRow(name) << repeats;
    }
    void heldReturnAfterAScanBooksOnce()
    {
        QFETCH(queuedInput::Repeats, repeats);
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        const int before = salesCount();
        const ReturnPresses reached;
        t.code()->setFocus();
        // The queued input runs in order: first code, held Return, then the second code ending in
        // a newline.
        queuedInput::type(code(Shop::jacke));
        queuedInput::hold(Qt::Key_Return, 10, repeats);
        queuedInput::type(code(Shop::lampe) + "\n");
        // Waits until all queued input has been delivered, then handles what it left behind.
        QTRY_COMPARE(queuedInput::waiting(), 0);
        QCoreApplication::processEvents();

        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(salesCount(), before + 2);
        QCOMPARE(lastSale(), (QVariantList { 10.0, 25.0, 1, Shop::lampe.id }));
        // Two bookings: the held Return booked the jacket once and the newline booked the lamp.
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 2"));
        QCOMPARE(t.code()->text(), QString());
        QCOMPARE(reached.count(), 0);
    }

    void failedInsertIsNoBooking()
    {
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        QVERIFY(t.scan(code(Shop::jacke)));
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 1"));
        // The trigger aborts every insert into Verkauf with the message "Kasse gesperrt".
        TestWorkdir::exec("CREATE TRIGGER gesperrt BEFORE INSERT ON Verkauf "
                          "BEGIN SELECT RAISE(ABORT, 'Kasse gesperrt'); END");
        const int before = salesCount();
        t.select(Shop::vertragLaufend, 3);
        // Starts as true so the check shows that sell() sets it to false on failure.
        bool booked = true;
        t.page.sell(QDateTime(), -1, -1, &booked);
        QVERIFY(!booked);
        QCOMPARE(salesCount(), before);
        QCOMPARE(dialogLog().size(), 1);
        // One SQL error box whose text begins with the trigger's message.
        QVERIFY(dialogLog().first().startsWith("Warning|SQL-Fehler|Kasse gesperrt"));
        // The status and description stay as they were: without a booking the page is not
        // refreshed, and the selection remains for another try.
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 1"));
        QCOMPARE(t.label("labelBezeichnung"), QString("Tischlampe Messing")); // not refreshed

        TestWorkdir::exec("DROP TRIGGER gesperrt");
        // With the trigger gone, Return books the same selection, and the status moves to 2.
        QVERIFY(t.confirm());
        QCOMPARE(salesCount(), before + 1);
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 2"));
    }

    // A read that failed under another program's lock is no "no such article": nothing of it
    // is shown, and Return after the lock reads the selection again, shows it and books
    // nothing the clerk has not seen.
    void unreadSelectionBooksNothing_data()
    {
        QTest::addColumn<bool>("contractUnderLock");
        QTest::newRow("article typed under the lock") << false;
        QTest::newRow("contract typed under the lock") << true;
    }
    void unreadSelectionBooksNothing()
    {
        QFETCH(bool, contractUnderLock);
        Till t;
        QVERIFY(t.enter());
        const int before = salesCount();
        // Types all but the last digit before the lock, so that only the final keystroke triggers
        // a read under the lock.
        type(t.vertrag(), contractUnderLock ? "10" : "102");
        {
            SqliteTool other(t.dir.path("db.sqlite"));
            // The other connection holds an exclusive lock until it goes out of scope at the end
            // of this block.
            QVERIFY(other.run("BEGIN EXCLUSIVE;"));
            QTest::keyClicks(
                contractUnderLock ? t.vertrag() : t.artikel(), contractUnderLock ? "2" : "1");
            // A failed read leaves the stock and description empty instead of showing "no such
            // article".
            QCOMPARE(t.label("labelBestand"), QString());
            QCOMPARE(t.label("labelBezeichnung"), QString());
        }
        if (contractUnderLock)
            type(t.artikel(), "1");
        // A price typed before the article was read must not be booked.
        type(t.preis(), "12,50");
        QVERIFY(t.confirm());
        QCOMPARE(salesCount(), before);
        const QStringList log = dialogLog();
        // Two dialogs: the SQL error from the read under the lock, then kReadNow on Return.
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.first().startsWith("Warning|SQL-Fehler|"), qPrintable(log.first()));
        QCOMPARE(log.last(), kReadNow);
        QCOMPARE(t.label("labelBezeichnung"), QString("Damenjacke Wolle"));
        // Return read the selection again and now shows the jacket and its stock.
        QCOMPARE(t.label("labelBestand"), QString("2"));

        // Clears the dialog records, so that the next comparison sees only what the second Return
        // shows.
        Dialogs::takeRecords();
        QVERIFY(t.confirm());
        QCOMPARE(dialogLog(), QStringList());
        // The stored price is the jacket's 9.9, not the 12,50 typed before it was shown.
        QCOMPARE(lastSale(), (QVariantList { 4.5, 9.9, 1, Shop::jacke.id }));
    }

    // The contract's term decides whether a consignor is owed: a failed read of it stores
    // nothing, rather than a cash purchase owed to a consignor.
    void unreadTermBooksNothing()
    {
        Till t;
        QVERIFY(t.enter());
        const int before = salesCount();
        t.select(Shop::vertragAnkauf, Shop::jeans.nr);
        // Renaming Laufzeit makes every read of the contract's term fail with an SQL error.
        TestWorkdir::exec("ALTER TABLE Vertrag RENAME COLUMN Laufzeit TO Dauer");
        // Its texts() must stay empty: the single error box may not appear while a transaction is
        // open.
        const BoxesInTransaction inTransaction;
        QVERIFY(t.confirm());
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY2(
            dialogLog().first().startsWith("Warning|SQL-Fehler|"), qPrintable(dialogLog().first()));
        QCOMPARE(inTransaction.texts(), QStringList());
        QCOMPARE(salesCount(), before);
        // The description stays, so the clerk can confirm again once the read works.
        QCOMPARE(t.label("labelBezeichnung"), QString("Jeans Gr. 38")); // kept for another try
    }

    // Another program sells the last piece between the page's read and Return: nothing is
    // stored, one box (after the transaction) says so, and the page shows the new stock.
    void lastPieceSoldElsewhere_data()
    {
        QTest::addColumn<bool>("austragen");
        QTest::addColumn<int>("vertrag");
        QTest::addColumn<int>("artikel");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("menge"); // delivered, so that one piece is left
        QTest::newRow("sale") << false << Shop::vertragLaufend << Shop::lampe.nr << Shop::lampe.id
                              << 1;
        QTest::newRow("write-off")
            << true << Shop::vertragBeendet << Shop::wollschal.nr << Shop::wollschal.id << 2;
    }
    void lastPieceSoldElsewhere()
    {
        QFETCH(bool, austragen);
        QFETCH(int, vertrag);
        QFETCH(int, artikel);
        QFETCH(int, id);
        QFETCH(int, menge);
        Till t;
        // Sets the delivered quantity so that exactly one piece is left before the other program
        // sells.
        TestWorkdir::exec(
            QString("UPDATE Artikel SET EinkaufsMenge = %1 WHERE ID = %2").arg(menge).arg(id));
        QVERIFY(t.enter(austragen));
        t.select(vertrag, artikel);
        QCOMPARE(t.label("labelBestand"), QString("1"));
        const int before = salesCount();
        {
            // A second connection inserts a sale of the same article after the page has read its
            // stock of 1.
            SqliteTool other(t.dir.path("db.sqlite"));
            QVERIFY(other.run(
                QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                        "VerkaufsMenge, Artikel) VALUES ('2030-01-01 10:00:00.000', 0, 1, 1, %1);")
                    .arg(id)));
        }
        const BoxesInTransaction inTransaction;
        QVERIFY(t.confirm());
        QCOMPARE(dialogLog(), QStringList(kChanged));
        QCOMPARE(inTransaction.texts(), QStringList());
        // The single new row is the other program's; the page stored nothing.
        QCOMPARE(salesCount(), before + 1); // the other program's
        // The page shows the stock read anew, 0.
        QCOMPARE(t.label("labelBestand"), QString("0"));
        // Nothing left open: another program can write.
        SqliteTool again(t.dir.path("db.sqlite"));
        // BEGIN IMMEDIATE fails while another connection holds a write lock, so success shows the
        // page left no transaction open.
        QVERIFY(again.run("BEGIN IMMEDIATE; ROLLBACK;"));
    }

    // --- deleting a sale ----------------------------------------------------------------

    void deleteWithoutCurrentRowDoesNothing()
    {
        Till t;
        QVERIFY(t.enter());
        const QStringList listed = t.listed();
        // Clicking delete with no current row changes neither the list nor the table, and shows no
        // dialog.
        click(button(t.page, "pushButtonLoeschen"));
        QCOMPARE(t.listed(), listed);
        QCOMPARE(salesCount(), t.shop.sales().size());
        QCOMPARE(dialogLog(), QStringList());
    }

    void deleteSale_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("sale"); // index in the fixture's sales
        QTest::addColumn<QString>("box"); // empty: deleted without a question
        // Sale 6 of the fixture is unpaid and is deleted without a question. Sale 4 is paid out
        // and refused.
        QTest::newRow("unpaid") << "" << 6 << "";
        QTest::newRow("paid out") << "" << 4
                                  << "Critical|Fehler|Bereits ausgezahlt, löschen nicht möglich!";
        // Renaming Auszahldatum makes the paid-out check fail, which must show an SQL error and
        // keep the row.
        QTest::newRow("check fails") << "ALTER TABLE Verkauf RENAME COLUMN Auszahldatum TO Bezahlt"
                                     << 6 << "Warning|SQL-Fehler";
    }
    void deleteSale()
    {
        QFETCH(QString, setup);
        QFETCH(int, sale);
        QFETCH(QString, box);
        Till t;
        QVERIFY(t.enter());
        // The DateTime key identifies the sale both in the list and in the table.
        const QString key = t.shop.sales().at(sale).dateTime;
        QVERIFY(t.clickSale(key));
        // The schema change runs after the row is selected, so that only the check during deletion
        // meets it.
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        const BoxesInTransaction inTransaction;
        click(button(t.page, "pushButtonLoeschen"));
        // No box may be shown while a transaction is open.
        QCOMPARE(inTransaction.texts(), QStringList());
        // Counts rows still carrying the key: 0 after a deletion, 1 after a refusal.
        const int left
            = TestWorkdir::scalar("SELECT COUNT(*) FROM Verkauf WHERE DateTime = '" + key + "'")
                  .toInt();
        if (box.isEmpty()) {
            QCOMPARE(dialogLog(), QStringList());
            QCOMPARE(left, 0);
            QCOMPARE(t.list()->findItems(key, Qt::MatchExactly).size(), 0);
        } else {
            QCOMPARE(dialogLog().size(), 1);
            QVERIFY2(dialogLog().first().startsWith(box), qPrintable(dialogLog().first()));
            QCOMPARE(left, 1);
            QCOMPARE(t.list()->findItems(key, Qt::MatchExactly).size(), 1);
        }
        // One row fewer than the fixture's sales only when the deletion went through.
        QCOMPARE(salesCount(), t.shop.sales().size() - (box.isEmpty() ? 1 : 0));
    }
};

// QTEST_MAIN creates the application object the page's widgets need before running the slots in
// order.
QTEST_MAIN(TestBooking)
#include "tst_booking.moc"
