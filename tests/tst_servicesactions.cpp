/*
 * Exercises the actions of the service page through the ServiceDesk fixture and the shop database.
 * The actions are changing an article's texts, category, pictures, prices and quantity, giving
 * pieces back with a printed receipt, reprinting contracts and labels, deleting a contract behind
 * a password and a question, and exporting a contract as CSV. The results are read back from the
 * database with direct SQL helpers and from the printer output with printedTexts. Failures are
 * forced with triggers that abort a write, or with a renamed table. Several tests change the
 * database through a separate connection between the page's read and the clerk's click. The page
 * must then detect the change, store and print nothing, show one warning and reload what it shows;
 * BoxesInTransaction confirms that no box appears while the program holds an open transaction.
 */
#include "app/numbers.h"
#include "printing/csvexport.h"
#include "support/pictures.h"
#include "support/printhelpers.h"
#include "support/servicesdriver.h"
#include "support/sqlitetool.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtTest>

#include <sqlite3.h>

using pages::child;

namespace {

// The column name goes into the SQL text unchanged, so it must be an existing Artikel column.
QVariant stored(const QString &column, int artikelId)
{
    return TestWorkdir::scalar(
        QString("SELECT %1 FROM Artikel WHERE ID = %2").arg(column).arg(artikelId));
}

// Every row that belongs to a contract: its own, its articles', their sales' and returns'.
int rowsOf(int vertrag)
{
    // The article subquery is used twice, to count the sales and the returns of those articles. A
    // contract with 3 articles, 2 sales and no returns counts 1 + 3 + 2 + 0 = 6.
    const QString articles = QString("(SELECT ID FROM Artikel WHERE Vertrag = %1)").arg(vertrag);
    return TestWorkdir::scalar(
        QString("SELECT (SELECT COUNT(*) FROM Vertrag WHERE ID = %1) "
                "+ (SELECT COUNT(*) FROM Artikel WHERE Vertrag = %1) "
                "+ (SELECT COUNT(*) FROM Verkauf WHERE Artikel IN %2) "
                "+ (SELECT COUNT(*) FROM Zurueckgegeben WHERE Artikel IN %2)")
            .arg(vertrag)
            .arg(articles))
        .toInt();
}

int allRows()
{
    // Customers are counted too, so a deletion that also removed a customer would show up in the
    // totals.
    return TestWorkdir::scalar("SELECT (SELECT COUNT(*) FROM Vertrag) + (SELECT COUNT(*) FROM "
                               "Artikel) + (SELECT COUNT(*) FROM Verkauf) + (SELECT COUNT(*) "
                               "FROM Zurueckgegeben) + (SELECT COUNT(*) FROM Kunde)")
        .toInt();
}

// Any change of that table fails with the message "gesperrt".
void lock(const char *table, const char *event)
{
    // The trigger is named after the table and the event, so there can be one per pair.
    // RAISE(ABORT) fails the statement with "gesperrt" in the error text, which the tests then
    // look for after "SQL-Fehler|".
    TestWorkdir::exec(QString("CREATE TRIGGER sperre_%1_%2 BEFORE %2 ON %1 BEGIN SELECT "
                              "RAISE(ABORT, 'gesperrt'); END")
                          .arg(table, event));
}

// Every article with every column, to see that nothing of it changed.
QString articleTable()
{
    // quote() writes each value as an SQL literal, so NULL, '' and 0 stay apart. Any change to any
    // column or row therefore changes the text.
    return TestWorkdir::scalar(
        "SELECT group_concat(quote(ID) || quote(Vertrag) || quote(Bezeichnung) || "
        "quote(EinkaufsMenge) || quote(EinkaufsPreis) || quote(VerkaufsPreis) || quote(EAN) || "
        "quote(ISBN) || quote(Images) || quote(Kategorie) || quote(Beschreibung), ';') "
        "FROM (SELECT * FROM Artikel ORDER BY ID)")
        .toString();
}

// Counts the boxes shown while the program holds a transaction: another program could not
// even read while one of them waits for the clerk.
struct BoxesInTransaction
{
    // The number of boxes recorded while the connection was outside autocommit mode.
    int count = 0;
    // The Qt SQLite driver's handle is a QVariant holding the sqlite3 pointer, so constData points
    // at that pointer. sqlite3_get_autocommit returns 0 while a transaction is open, and the hook
    // checks it for every recorded box.
    BoxesInTransaction()
    {
        sqlite3 *handle = *static_cast<sqlite3 *const *>(
            QSqlDatabase::database().driver()->handle().constData());
        Dialogs::setRecordHook([this, handle](const Dialogs::Record &) {
            if (!sqlite3_get_autocommit(handle))
                ++count;
        });
    }
    // The hook captures this, so it must be removed before the object goes away.
    ~BoxesInTransaction() { Dialogs::setRecordHook({}); }
};

} // namespace

class TestServicesActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Each text (and the category) typed over the lamp, the third article of the running
    // contract, and taken over with its button.
    void changes_data()
    {
        // The stored value is what the page makes of the typed text. In the name, runs of spaces
        // collapse, the ends are trimmed and the apostrophe becomes a space. In the description,
        // line breaks and indentation become single spaces. The EAN is trimmed. The picture paths
        // are stored exactly as typed, apostrophe and double space included.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("name") << "lineEdit_bz"
                              << "  Tischlampe   O'Neill  "
                              << "pushButton_bz"
                              << "Bezeichnung" << QVariant("Tischlampe O Neill")
                              << "Bezeichnung ändern erfolgreich.";
        QTest::newRow("description of three lines")
            << "textEditBeschreibung"
            << "Höhe 40 cm\nMessing,\n  poliert"
            << "pushButtonBeschreibung"
            << "Beschreibung" << QVariant("Höhe 40 cm Messing, poliert")
            << "Beschreibung ändern erfolgreich.";
        QTest::newRow("EAN") << "lineEditEAN"
                             << " 4012345678901 "
                             << "pushButtonEAN"
                             << "EAN" << QVariant("4012345678901") << "EAN ändern erfolgreich.";
        QTest::newRow("ISBN") << "lineEditISBN"
                              << "978-3-16-148410-0"
                              << "pushButtonISBN"
                              << "ISBN" << QVariant("978-3-16-148410-0")
                              << "ISBN ändern erfolgreich.";
        QTest::newRow("category") << "spinBoxKategorie"
                                  << "5"
                                  << "pushButtonKategorie"
                                  << "Kategorie" << QVariant(5) << "Kategorie ändern erfolgreich.";
        QTest::newRow("pictures, as chosen")
            << "lineEditImages"
            << "/bilder/O'Neill  Lampe.png,/bilder/b.png"
            << "pushButtonImages"
            << "Images" << QVariant("/bilder/O'Neill  Lampe.png,/bilder/b.png")
            << "Bilder ändern erfolgreich.";
    }
    void changes()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        ServiceDesk desk;
        const int lampe = ShopFixture::lampe.id;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        ServiceDesk::typeInto(child<QWidget>(desk.page, qPrintable(field)), typed);
        desk.click(qPrintable(button));
        // A successful change shows exactly one information box.
        QCOMPARE(dialogLog(), QStringList { "Information|Information|" + message });
        QCOMPARE(stored(column, lampe).toString(), value.toString());
        // Only the lamp: its neighbours in the contract keep theirs.
        QCOMPARE(TestWorkdir::scalar(QString("SELECT COUNT(*) FROM Artikel WHERE %1 = '%2'")
                                         .arg(column, value.toString().replace("'", "''")))
                     .toInt(),
            1);

        // A change that cannot be stored says so, and nothing else.
        Dialogs::takeRecords();
        // The same click again now hits the update trigger. It must show exactly one box, the SQL
        // error carrying "gesperrt".
        lock("Artikel", "UPDATE");
        desk.click(qPrintable(button));
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY2(dialogLog().first().startsWith("Warning|SQL-Fehler|gesperrt"),
            qPrintable(dialogLog().first()));
    }

    // New pictures are shown at once; the other changes leave the fields as typed.
    void pictureChangeReloadsTheView()
    {
        ServiceDesk desk;
        // The lamp starts without pictures. Storing the path of a red PNG must fill the view at
        // once.
        QVERIFY(!writePicture(desk.dir, "rot.png", Qt::red).isEmpty());
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        auto *picture = child<QLabel>(desk.page, "labelImage");
        QVERIFY(picture->pixmap().isNull());
        ServiceDesk::typeInto(desk.edit("lineEditImages"), desk.dir.path("rot.png"));
        desk.click("pushButtonImages");
        QVERIFY(!picture->pixmap().isNull());

        ServiceDesk::typeInto(desk.edit("lineEdit_bz"), "  Lampe  ");
        desk.click("pushButton_bz");
        QCOMPARE(desk.text("lineEdit_bz"), QString("  Lampe  "));
    }

    // The cash purchase's cookbook: 3 pieces bought at 2.00 €, selling at 6.00 €.
    // Every reader splits the stored paths at ",": a picture whose name holds one is refused
    // with the intake page's box, and only the others reach the field and the article.
    void pictureWithACommaIsRefused_data()
    {
        // chosen is what the picture chooser returns, and kept is what the field must hold
        // afterwards. With the comma file alone, the old value stays; beside another file, only
        // that other file remains.
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("kept");
        QTest::newRow("alone") << QStringList { "/bilder/Lampe 1,5 m.png" } << "/alt/lampe.png";
        QTest::newRow("beside another")
            << QStringList { "/bilder/a.png", "/bilder/Lampe 1,5 m.png" } << "/bilder/a.png";
    }
    void pictureWithACommaIsRefused()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, kept);
        ServiceDesk desk;
        QVERIFY(setImages(ShopFixture::lampe.id, "/alt/lampe.png"));
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        Dialogs::takeRecords();
        // The queued answer becomes the picture chooser's result.
        Dialogs::setNextAnswer(chosen);
        desk.click("toolButtonImages");
        // The first record is left out of the comparison, since only the warning that follows it
        // is checked.
        QCOMPARE(dialogLog().mid(1),
            QStringList { "Warning|Warnung|Bilder mit einem Komma im Dateinamen können nicht "
                          "übernommen werden:\n/bilder/Lampe 1,5 m.png" });
        QCOMPARE(desk.text("lineEditImages"), kept);

        // Storing afterwards must write exactly the text left in the field.
        desk.click("pushButtonImages");
        QCOMPARE(stored("Images", ShopFixture::lampe.id).toString(), kept);
    }

    void prices_data()
    {
        // The cookbook is stored at 2.00 € purchase and 6.00 € sale price. A new sale price alone
        // prints one label per piece, which makes 3 labels. Any change to the purchase price asks
        // for a reprint of the contract and prints no labels. No change at all shows no box.
        QTest::addColumn<QString>("ek");
        QTest::addColumn<QString>("vk");
        QTest::addColumn<bool>("labelPrinter"); // false: no Etikettendrucker row
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("labels");
        const QString labels = "Information|Information|Preis ändern erfolgreich.\nEtiketten "
                               "werden ausgedruckt.";
        const QString reprint
            = "Warning|Warnung|Preis ändern erfolgreich.\nBitte Vertrag erneut ausdrucken.";
        QTest::newRow("sale price") << "2,00"
                                    << "7,50" << true << QStringList { labels } << 3;
        QTest::newRow("both prices") << "2,50"
                                     << "7,50" << true << QStringList { reprint } << 0;
        QTest::newRow("purchase price") << "2,50"
                                        << "6,00" << true << QStringList { reprint } << 0;
        QTest::newRow("nothing changed") << "2,00"
                                         << "6,00" << true << QStringList() << 0;
        QTest::newRow("sale price, not stored")
            << "2,00"
            << "7,50" << true << QStringList { "Warning|SQL-Fehler|gesperrt" } << 0;
        QTest::newRow("sale price, no label printer row")
            << "2,00"
            << "7,50" << false
            << QStringList { labels, "Critical|Fehler|Bitte einen Etikettendrucker auswählen!" }
            << 0;
    }
    void prices()
    {
        QFETCH(QString, ek);
        QFETCH(QString, vk);
        QFETCH(bool, labelPrinter);
        QFETCH(QStringList, log);
        QFETCH(int, labels);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        if (!labelPrinter)
            TestWorkdir::removeSetting("Etikettendrucker");
        // Whether the update trigger is set is read from the expected log: its first entry is an
        // SQL error.
        const bool locked = log.value(0).startsWith("Warning|SQL-Fehler");
        if (locked)
            lock("Artikel", "UPDATE");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragAnkauf, ShopFixture::kochbuch.nr);
        ServiceDesk::typeInto(pages::money(desk.page, "doubleSpinBoxEk"), ek);
        ServiceDesk::typeInto(pages::money(desk.page, "doubleSpinBoxVk"), vk);
        desk.click("pushButtonChangePrice");
        QStringList shown = dialogLog();
        if (locked && !shown.isEmpty())
            shown.first().truncate(log.first().size()); // the driver's text after "gesperrt"
        QCOMPARE(shown, log);
        const int id = ShopFixture::kochbuch.id;
        // The purchase price in every row equals the stored one or the typed one.
        QCOMPARE(stored("EinkaufsPreis", id).toDouble(), QLocale().toDouble(ek));
        QCOMPARE(stored("VerkaufsPreis", id).toDouble(),
            locked ? ShopFixture::kochbuch.verkaufsPreis : QLocale().toDouble(vk));
        const QStringList printed = printedTexts(desk.dir);
        QCOMPARE(printed.size(), labels);
        // Every label printed carries the new price and the article name.
        for (const QString &label : printed) {
            VERIFY_CONTAINS(label, "7.50 €");
            VERIFY_CONTAINS(label, "Kochbuch");
        }
    }

    // A piano as the fourth article of the running contract, at prices the old boxes (up to
    // 99,999) cut: each price shows whole, and the change and the label use what is stored
    // unless the clerk typed a new one.
    void storedPricesStayUnlessTyped_data()
    {
        // The boxes show at most 1000000.00 € and round to cents. Even so, a price the clerk did
        // not type must stay as stored: 12.345, 99999.99 and 2000000 survive a change of the other
        // price, or a click with nothing typed.
        QTest::addColumn<QString>("prices"); // EK and VK as the table holds them
        QTest::addColumn<QString>("shown"); // what the two boxes show
        QTest::addColumn<QString>("typedVk"); // empty: nothing typed
        QTest::addColumn<double>("ek"); // stored after "Preise übernehmen"
        QTest::addColumn<double>("vk");
        QTest::newRow("EK 150,000, VK 250,000 to 260,000") << "150000, 250000"
                                                           << "150000.00 €|250000.00 €"
                                                           << "260000" << 150000.0 << 260000.0;
        QTest::newRow("the sixth digit of a sale price") << "99999.99, 120000"
                                                         << "99999.99 €|120000.00 €"
                                                         << "140000,00" << 99999.99 << 140000.0;
        QTest::newRow("a purchase price finer than cents") << "12.345, 30"
                                                           << "12.35 €|30.00 €"
                                                           << "35.50" << 12.345 << 35.5;
        QTest::newRow("nothing typed, beyond the boxes")
            << "2000000, 3000000"
            << "1000000.00 €|1000000.00 €" << QString() << 2000000.0 << 3000000.0;
    }
    void storedPricesStayUnlessTyped()
    {
        QFETCH(QString, prices);
        QFETCH(QString, shown);
        QFETCH(QString, typedVk);
        QFETCH(double, ek);
        QFETCH(double, vk);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        // The prices text fills EinkaufsPreis and VerkaufsPreis directly, with one piece
        // delivered. A new sale price therefore prints one label.
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (20, 102, 'Flügel', "
            + prices + ", 1)");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, 4);
        auto *ekBox = pages::money(desk.page, "doubleSpinBoxEk");
        auto *vkBox = pages::money(desk.page, "doubleSpinBoxVk");
        QCOMPARE(ekBox->text() + "|" + vkBox->text(), shown);
        if (!typedVk.isEmpty())
            ServiceDesk::typeInto(vkBox, typedVk);
        desk.click("pushButtonChangePrice");
        // A new sale price means new labels; the purchase price, and with it the contract,
        // stays.
        const QString labels
            = "Information|Information|Preis ändern erfolgreich.\nEtiketten werden ausgedruckt.";
        // With nothing typed, the click stores nothing new and shows no box.
        QCOMPARE(dialogLog(), typedVk.isEmpty() ? QStringList() : QStringList { labels });
        QCOMPARE(stored("EinkaufsPreis", 20).toDouble(), ek);
        QCOMPARE(stored("VerkaufsPreis", 20).toDouble(), vk);
        QCOMPARE(printedTexts(desk.dir).size(), typedVk.isEmpty() ? 0 : 1);

        // The label button prints the stored sale price, such as 3000000 when the box shows only
        // 1000000.00 €.
        desk.click("pushButtonEtikett");
        const QStringList printed = printedTexts(desk.dir);
        QVERIFY(!printed.isEmpty());
        VERIFY_CONTAINS(printed.last(), euroText(vk));
    }

    void quantityChange()
    {
        ServiceDesk desk;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // The lamp has 2 delivered and none sold, so a new quantity of 4 gives a stock of 4. It
        // also raises the return box's maximum to 4.
        ServiceDesk::typeInto(desk.spin("spinBox_lm"), "4");
        desk.click("pushButtonChangeStock");
        QCOMPARE(dialogLog(),
            QStringList { "Warning|Warnung|Menge ändern erfolgreich.\nBitte Vertrag erneut "
                          "ausdrucken." });
        QCOMPARE(stored("EinkaufsMenge", ShopFixture::lampe.id).toInt(), 4);
        QCOMPARE(desk.text("lineEdit_bs"), QString("4 Stk."));
        QCOMPARE(desk.spin("spinBox_given_back")->maximum(), 4);

        // The same quantity again: stored, no message.
        Dialogs::takeRecords();
        // Clicking again with the same quantity changes nothing that needs a reprint, so no box
        // appears.
        desk.click("pushButtonChangeStock");
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(stored("EinkaufsMenge", ShopFixture::lampe.id).toInt(), 4);
    }

    // A coat of 5 pieces, 1 sold, as the fourth article of the running contract.
    void giveBack()
    {
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        TestWorkdir::exec(
            "INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
            "VerkaufsPreis, EinkaufsMenge) VALUES (20, 102, 'Herrenmantel', 10, 25, 5)");
        TestWorkdir::exec(
            "INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
            "VerkaufsMenge, Artikel) VALUES ('2024-01-01 10:00:00.000', 10, 25, 1, 20)");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, 4);
        // 5 delivered less 1 sold leaves at most 4 to give back.
        QCOMPARE(desk.spin("spinBox_given_back")->maximum(), 4);
        ServiceDesk::typeInto(desk.spin("spinBox_given_back"), "2");
        desk.click("pushButton_given_back");

        // A return shows no box; the printed receipt is its only sign.
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Zurueckgegeben WHERE Artikel = 20 "
                                     "AND Anzahl = 2")
                     .toInt(),
            1);
        const QStringList printed = printedTexts(desk.dir);
        QCOMPARE(printed.size(), 1);
        VERIFY_CONTAINS(printed.at(0), "Kunde: Muster, Max Kundennr.: 1");
        VERIFY_CONTAINS(printed.at(0),
            "Kommissionsvertrag Nr: 102 Vertragsdatum: "
                + desk.shop.today().addDays(-10).toString("dd.MM.yyyy"));
        VERIFY_CONTAINS(printed.at(0), "4 Herrenmantel 2 2");
        // After the return the count resets and the stock is 5 − 1 − 2 = 2, which is now also the
        // most that can be given back.
        QCOMPARE(desk.spin("spinBox_given_back")->value(), 0);
        QCOMPARE(desk.text("lineEdit_bs"), QString("2 Stk."));
        QCOMPARE(desk.spin("spinBox_given_back")->maximum(), 2);

        // The till sells one more meanwhile: 2 are asked back, 1 is left, and shown.
        ServiceDesk::typeInto(desk.spin("spinBox_given_back"), "2");
        TestWorkdir::exec(
            "INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
            "VerkaufsMenge, Artikel) VALUES ('2024-01-02 10:00:00.000', 10, 25, 1, 20)");
        // The page still thinks 2 are left, but the database now holds 1. The return is refused,
        // the stock shown drops to 1 Stk., the returns stay at 2 and no second receipt is printed.
        desk.click("pushButton_given_back");
        QCOMPARE(dialogLog(),
            QStringList { "Warning|Warnung|Artikel oder Vertrag wurden inzwischen geändert, es "
                          "wurde nichts zurückgegeben und nichts gedruckt.\nDie Seite zeigt "
                          "jetzt die neuen Angaben, bitte prüfen und erneut ausführen." });
        QCOMPARE(desk.text("lineEdit_bs"), QString("1 Stk."));
        QCOMPARE(TestWorkdir::scalar("SELECT SUM(Anzahl) FROM Zurueckgegeben WHERE Artikel = 20")
                     .toInt(),
            2);
        QCOMPARE(desk.dir.printedFiles().size(), 1);

        // A return that cannot be stored prints no receipt.
        Dialogs::takeRecords();
        ServiceDesk::typeInto(desk.spin("spinBox_given_back"), "1");
        // With inserts into Zurueckgegeben aborted, the return shows only the SQL error and prints
        // nothing.
        lock("Zurueckgegeben", "INSERT");
        desk.click("pushButton_given_back");
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY(dialogLog().first().startsWith("Warning|SQL-Fehler|gesperrt"));
        QCOMPARE(desk.dir.printedFiles().size(), 1);
    }

    void giveBackWithoutCount()
    {
        ServiceDesk desk;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // With no count typed, the page warns, puts focus on the count box and stores no return;
        // the table keeps the fixture's 2 rows.
        desk.click("pushButton_given_back");
        QCOMPARE(dialogLog(), QStringList { "Warning|Warnung|Bitte Anzahl eingeben!" });
        QCOMPARE(QApplication::focusWidget(), desk.spin("spinBox_given_back"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Zurueckgegeben").toInt(), 2);
    }

    // The slots check what their buttons' states already keep out: no contract, no article.
    void refusals_data()
    {
        // The slots are called directly by name, so the refusal must come from the slot's own
        // checks and not from a disabled button. With contract 0, the article actions answer with
        // the article warning and the contract actions with the contract warning. A price change
        // on a contract with no article chosen does nothing and shows no box.
        QTest::addColumn<int>("vertrag"); // 100: a number without a contract row
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("log");
        const QString noArticle = "Warning|Warnung|Bitte Artikel auswählen!";
        const QString noContract = "Warning|Warnung|Bitte Vertrag auswählen!";
        for (const char *slot : { "changePrice", "changeStock", "changeBezeichnung", "changeEAN",
                 "changeISBN", "changeImages", "changeKategorie", "changeBeschreibung" })
            QTest::addRow("%s, contract 0", slot) << 0 << 0 << slot << noArticle;
        QTest::newRow("giveBack, contract 0") << 0 << 0 << "giveBack" << noContract;
        QTest::newRow("printVertr, contract 0") << 0 << 0 << "printVertr" << noContract;
        QTest::newRow("printVertr, deleted contract") << 100 << 0 << "printVertr" << noContract;
        QTest::newRow("printEtikett, contract 0") << 0 << 0 << "printEtikett" << noArticle;
        QTest::newRow("printEtikett, no article") << 102 << 0 << "printEtikett" << noArticle;
        QTest::newRow("printEtikett, position 100") << 102 << 100 << "printEtikett" << noArticle;
        QTest::newRow("changePrice, no article") << 102 << 0 << "changePrice" << QString();
    }
    void refusals()
    {
        QFETCH(int, vertrag);
        QFETCH(int, position);
        QFETCH(QString, slot);
        QFETCH(QString, log);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        // A contract of 100 articles for the label code that no longer fits.
        TestWorkdir::exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 97) INSERT INTO Artikel (Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) SELECT 102, 'Knopf ' || i, 0.1, 0.3, 1 "
                          "FROM n");
        QVERIFY(desk.enter());
        const int before = allRows();
        desk.choose(vertrag, position);
        // The box keeps the dialled position, so a refusal cannot come from the box clamping the
        // number.
        QCOMPARE(desk.spin("spinBox_art")->value(), position);
        Dialogs::takeRecords();
        QVERIFY(QMetaObject::invokeMethod(&desk.page, qPrintable(slot)));
        QCOMPARE(dialogLog(), log.isEmpty() ? QStringList() : QStringList { log });
        // Refusals for contract 0 put focus on the contract box, except the label refusal.
        if (vertrag == 0 && slot != "printEtikett")
            QCOMPARE(QApplication::focusWidget(), desk.spin("spinBox_vertr"));
        // A refused action adds and removes no row and prints nothing.
        QCOMPARE(allRows(), before);
        QCOMPARE(desk.dir.printedFiles(), QStringList());
    }

    void reprint()
    {
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend);
        // One click prints both the contract and a copy marked "Kopie", and shows no box.
        desk.click("pushButton_print");
        QCOMPARE(dialogLog(), QStringList());
        const QStringList printed = printedTexts(desk.dir);
        QCOMPARE(printed.size(), 2);
        VERIFY_CONTAINS(printed.at(0), "Kommissionsvertrag Nr: 102");
        VERIFY_CONTAINS(printed.at(0), "Muster, Max (0171 1234567)");
        VERIFY_CONTAINS(printed.at(0), desk.shop.today().addDays(-10).toString("dd.MM.yyyy"));
        VERIFY_CONTAINS(printed.at(1), "Kopie - Kommissionsvertrag Nr: 102");
        // Delivered quantities, in the order stored, whatever has been sold since.
        VERIFY_CONTAINS(printed.at(0),
            "1 Damenjacke Wolle 5 4.50 € 22.50 € 2 Kinderstiefel 28 1 2.00 € 2.00 € 3 "
            "Tischlampe Messing 2 10.00 € 20.00 €");
        // The copy's jacket line ends in 9.90 € where the original shows the total of 5 × 4.50 € =
        // 22.50 €.
        VERIFY_CONTAINS(printed.at(1), "1 Damenjacke Wolle 5 4.50 € 9.90 €");
    }

    // A label from its button: the stored name and price, not what was typed over them.
    void label()
    {
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // The name is typed over, but the label must still use the stored name.
        ServiceDesk::typeInto(desk.edit("lineEdit_bz"), "Getippt");
        desk.click("pushButtonEtikett");
        QCOMPARE(dialogLog(), QStringList());
        const QStringList printed = printedTexts(desk.dir);
        QCOMPARE(printed.size(), 1);
        VERIFY_CONTAINS(printed.at(0), "Tischlampe Messing");
        VERIFY_CONTAINS(printed.at(0), "25.00 €");
        // The week of the contract's date, the contract and the position.
        VERIFY_CONTAINS(
            printed.at(0), QString("%1 102/3").arg(desk.shop.today().addDays(-10).weekNumber()));
        // After printing, the field shows the stored name again.
        QCOMPARE(desk.text("lineEdit_bz"), QString("Tischlampe Messing"));
    }

    void deletion_data()
    {
        // Answers are queued in order: first the password, then the button pressed on the
        // question. A null answer stands for a cancelled password box. With the wrong password or
        // a cancel, only the password box appears; with "No", the question follows and nothing
        // happens.
        QTest::addColumn<int>("vertrag"); // 104: one without articles
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<bool>("documentPrinter");
        QTest::addColumn<QString>("lock"); // a table whose deletes fail
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("printed");
        QTest::addColumn<bool>("deleted");
        const QString password = "Text|Passwort|Bitte geben Sie das Passwort ein, um fortzufahren:";
        const QString question = "Question|Warnung|Ein gelöschter Vertrag kann nicht "
                                 "wiederhergestellt werden.\nWollen Sie fortfahren?";
        const QVariant yes = int(QMessageBox::Yes);
        QTest::newRow("wrong password") << 103 << QVariantList { "falsch" } << true << QString()
                                        << QStringList { password } << 0 << false;
        QTest::newRow("password cancelled") << 103 << QVariantList { QVariant() } << true
                                            << QString() << QStringList { password } << 0 << false;
        QTest::newRow("No") << 103 << QVariantList { "geheim", int(QMessageBox::No) } << true
                            << QString() << QStringList { password, question } << 0 << false;
        QTest::newRow("a paid-out sale")
            << 102 << QVariantList { "geheim", yes } << true << QString()
            << QStringList { password, question,
                   "Critical|Fehler|Vertrag enthält bereits ausgezahlte Verkäufe, löschen nicht "
                   "möglich!" }
            << 0 << false;
        // A missing contract printer stops the deletion after the question, with nothing deleted
        // and nothing printed.
        QTest::newRow("no document printer")
            << 103 << QVariantList { "geheim", yes } << false << QString()
            << QStringList { password, question,
                   "Critical|Fehler|Bitte einen Vertragsdrucker auswählen!" }
            << 0 << false;
        // The marked copy says the contract is gone: none while it stays.
        QTest::newRow("a delete that fails")
            << 103 << QVariantList { "geheim", yes } << true << "Artikel"
            << QStringList { password, question } << 0 << false;
        // A deletion prints one marked copy of the contract and removes all its rows.
        QTest::newRow("Yes") << 103 << QVariantList { "geheim", yes } << true << QString()
                             << QStringList { password, question } << 1 << true;
        QTest::newRow("Yes, no articles")
            << 104 << QVariantList { "geheim", yes } << true << QString()
            << QStringList { password, question } << 1 << true;
    }
    void deletion()
    {
        QFETCH(int, vertrag);
        QFETCH(QVariantList, answers);
        QFETCH(bool, documentPrinter);
        QFETCH(QString, lock);
        QFETCH(QStringList, log);
        QFETCH(int, printed);
        QFETCH(bool, deleted);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        if (!documentPrinter)
            TestWorkdir::removeSetting("Vertragsdrucker");
        TestWorkdir::setSetting("Passwort", "geheim");
        // Contract 104 belongs to customer 2 and has no articles. The "Yes, no articles" row
        // deletes it, and the customer must stay.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (104, 2, '2024-01-10 09:30:00.000', 5, 90)");
        if (!lock.isEmpty())
            ::lock(qPrintable(lock), "DELETE");
        QVERIFY(desk.enter());
        desk.choose(vertrag);
        // Even a contract without articles has its own row, so own is at least 1.
        const int own = rowsOf(vertrag);
        const int others = allRows() - own;
        QVERIFY(own > 0);
        for (const QVariant &answer : answers)
            Dialogs::setNextAnswer(answer);
        {
            // No box may appear while the program holds a transaction, whether it is asking for
            // the password, asking the question or reporting an error.
            const BoxesInTransaction held;
            desk.click("pushButtonDelete");
            QCOMPARE(held.count, 0);
        }

        QStringList shown = dialogLog();
        if (!lock.isEmpty()) {
            // With a delete trigger set, a third box, the SQL error, follows the two questions. It
            // is checked and removed before the comparison.
            QCOMPARE(shown.size(), 3);
            QVERIFY(shown.takeLast().startsWith("Warning|SQL-Fehler|gesperrt"));
        }
        QCOMPARE(shown, log);
        QCOMPARE(rowsOf(vertrag), deleted ? 0 : own);
        // Everything else, customers included, must remain exactly as it was.
        QCOMPARE(allRows(), others + (deleted ? 0 : own)); // the customer stays
        const QStringList texts = printedTexts(desk.dir);
        QCOMPARE(texts.size(), printed);
        if (printed) {
            VERIFY_CONTAINS(texts.at(0), QString("Nr: %1").arg(vertrag));
            VERIFY_CONTAINS(texts.at(0), "Der Vertrag wurde nicht abgeschlossen.");
        }
        if (deleted) {
            QCOMPARE(desk.spin("spinBox_vertr")->value(), 0);
            // The caption shows the highest contract left: deleting 103 leaves 104, and deleting
            // 104 leaves 103.
            QCOMPARE(desk.label("labelVertr"),
                QString("Letzter Vertrag: %1").arg(vertrag == 104 ? 103 : 104));
        }
    }

    // Another program deleted the contract after it was dialled: the deletion says so once it
    // has let go of the database, and prints nothing.
    void deletionOfAContractGoneMeanwhile()
    {
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        TestWorkdir::setSetting("Passwort", "geheim");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragAnkauf);
        // Contract 103 is removed after it was dialled, so the page still shows it.
        TestWorkdir::exec("DELETE FROM Vertrag WHERE ID = 103");
        const int before = allRows();
        Dialogs::takeRecords();
        const BoxesInTransaction held;
        Dialogs::setNextAnswer("geheim");
        Dialogs::setNextAnswer(int(QMessageBox::Yes));
        desk.click("pushButtonDelete");
        const QStringList shown = dialogLog();
        // The password box and the question come first, then the warning that no contract is
        // chosen.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.last(), QString("Warning|Warnung|Bitte Vertrag auswählen!"));
        QCOMPARE(held.count, 0);
        QCOMPARE(allRows(), before);
        QCOMPARE(desk.dir.printedFiles(), QStringList());
    }

    // Another program deleted the lamp (the last article of its contract) or its contract
    // after the clerk dialled it: the action says so, and stores and prints nothing.
    void rowGoneMeanwhile_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("log");
        const QString article
            = QString("DELETE FROM Artikel WHERE ID = %1").arg(ShopFixture::lampe.id);
        const QString contract
            = QString("DELETE FROM Vertrag WHERE ID = %1").arg(ShopFixture::vertragLaufend);
        const QString noArticle = "Warning|Warnung|Bitte Artikel auswählen!";
        // The lamp is the last article of contract 102, so deleting it moves no other article into
        // its position. giveBack alone is also tried with the whole contract deleted.
        for (const char *slot : { "changePrice", "changeStock", "changeBezeichnung", "giveBack" })
            QTest::addRow("%s, article", slot) << slot << article << noArticle;
        QTest::newRow("giveBack, contract")
            << "giveBack" << contract << "Warning|Warnung|Bitte Vertrag auswählen!";
    }
    void rowGoneMeanwhile()
    {
        QFETCH(QString, slot);
        QFETCH(QString, gone);
        QFETCH(QString, log);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // Both fields get typed values, so each slot has something it could write.
        ServiceDesk::typeInto(desk.spin("spinBox_given_back"), "1");
        ServiceDesk::typeInto(desk.edit("lineEdit_bz"), "Stehlampe");
        TestWorkdir::exec(gone);
        const QString articles = articleTable();
        const int rows = allRows();
        Dialogs::takeRecords();
        // Called by name so that each slot is checked, whatever its button shows.
        QVERIFY(QMetaObject::invokeMethod(&desk.page, qPrintable(slot)));
        QCOMPARE(dialogLog(), QStringList { log });
        QCOMPARE(articleTable(), articles);
        QCOMPARE(allRows(), rows);
        QCOMPARE(desk.dir.printedFiles(), QStringList());
    }

    // Another program sells pieces of the lamp, ends its contract, sets its price or deletes
    // the article before it between the page's read and the clerk's button. Nothing is stored
    // or printed, one box says so once the database is let go, and the page shows the lamp as
    // the database has it now.
    void writesActOnTheFiguresOfNow_data()
    {
        // shown is what the typed field holds once the page reloads. For example, the quantity box
        // goes back to the stored "2 Stk.", the return count resets to "0", and the purchase price
        // shows the "0.00 €" that ending the contract stored.
        QTest::addColumn<int>("position"); // dialled
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("other"); // what the other program writes meanwhile
        QTest::addColumn<QString>("shown"); // the typed field afterwards
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("ended");
        const int lampe = ShopFixture::lampe.id;
        // Each statement ends with ';', so several can be joined and run as one script by
        // SqliteTool.
        const auto sold = [lampe](int pieces) {
            return QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                           "VerkaufsMenge, Artikel) VALUES ('2030-01-01 10:00:00.000', 10, 25, "
                           "%1, %2);")
                .arg(pieces)
                .arg(lampe);
        };
        // As the payout ends it: the consignor's share of what is sold from now on is 0.
        const QString ended
            = "UPDATE Vertrag SET Vertragsende = '2030-01-01 10:00:00.000' WHERE ID = 102; "
              "UPDATE Artikel SET EinkaufsPreis = 0 WHERE Vertrag = 102;";
        QTest::newRow("quantity below the pieces sold")
            << 3 << "spinBox_lm"
            << "1"
            << "pushButtonChangeStock" << sold(2) << "2 Stk."
            << "0 Stk." << false;
        QTest::newRow("quantity, contract ended") << 3 << "spinBox_lm"
                                                  << "4"
                                                  << "pushButtonChangeStock" << ended << "2 Stk."
                                                  << "2 Stk." << true;
        QTest::newRow("return, contract ended") << 3 << "spinBox_given_back"
                                                << "1"
                                                << "pushButton_given_back" << ended << "0"
                                                << "2 Stk." << true;
        QTest::newRow("return, a piece sold") << 3 << "spinBox_given_back"
                                              << "2"
                                              << "pushButton_given_back" << sold(1) << "0"
                                              << "1 Stk." << false;
        QTest::newRow("purchase price, contract ended")
            << 3 << "doubleSpinBoxEk"
            << "12"
            << "pushButtonChangePrice" << ended << "0.00 €"
            << "2 Stk." << true;
        QTest::newRow("sale price set elsewhere")
            << 3 << "doubleSpinBoxVk"
            << "30"
            << "pushButtonChangePrice"
            << QString("UPDATE Artikel SET VerkaufsPreis = 27 WHERE ID = %1;").arg(lampe)
            << "27.00 €"
            << "2 Stk." << false;
        QTest::newRow("name, contract ended") << 3 << "lineEdit_bz"
                                              << "Stehlampe"
                                              << "pushButton_bz" << ended << "Tischlampe Messing"
                                              << "2 Stk." << true;
        // The boots were the second article; with the coat gone, the lamp is.
        QTest::newRow("name, another article in its place")
            << 2 << "lineEdit_bz"
            << "Gummistiefel"
            << "pushButton_bz"
            << QString("DELETE FROM Artikel WHERE ID = %1;").arg(ShopFixture::jacke.id)
            << "Tischlampe Messing"
            << "2 Stk." << false;
    }
    void writesActOnTheFiguresOfNow()
    {
        QFETCH(int, position);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, other);
        QFETCH(QString, shown);
        QFETCH(QString, stock);
        QFETCH(bool, ended);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, position);
        auto *typedField = child<QWidget>(desk.page, qPrintable(field));
        const auto shownText = [typedField] {
            if (auto *line = qobject_cast<QLineEdit *>(typedField))
                return line->text();
            return static_cast<QAbstractSpinBox *>(typedField)->text();
        };
        ServiceDesk::typeInto(typedField, typed);
        {
            // SqliteTool opens the database file on its own connection, as another program would.
            // It is closed at the end of this scope, before the click.
            SqliteTool tool(desk.dir.path("db.sqlite"));
            QVERIFY(tool.run(other));
        }
        const QString articles = articleTable();
        const int rows = allRows();
        Dialogs::takeRecords();
        {
            const BoxesInTransaction held;
            desk.click(qPrintable(button));
            QCOMPARE(held.count, 0);
        }

        // A refused return also promises that nothing was printed; the other buttons speak of
        // nothing stored.
        const bool giveBack = button == "pushButton_given_back";
        QCOMPARE(dialogLog(),
            QStringList {
                QString("Warning|Warnung|Artikel oder Vertrag wurden inzwischen "
                        "geändert, es wurde nichts %1.\nDie Seite zeigt jetzt die "
                        "neuen Angaben, bitte prüfen und erneut ausführen.")
                    .arg(giveBack ? "zurückgegeben und nichts gedruckt" : "gespeichert") });
        QCOMPARE(articleTable(), articles);
        QCOMPARE(allRows(), rows);
        QCOMPARE(desk.dir.printedFiles(), QStringList());
        // The same article, as the database has it now.
        QCOMPARE(desk.spin("spinBox_art")->value(), position);
        QCOMPARE(desk.text("lineEdit_bz"), QString(ShopFixture::lampe.bezeichnung));
        QCOMPARE(shownText(), shown);
        QCOMPARE(desk.text("lineEdit_bs"), stock);
        // An ended contract changes the caption to "Vertragsende:" and disables every edit and
        // return widget; otherwise they are all enabled.
        QCOMPARE(desk.label("label_vertr_closed"), QString(ended ? "Vertragsende:" : "Laufzeit:"));
        QCOMPARE(enabledOf(desk.page, kEditWidgets + kReturnWidgets),
            ended ? QStringList() : kEditWidgets + kReturnWidgets);
    }

    // The article's read fails while the clerk dials it (a table it needs is away for a
    // moment): the cleared fields are no article, and once the database answers again no
    // button writes them. Dialled again, the article can be changed.
    void nothingWrittenFromAnUnreadArticle_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *button : { "pushButtonChangePrice", "pushButtonChangeStock",
                 "pushButton_bz", "pushButtonEAN", "pushButtonISBN", "pushButtonKategorie",
                 "pushButtonBeschreibung", "pushButtonImages" })
            QTest::newRow(button) << QString(button);
    }
    void nothingWrittenFromAnUnreadArticle()
    {
        QFETCH(QString, button);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend);
        Dialogs::takeRecords();
        const QString articles = articleTable();
        const int rows = allRows();
        // With Zurueckgegeben renamed, dialling the lamp fails its read with exactly one SQL
        // error. The table is then renamed back.
        TestWorkdir::exec("ALTER TABLE Zurueckgegeben RENAME TO Weg");
        ServiceDesk::typeInto(desk.spin("spinBox_art"), QString::number(ShopFixture::lampe.nr));
        const QStringList failed = dialogLog();
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0].startsWith("Warning|SQL-Fehler|"), qPrintable(failed[0]));
        TestWorkdir::exec("ALTER TABLE Weg RENAME TO Zurueckgegeben");
        Dialogs::takeRecords();

        // The fields were cleared by the failed read, so the button must write nothing and show no
        // box.
        desk.click(qPrintable(button));
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(articleTable(), articles);
        QCOMPARE(allRows(), rows);
        QCOMPARE(desk.dir.printedFiles(), QStringList());

        // Going through position 1 first changes the box's value, so dialling the lamp again reads
        // it anew. Its fields and buttons then work again.
        ServiceDesk::typeInto(desk.spin("spinBox_art"), "1");
        ServiceDesk::typeInto(desk.spin("spinBox_art"), QString::number(ShopFixture::lampe.nr));
        QCOMPARE(desk.text("lineEdit_bz"), QString("Tischlampe Messing"));
        QCOMPARE(enabledOf(desk.page, kEditWidgets), kEditWidgets);
        QCOMPARE(enabledOf(desk.page, kReturnWidgets), kReturnWidgets);
    }

    void exportThroughTheSaveDialog()
    {
        ServiceDesk desk;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend);
        const QString path = desk.dir.path("vertrag.csv");
        // The queued answer gives the save dialog's path and filter.
        Dialogs::setNextAnswer(QStringList { path, "Kassenexport (*.csv)" });
        desk.click("pushButtonExport");
        QCOMPARE(dialogLog(), QStringList { "SaveFile|Export Datei wählen|" });
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The file must match kassenExportCsv for contract 102 byte for byte.
        QCOMPARE(written, kassenExportCsv(ShopFixture::vertragLaufend));
        QVERIFY(written.contains("Damenjacke Wolle"));
    }
};

QTEST_MAIN(TestServicesActions)
#include "tst_servicesactions.moc"
