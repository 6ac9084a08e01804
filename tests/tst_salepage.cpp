/*
 * Drives the running sale page through the Till fixture, which holds a fixture shop database. The
 * tests cover what entering the page resets and shows depending on the label printer setting, and
 * how settings that cannot be read are reported. They also check how many days of past sales the
 * list holds and how its rows look, what choosing a contract and an article fills in (name, stock,
 * quantity range, price), and how an article's pictures are stepped through and enlarged. Every
 * box the page shows lands in dialogLog as a "type|title|text" string, so a test expects an empty
 * log when nothing should be reported.
 */
#include "support/pictures.h"
#include "support/tilldriver.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

using namespace pages;
using Artikel = ShopFixture::Artikel;

namespace {

// The channels may differ by less than 40 each, to absorb colour shifts from JPEG storage. For
// example, (230,20,10) counts as red: its channels are off by 25, 20 and 10. An invalid colour,
// meaning nothing is shown, never matches.
bool near(const QColor &a, const QColor &b)
{
    return a.isValid() && qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
        && qAbs(a.blue() - b.blue()) < 40;
}

// The listed line of a fixture sale.
QString line(const ShopFixture::Sale &s)
{
    // The article starts as all zeros and empty texts. A sale whose article matches no fixture
    // article, such as a till sale with Artikel -1, therefore lists as contract 0, position 0 and
    // an empty name. If ids repeat, the last match wins.
    Artikel a { 0, 0, 0, "", 0, 0, 0, 0, 0, 0, "", "", "" };
    for (const Artikel &candidate : ShopFixture::artikel())
        if (candidate.id == s.artikel)
            a = candidate;
    // The fields are joined with "|" in the order date, contract, position, name, quantity, price.
    // The price always has two decimals with a point and " €", so 3.5 becomes "3.50 €".
    return QStringList { s.dateTime, QString::number(a.vertrag), QString::number(a.nr),
        QString::fromUtf8(a.bezeichnung), QString::number(s.menge),
        QString::number(s.verkaufsPreis, 'f', 2) + " €" }
        .join('|');
}

} // namespace

class TestSalePage : public QObject
{
    Q_OBJECT
private slots:
    // German becomes the default locale for every slot of this run, so the page parses and formats
    // numbers as it would in the shop.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // --- page entry ---------------------------------------------------------------------

    void entryState_data()
    {
        // The page is expected to show the barcode input only when a label printer is set.
        QTest::addColumn<QString>("printer"); // empty: no row
        QTest::addColumn<bool>("codeInput");
        QTest::newRow("label printer") << "Etiketten" << true;
        QTest::newRow("empty label printer") << "" << false;
    }
    // The checks run twice on the same Till, once for each value of austragen, so both modes of
    // the page must come up in the same reset state.
    void entryState()
    {
        QFETCH(QString, printer);
        QFETCH(bool, codeInput);
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", printer);
        for (bool austragen : { false, true }) {
            QVERIFY(t.enter(austragen));
            // vertragAnkauf is contract 103, the last fixture contract, so the caption names it
            // and the contract box cannot go past it.
            QCOMPARE(t.label("labelVertr"), QString("Letzter Vertrag: 103"));
            QCOMPARE(t.vertrag()->maximum(), ShopFixture::vertragAnkauf);
            // The boxes show no text at all, not "0".
            for (QSpinBox *box : { t.vertrag(), t.artikel(), t.anzahl() })
                QCOMPARE(box->text(), QString());
            QCOMPARE(t.preis()->text(), QString(" €")); // the suffix stays
            QCOMPARE(t.label("labelBestand"), QString());
            QCOMPARE(t.label("labelNeuBestand"), QString());
            QCOMPARE(t.label("labelBezeichnung"), QString());
            QVERIFY(child<QLabel>(t.page, "labelImage")->pixmap().isNull());
            QVERIFY(!button(t.page, "pushButtonNextImage")->isEnabled());
            QVERIFY(!button(t.page, "pushButtonImageDialog")->isEnabled());
            for (const char *name : { "lineEditBarcode", "labelBarcode", "labelBarcodeStatus" })
                QCOMPARE(child<QWidget>(t.page, name)->isVisible(), codeInput);
            // Focus may sit on an inner child of the expected widget, such as a spin box's line
            // edit, hence the ancestor test.
            QWidget *focus = QApplication::focusWidget();
            QWidget *expected = codeInput ? static_cast<QWidget *>(t.code()) : t.vertrag();
            QVERIFY(focus == expected || expected->isAncestorOf(focus));
        }
        // Neither entry may raise any box.
        QCOMPARE(dialogLog(), QStringList());
    }

    // A code typed while the label printer was set must not wait, hidden, for the next
    // booking once the printer is gone.
    void staleCodeGoesWithTheLabelPrinter()
    {
        // The code QDDY is typed while the printer is set. Then the printer is cleared and the
        // page is entered again; the field must be both hidden and empty.
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        QTest::keyClicks(t.code(), "QDDY");
        TestWorkdir::setSetting("Etikettendrucker", "");
        QVERIFY(t.enter());
        QVERIFY(t.code()->isHidden());
        QCOMPARE(t.code()->text(), QString());
    }

    // Settings the entry could not read are no answer: the code input stays as it was, and
    // no sales of some other span of days are listed.
    void unreadSettingsAreNoAnswer()
    {
        // Renaming Systemdaten makes every settings read fail on the second entry. Each box shown
        // must then be an SQL error, the barcode field keeps its visibility from the first entry,
        // and the list is emptied rather than filled with a default span.
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        QVERIFY(t.list()->rowCount() > 0);
        TestWorkdir::exec("ALTER TABLE Systemdaten RENAME TO Einstellungen");
        QVERIFY(t.enter());
        const QStringList log = dialogLog();
        QVERIFY(!log.isEmpty());
        for (const QString &box : log)
            QVERIFY2(box.startsWith("Warning|SQL-Fehler|"), qPrintable(box));
        QVERIFY(t.code()->isVisible());
        QCOMPARE(t.list()->rowCount(), 0);
    }

    // Shell drives the whole program from its menu: key "3" opens swSell and key "a" opens
    // swAustragen, and toMenu returns between them. An empty database means contract 0, an empty
    // list and no box on either page.
    void freshDatabaseShowsNoBox()
    {
        Shell s;
        QVERIFY(s.start());
        for (const char *page : { "swSell", "swAustragen" }) {
            s.key(page == QLatin1String("swSell") ? "3" : "a");
            QVERIFY(s.expectPage(page));
            QCOMPARE(s.field<QLabel>(page, "labelVertr")->text(), QString("Letzter Vertrag: 0"));
            QCOMPARE(s.field<QTableWidget>(page, "tableWidgetVerkauf")->rowCount(), 0);
            QVERIFY(s.toMenu());
        }
        QCOMPARE(dialogLog(), QStringList());
    }

    // --- recent sales -------------------------------------------------------------------

    void recentSales_data()
    {
        // A missing row and a value that is not a number must both behave like 0 days.
        QTest::addColumn<QString>("setting"); // null: no row
        QTest::addColumn<int>("days");
        QTest::newRow("7") << "7" << 7;
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("missing") << QString() << 0;
        QTest::newRow("not a number") << "sieben" << 0;
    }
    // Two sales of the lamp are added, at midnight of the first listed day and one millisecond
    // later. The expected list is the fixture's sales within the span plus the later of the two;
    // the midnight sale must not appear.
    void recentSales()
    {
        QFETCH(QString, setting);
        QFETCH(int, days);
        Till t;
        if (setting.isNull())
            TestWorkdir::removeSetting("AnzahlVerkauf");
        else
            TestWorkdir::setSetting("AnzahlVerkauf", setting);
        // Midnight starting the first listed day is just outside, a millisecond later inside.
        const QString midnight = t.shop.stamp(days, QTime(0, 0));
        const QString justAfter = t.shop.stamp(days, QTime(0, 0, 0, 1));
        for (const QString &stamp : { midnight, justAfter })
            TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                              "VerkaufsMenge, Artikel) VALUES ('"
                + stamp + "', 0, 12.345, 2, " + QString::number(ShopFixture::lampe.id) + ")");
        // Entering after the inserts makes the page read the list with them in place.
        QVERIFY(t.enter());

        QStringList expected;
        for (const ShopFixture::Sale &s : t.shop.salesSince(days))
            expected << line(s);
        // The fields repeat the insert: the lamp, quantity 2 and sale price 12.345.
        expected << line({ justAfter, ShopFixture::lampe.id, 2, 0, 12.345, QString() });
        // The stamps sort as text in time order, so the descending sort puts the newest sale
        // first, as the page lists it.
        std::sort(expected.begin(), expected.end(), std::greater<QString>());
        QCOMPARE(t.listed(), expected);
        QCOMPARE(dialogLog(), QStringList());
    }

    // The fixture's till sale without article, a time stamp stored in another form, and the
    // alignments of a row.
    void listedRows()
    {
        Till t;
        // The stamp keeps only its first 19 characters, "yyyy-MM-dd hh:mm:ss", and has 'T' in
        // place of the space. The page must still list it in the full form with milliseconds.
        const QString otherForm = t.shop.stamp(0, QTime(8, 15)).left(19).replace(' ', 'T');
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, VerkaufsPreis, VerkaufsMenge, Artikel) "
                          "VALUES ('"
            + otherForm + "', 1, 1, -1)");
        QVERIFY(t.enter());
        const QStringList rows = t.listed();
        // The newest row is this 8:15 sale. Its Artikel -1 matches nothing, so it lists contract
        // 0, position 0 and an empty name.
        QCOMPARE(rows.value(0), t.shop.stamp(0, QTime(8, 15)) + "|0|0||1|1.00 €");
        const QString stamp = t.shop.stamp(2, QTime(9, 5));
        QVERIFY(rows.contains(stamp + "|0|0||1|3.50 €"));
        QTableWidget *table = t.list();
        const int row = rows.indexOf(stamp + "|0|0||1|3.50 €");
        // Date, contract, position and quantity are centred, and the price is right-aligned; the
        // name column is not checked.
        for (int column : { 0, 1, 2, 4 })
            QCOMPARE(table->item(row, column)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table->item(row, 5)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    // --- selection ----------------------------------------------------------------------

    void selection_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("vertrag");
        QTest::addColumn<int>("artikel");
        QTest::addColumn<int>("artikelMax");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stock"); // labelBestand, labelNeuBestand
        QTest::addColumn<QList<int>>("quantity"); // minimum, maximum, value
        QTest::addColumn<double>("price");
        const QString none;
        // Position 0 means no article. Then the quantity keeps 0..9999 with value 1, the price is
        // 0, and the article box's maximum is 3, the number of articles in contract 102.
        QTest::newRow("position 0") << none << 102 << 0 << 3 << ""
                                    << "0 0" << QList<int> { 0, 9999, 1 } << 0.0;
        // 5 delivered, 2 sold, 1 given back
        QTest::newRow("position 1") << none << 102 << 1 << 3 << "Damenjacke Wolle"
                                    << "2 1" << QList<int> { 0, 2, 1 } << 9.9;
        // An article with nothing left gets the quantity range 0..0 with value 0.
        QTest::newRow("stock 0") << none << 102 << 2 << 3 << "Kinderstiefel 28"
                                 << "0 0" << QList<int> { 0, 0, 0 } << 5.0;
        QTest::newRow("position 3") << none << 102 << 3 << 3 << "Tischlampe Messing"
                                    << "2 1" << QList<int> { 0, 2, 1 } << 25.0;
        QTest::newRow("cash purchase") << none << 103 << 3 << 3 << "Jeans Gr. 38"
                                       << "2 1" << QList<int> { 0, 2, 1 } << 25.0;
        // Contract 50 has no row, so the article box keeps its maximum of 9999999.
        QTest::newRow("missing contract") << none << 50 << 5 << 9999999 << ""
                                          << "0 0" << QList<int> { 0, 9999, 1 } << 0.0;
        // An extra sale of 5 lamps (article 7) leaves 2 − 5 = −3 in stock. The quantity is then
        // fixed at 0, so the new stock stays −3 as well.
        QTest::newRow("negative stock")
            << "INSERT INTO Verkauf (DateTime, VerkaufsMenge, Artikel) VALUES "
               "('2001-01-01 10:00:00.000', 5, 7)"
            << 102 << 3 << 3 << "Tischlampe Messing"
            << "-3 -3" << QList<int> { 0, 0, 0 } << 25.0;
    }
    void selection()
    {
        QFETCH(QString, setup);
        QFETCH(int, vertrag);
        QFETCH(int, artikel);
        QFETCH(int, artikelMax);
        QFETCH(QString, name);
        QFETCH(QString, stock);
        QFETCH(QList<int>, quantity);
        QFETCH(double, price);
        Till t;
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        QVERIFY(t.enter());
        // select dials the contract first and then the position in it.
        t.select(vertrag, artikel);
        QCOMPARE(t.artikel()->maximum(), artikelMax);
        QCOMPARE(t.label("labelBezeichnung"), name);
        QCOMPARE(t.label("labelBestand") + " " + t.label("labelNeuBestand"), stock);
        QCOMPARE((QList<int> { t.anzahl()->minimum(), t.anzahl()->maximum(), t.anzahl()->value() }),
            quantity);
        QCOMPARE(t.preis()->value(), price);

        // Another article afterwards gets the range of its own stock.
        t.select(102, 1);
        QCOMPARE((QList<int> { t.anzahl()->minimum(), t.anzahl()->maximum(), t.anzahl()->value() }),
            (QList<int> { 0, 2, 1 }));
        QCOMPARE(t.label("labelBestand") + " " + t.label("labelNeuBestand"), QString("2 1"));
        QCOMPARE(dialogLog(), QStringList());
    }

    // --- pictures -----------------------------------------------------------------------

    void pictures()
    {
        // Three 120x90 pictures are written and stored as the lamp's image list, joined with
        // commas.
        Till t;
        const QList<QColor> colours = { Qt::red, Qt::green, Qt::blue };
        QStringList paths;
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
            // The colour is picked by the count of paths so far, so a.jpg is red, b.jpg green and
            // c.jpg blue.
            paths << writePicture(t.dir, name, colours.at(paths.size()), QSize(120, 90));
            QVERIFY(!paths.last().isEmpty());
        }
        QVERIFY(setImages(ShopFixture::lampe.id, paths.join(',')));
        QVERIFY(t.enter());
        auto *picture = child<QLabel>(t.page, "labelImage");

        t.select(102, 3);
        QVERIFY(button(t.page, "pushButtonNextImage")->isEnabled());
        QVERIFY(button(t.page, "pushButtonImageDialog")->isEnabled());
        // Each click shows the next picture and wraps from c back to a. After the fifth click the
        // view holds c, the blue one.
        for (int step : { 0, 1, 2, 0, 1 }) {
            QVERIFY2(
                near(shownColour(picture), colours.at(step)), qPrintable(QString::number(step)));
            click(button(t.page, "pushButtonNextImage"));
        }

        // The enlarged view opens on the picture shown (now c.jpg) and leaves it shown here.
        QColor inDialog;
        // The hook stands in for running the dialog: it reads the dialog's picture and accepts at
        // once.
        Dialogs::setExecHook([&](QDialog &dialog) {
            inDialog = shownColour(dialog.findChild<QLabel *>("labelImage"));
            return int(QDialog::Accepted);
        });
        click(button(t.page, "pushButtonImageDialog"));
        // Exactly one dialog is recorded, and no other box.
        QCOMPARE(dialogLog(), QStringList("Dialog|Dialog|ImageDialog"));
        QVERIFY(near(inDialog, Qt::blue));
        QVERIFY(near(shownColour(picture), Qt::blue));

        // No article at a position: the pictures stay.
        pages::type(t.artikel(), "0");
        // Typing 0 chooses no article, and the lamp's pictures and button states stay as they
        // were.
        QVERIFY(near(shownColour(picture), Qt::blue));
        QVERIFY(button(t.page, "pushButtonNextImage")->isEnabled());

        // An article without pictures: one empty path, buttons on, nothing shown.
        pages::type(t.artikel(), "1");
        // A click on the next button with an empty path list still shows nothing.
        QVERIFY(picture->pixmap().isNull());
        QVERIFY(button(t.page, "pushButtonNextImage")->isEnabled());
        click(button(t.page, "pushButtonNextImage"));
        QVERIFY(picture->pixmap().isNull());

        // A new entry forgets them.
        QVERIFY(t.enter());
        // Entering the page again clears the picture and disables the dialog button.
        QVERIFY(picture->pixmap().isNull());
        QVERIFY(!button(t.page, "pushButtonImageDialog")->isEnabled());
    }
};

QTEST_MAIN(TestSalePage)
#include "tst_salepage.moc"
