/*
 * Tests that concluding an intake stores, prints and exports what was entered, and stores nothing
 * when it stops. The intake page is driven either through the main window or on its own, using the
 * commission-contract button (pushButtonVertrAbsch) and the cash-purchase button
 * (pushButton_einkauf). Each test makes a fresh TestWorkdir and calls enter(page) before typing.
 * It queues answers with Dialogs::setNextAnswer before the click that asks. It then checks the
 * database with TestWorkdir::scalar and rowCount, the message boxes with dialogLog(), the paper
 * with printedFiles and printedTexts, and the export folder. Dialogs records, queued answers, the
 * record hook and environment variables outlive a single click, so tests that click twice call
 * Dialogs::takeRecords in between and clear their hook again.
 */
#include "support/intakedriver.h"
#include "support/printhelpers.h"
#include "support/readfault.h"
#include "support/sqlitetool.h"
#include "support/testsupport.h"

#include "app/database.h"
#include "printing/artikelbarcode.h"
#include "shell/velarix.h"

#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

#include <sqlite3.h>

using namespace intake;

namespace {

// Returns the raw SQLite connection behind a Qt connection, so a test can ask SQLite directly
// whether a transaction is open. The driver's handle is a QVariant that holds the sqlite3 pointer,
// so the connection must use the SQLite driver.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    // constData() points at the pointer stored inside the QVariant; dereferencing it yields the
    // sqlite3 pointer itself.
    return *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
}

// Both printers set, so that a conclusion prints its documents and labels as PDF files.
void typeCustomer(Anlieferung &page, const QString &name, const QString &vorname,
    const QString &telefon = QString())
{
    // Name and first name are always typed. The phone field is touched only when a number is
    // given, so the default leaves it as the page set it.
    type(edit(page, "lineEditNA"), name);
    type(edit(page, "lineEditVNA"), vorname);
    if (!telefon.isEmpty())
        type(edit(page, "lineEditTEL"), telefon);
}

// Reduces each printed file name to its kind: the text after the last '-' and before the first '.'
// after it, so "x-2-etikett.pdf" gives "etikett". The order of the input list is kept, so tests
// compare the order of documents and labels as well.
QStringList kinds(const QStringList &files)
{
    QStringList result;
    for (const QString &file : files)
        result << file.section('-', -1).section('.', 0, 0);
    return result;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies its rows, which the matching slot
// reads with QFETCH.
class TestConclusion : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. Widgets created later take the default locale, so amounts typed
    // as "10,00" are read with a decimal comma.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // The whole road through the main window: menu, intake, conclusion, back to the menu.
    void commissionContractIsStoredPrintedAndExported()
    {
        // A fresh working folder with its own database; path() names files inside it, such as the
        // export folder and db.sqlite.
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        QDir().mkpath(dir.path("export"));
        TestWorkdir::setSetting("AutoExportPath", dir.path("export"));
        // The shutdown and camera command variables are set to `true`, a command that does nothing
        // and succeeds.
        qputenv("VELARIX_SHUTDOWN_CMD", "true");
        qputenv("VELARIX_CAMERA_CMD", "true");

        Velarix window;
        window.show();
        // The key click below goes to the active window, so the test waits until the window really
        // has focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Key 1 on the menu switches the stack to the intake page, which the next comparison
        // checks by its object name.
        QTest::keyClick(&window, Qt::Key_1);
        auto *stack = window.findChild<QStackedWidget *>("stackedWidget");
        QCOMPARE(stack->currentWidget()->objectName(), QString("swArrive"));
        // The page is the one held by the window's stack, so what is typed here is what the window
        // concludes.
        auto &page = *qobject_cast<Anlieferung *>(stack->currentWidget());

        // The apostrophe in O'Neil is stored as a space, as the check against "O Neil|Anna" below
        // shows.
        typeCustomer(page, "O'Neil", "Anna", "0421 55");
        // Two pieces bought at 10,00 with no sale price given; the page works out the stored sale
        // price of 21.0 itself.
        addArticle(page, "Kommode", 2, "10,00");
        // The one-millisecond margins on each side make the window around the click wide enough
        // for the stored time, read back through kTimestampFormat, to fall between them.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        click(button(page, "pushButtonVertrAbsch"));
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

        // On failure QVERIFY2 prints every recorded box, one per line, so an unexpected question
        // or warning can be seen.
        QVERIFY2(dialogLog().isEmpty(), qPrintable(dialogLog().join('\n')));
        QCOMPARE(TestWorkdir::scalar("SELECT Name || '|' || Vorname FROM Kunde").toString(),
            QString("O Neil|Anna"));
        // A commission contract stores a fee of 1.0 for this article, a term of 90 days and no end
        // date.
        QSqlQuery vertrag("SELECT ID, Kunde, DateTime, Standgebuehr, Laufzeit, Vertragsende "
                          "FROM Vertrag");
        QVERIFY(vertrag.next());
        // The contract points at the customer row the conclusion just created.
        QCOMPARE(vertrag.value(1).toInt(), TestWorkdir::scalar("SELECT ID FROM Kunde").toInt());
        const QDateTime stored
            = QDateTime::fromString(vertrag.value(2).toString(), kTimestampFormat);
        QVERIFY(stored >= before && stored <= after);
        QCOMPARE(vertrag.value(3).toDouble(), 1.0);
        QCOMPARE(vertrag.value(4).toInt(), 90);
        QVERIFY(vertrag.isNull(5));
        QSqlQuery artikel("SELECT Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
                          "EinkaufsMenge FROM Artikel");
        QVERIFY(artikel.next());
        // The article row belongs to the contract read above.
        QCOMPARE(artikel.value(0).toInt(), vertrag.value(0).toInt());
        QCOMPARE(artikel.value(1).toString(), QString("Kommode"));
        QCOMPARE(artikel.value(2).toDouble(), 10.0);
        QCOMPARE(artikel.value(3).toDouble(), 21.0);
        QCOMPARE(artikel.value(4).toInt(), 2);

        // Two pieces give two labels. The contract prints twice, the second time as a copy, and
        // all four come out as PDF files.
        const QStringList printed = dir.printedFiles();
        QCOMPARE(kinds(printed), QStringList({ "dokument", "dokument", "etikett", "etikett" }));
        const QStringList texts = printedTexts(dir);
        // Numbers start at 1 in an empty database. The customer line shows name, first name and
        // phone in parentheses, and the date uses the day.month.year form.
        VERIFY_CONTAINS(texts.at(0), "Kommissionsvertrag Nr: 1");
        VERIFY_CONTAINS(texts.at(0), "O Neil, Anna (0421 55)");
        VERIFY_CONTAINS(texts.at(0), stored.toString("dd.MM.yyyy"));
        VERIFY_CONTAINS(texts.at(1), "Kopie - Kommissionsvertrag Nr: 1");
        // The last label shows contract 1 and article 1 as "1/1".
        VERIFY_CONTAINS(texts.at(3), "1/1");

        // With AutoExportPath set, a commission contract writes exactly one CSV file whose name
        // ends with its contract number.
        const QStringList exported = QDir(dir.path("export")).entryList(QDir::Files);
        QCOMPARE(exported.size(), 1);
        QVERIFY(exported.at(0).endsWith("_1.csv"));

        // After concluding, the window is back on the menu, and the menu's label shows the number
        // just stored.
        QCOMPARE(stack->currentWidget()->objectName(), QString("swMenu"));
        QCOMPARE(window.findChild<QWidget *>("swMenu")->findChild<QLabel *>("labelVertr")->text(),
            QString("Letzter Vertrag: 1"));
    }

    // A cash purchase stores the negated total as its fee and -1 as its term, prints one document
    // and one label per piece, and writes no export even with AutoExportPath set.
    void cashPurchaseStoresMinusTotalAndExportsNothing()
    {
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        QDir().mkpath(dir.path("export"));
        TestWorkdir::setSetting("AutoExportPath", dir.path("export"));
        // The page is tested without the main window; enter(page) must succeed before anything is
        // typed.
        Anlieferung page;
        QVERIFY(enter(page));
        // Counts openMenu emissions; one emission means the conclusion finished and asked for the
        // menu.
        QSignalSpy menu(&page, &Anlieferung::openMenu);
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Teller", 3, "2,50");
        addArticle(page, "Vase", 1, "10,00");
        click(button(page, "pushButton_einkauf"));

        QVERIFY2(dialogLog().isEmpty(), qPrintable(dialogLog().join('\n')));
        // 3 × 2,50 + 1 × 10,00 = 17,50, stored as -17.5.
        QCOMPARE(TestWorkdir::scalar("SELECT Standgebuehr FROM Vertrag").toDouble(), -17.5);
        QCOMPARE(TestWorkdir::scalar("SELECT Laufzeit FROM Vertrag").toInt(), -1);
        QCOMPARE(TestWorkdir::rowCount("Artikel"), 2);
        const QStringList printed = dir.printedFiles();
        // One document, then 3 + 1 = 4 labels, one per piece.
        QCOMPARE(kinds(printed),
            QStringList({ "dokument", "etikett", "etikett", "etikett", "etikett" }));
        const QString document = printedTexts(dir).at(0);
        VERIFY_CONTAINS(document, "Kaufvertrag Nr: 1");
        // The document prints the total with a point: "17.50".
        VERIFY_CONTAINS(document, "17.50");
        QVERIFY(QDir(dir.path("export")).isEmpty());
        QCOMPARE(menu.count(), 1);
    }

    // Typed as the clerk reads money elsewhere, with a point, or the German way.
    void amountsAreStoredAtFullPrecision_data()
    {
        // Each row gives the buying and sale prices as typed and the values they must store.
        // "123.456" is read as 123456 (a point before three digits groups thousands), while "99.9"
        // and "12.50" are read as decimals.
        QTest::addColumn<QString>("typedEk");
        QTest::addColumn<QString>("typedVk");
        QTest::addColumn<double>("ek");
        QTest::addColumn<double>("vk");
        QTest::newRow("commas") << "12345,67"
                                << "23456,78" << 12345.67 << 23456.78;
        QTest::newRow("points") << "12.50"
                                << "99.9" << 12.5 << 99.9;
        QTest::newRow("thousands") << "1.234,56"
                                   << "123.456" << 1234.56 << 123456.0;
    }
    // One piece bought, so the cash-purchase fee is exactly minus the buying price. Comparing it
    // and both prices with QCOMPARE shows that no cents are lost, for example 12345.67.
    void amountsAreStoredAtFullPrecision()
    {
        QFETCH(QString, typedEk);
        QFETCH(QString, typedVk);
        QFETCH(double, ek);
        QFETCH(double, vk);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        Anlieferung page;
        QVERIFY(enter(page));
        typeCustomer(page, "Meier", "Anna");
        // The fifth argument gives the sale price as typed instead of letting the page work it
        // out.
        addArticle(page, "Klavier", 1, typedEk, typedVk);
        click(button(page, "pushButton_einkauf"));
        QCOMPARE(TestWorkdir::scalar("SELECT Standgebuehr FROM Vertrag").toDouble(), -ek);
        QCOMPARE(TestWorkdir::scalar("SELECT EinkaufsPreis FROM Artikel").toDouble(), ek);
        QCOMPARE(TestWorkdir::scalar("SELECT VerkaufsPreis FROM Artikel").toDouble(), vk);
    }

    // Each message is recorded as "kind|title|text". A name of blanks and a name of only an
    // apostrophe are refused like a missing one, and with no article the button has to be enabled
    // first.
    void refusalsStoreNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<bool>("withArticle");
        QTest::addColumn<QString>("message");
        QTest::newRow("no article")
            << "Meier"
            << "Anna" << false << "Warning|Warnung|Bitte mindestens einen Artikel hinzufügen!";
        QTest::newRow("blank name")
            << "   "
            << "Anna" << true << "Warning|Warnung|Bitte geben Sie Name und Vorname ein.";
        QTest::newRow("name only an apostrophe")
            << "'"
            << "Anna" << true << "Warning|Warnung|Bitte geben Sie Name und Vorname ein.";
        QTest::newRow("no first name")
            << "Meier"
            << "" << true << "Warning|Warnung|Bitte geben Sie Name und Vorname ein.";
    }
    // Each row is tried with both buttons, each in a fresh folder and database, so a row written
    // by one attempt cannot hide a refusal in the other.
    void refusalsStoreNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, vorname);
        QFETCH(bool, withArticle);
        QFETCH(QString, message);
        // The loop variable named button hides the helper function of that name, so the loop body
        // calls the helper as intake::button.
        for (const char *button : { "pushButtonVertrAbsch", "pushButton_einkauf" }) {
            TestWorkdir dir;
            TestWorkdir::setPrinters();
            Anlieferung page;
            QVERIFY(enter(page));
            QSignalSpy menu(&page, &Anlieferung::openMenu);
            typeCustomer(page, name, vorname);
            if (withArticle)
                addArticle(page, "Stuhl", 1, "5");
            else
                intake::button(page, button)->setEnabled(true); // only reachable by the keyboard
            click(intake::button(page, button));
            // Exactly one box, the refusal; no later question or error follows it.
            QCOMPARE(dialogLog(), QStringList(message));
            // The sum of the three tables must be 0, so not even the customer alone may be stored.
            QCOMPARE(TestWorkdir::rowCount("Kunde") + TestWorkdir::rowCount("Vertrag")
                    + TestWorkdir::rowCount("Artikel"),
                0);
            QVERIFY(dir.printedFiles().isEmpty());
            QCOMPARE(menu.count(), 0);
            // The refused input stays on the page, so the clerk can correct it instead of typing
            // it again.
            QCOMPARE(edit(page, "lineEditNA")->text(), name);
        }
    }

    // The same customer in other letter case is asked about; SQLite folds ASCII letters
    // only, so an umlaut in other case is another customer.
    void duplicateCustomerIsReusedOnlyAfterAsking_data()
    {
        // Columns: the stored name, the typed name, the answer to the question, the expected
        // boxes, and the customer and contract rows left afterwards. Answering No to the question
        // brings a refusal, and nothing is stored. A typed % or _ gives no question and a second
        // customer, so the search matches them as plain letters, not as LIKE wildcards.
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("contracts");
        const QString ask = "Question|Warnung|Der eingegebene Kunde existiert bereits,\n"
                            "soll mit dem angelegten Kunden fortgesetzt werden?";
        const QString refuse = "Critical|Fehler|Kunden können nicht doppelt angelegt werden!\n"
                               "Bitte ändern Sie die Kundendaten.";
        QTest::newRow("no") << "Meier"
                            << "Meier" << int(QMessageBox::No) << QStringList({ ask, refuse }) << 1
                            << 0;
        QTest::newRow("yes, other case")
            << "meier"
            << "MEIER" << int(QMessageBox::Yes) << QStringList({ ask }) << 1 << 1;
        QTest::newRow("umlaut, ASCII letters in other case")
            << "Müller"
            << "müLLER" << int(QMessageBox::Yes) << QStringList({ ask }) << 1 << 1;
        QTest::newRow("umlaut in other case")
            << "müller"
            << "MÜLLER" << int(QMessageBox::Yes) << QStringList() << 2 << 1;
        QTest::newRow("percent is a letter")
            << "Meier"
            << "Me%er" << int(QMessageBox::Yes) << QStringList() << 2 << 1;
        QTest::newRow("underscore is a letter")
            << "Meier"
            << "Me_er" << int(QMessageBox::Yes) << QStringList() << 2 << 1;
    }
    // For both buttons, customer 7 is stored first and then typed again with a first name in other
    // case. What happens depends on the queued answer and on whether the search finds the stored
    // row.
    void duplicateCustomerIsReusedOnlyAfterAsking()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, typedName);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, customers);
        QFETCH(int, contracts);
        for (const char *button : { "pushButtonVertrAbsch", "pushButton_einkauf" }) {
            TestWorkdir dir;
            TestWorkdir::setPrinters();
            // The stored name is pasted into the SQL text as it stands; none of the rows contains
            // a quote.
            TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                              "VALUES (7, '"
                + storedName + "', 'Anna', '', '', '', '')");
            Anlieferung page;
            QVERIFY(enter(page));
            typeCustomer(page, typedName, "anna");
            addArticle(page, "Stuhl", 1, "5");
            // Queues the answer for the next question box the conclusion opens.
            Dialogs::setNextAnswer(answer);
            click(intake::button(page, button));
            QCOMPARE(dialogLog(), messages);
            QCOMPARE(TestWorkdir::rowCount("Kunde"), customers);
            QCOMPARE(TestWorkdir::rowCount("Vertrag"), contracts);
            // When a contract was made and no second customer created, the contract must reuse
            // customer 7.
            if (contracts && customers == 1)
                QCOMPARE(TestWorkdir::scalar("SELECT Kunde FROM Vertrag").toInt(), 7);
            // A stopped conclusion keeps the typed name and prints nothing.
            if (!contracts) {
                QCOMPARE(edit(page, "lineEditNA")->text(), typedName);
                QVERIFY(dir.printedFiles().isEmpty());
            }
        }
    }

    // While the question about a stored customer, or the refusal after it, is open, another
    // program can write: the search has finished its read before it asks.
    void anotherProgramWritesWhileTheCustomerQuestionIsOpen_data()
    {
        // "yes" reuses the stored customer after one question; "no" brings the question and then
        // the refusal.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        const QString ask = "Question|Warnung|Der eingegebene Kunde existiert bereits,\n"
                            "soll mit dem angelegten Kunden fortgesetzt werden?";
        const QString refuse = "Critical|Fehler|Kunden können nicht doppelt angelegt werden!\n"
                               "Bitte ändern Sie die Kundendaten.";
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringList({ ask });
        QTest::newRow("no") << int(QMessageBox::No) << QStringList({ ask, refuse });
    }
    // A second connection writes to the same file each time a box is recorded. A write succeeds
    // only when the intake's connection holds no lock, so the written list matching the box list
    // shows that every box opened outside a transaction.
    void anotherProgramWritesWhileTheCustomerQuestionIsOpen()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                          "VALUES (7, 'Meier', 'Anna', '', '', '', '')");
        Anlieferung page;
        QVERIFY(enter(page));
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Stuhl", 1, "5");
        // A separate connection to the same database file, standing for another program.
        SqliteTool other(dir.path("db.sqlite"));
        QStringList written; // the boxes open while the other program wrote
        // The hook runs as each box is recorded, while that box is being shown.
        Dialogs::setRecordHook([&](const Dialogs::Record &r) {
            if (other.run("INSERT INTO Systemdaten (Name, Wert) VALUES ('Anderes', 'Programm');"))
                written << QString("%1|%2|%3").arg(Dialogs::kindName(r.kind), r.title, r.text);
        });
        Dialogs::setNextAnswer(answer);
        click(intake::button(page, "pushButtonVertrAbsch"));
        // The hook is cleared right after the click, so no later box writes and the counts below
        // stay exact.
        Dialogs::setRecordHook({});
        QCOMPARE(dialogLog(), boxes);
        QCOMPARE(written, boxes);
        // One row per box: the other program's writes are all kept, not rolled back.
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten WHERE Name = 'Anderes'"),
            QVariant(int(boxes.size())));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Vertrag WHERE Kunde = 7").toInt(),
            answer == QMessageBox::Yes ? 1 : 0);
        // Neither answer adds a customer: Yes reuses 7, and No stops.
        QCOMPARE(TestWorkdir::rowCount("Kunde"), 1);
    }

    // Two identical customers, 3 and 4. Choosing one by number skips the duplicate question (no
    // box at all), and the contract goes to the chosen number.
    void customerChosenByNumber()
    {
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                          "VALUES (3, 'Meier', 'Anna', '', '', '', ''), "
                          "(4, 'Meier', 'Anna', '', '', '', '')");
        Anlieferung page;
        QVERIFY(enter(page));
        // Typing the number fills the name fields from the stored row.
        type(edit(page, "lineEditKNR"), "4");
        QCOMPARE(edit(page, "lineEditNA")->text(), QString("Meier"));
        addArticle(page, "Stuhl", 1, "5");
        click(button(page, "pushButtonVertrAbsch"));
        QVERIFY2(dialogLog().isEmpty(), qPrintable(dialogLog().join('\n')));
        QCOMPARE(TestWorkdir::rowCount("Kunde"), 2);
        QCOMPARE(TestWorkdir::scalar("SELECT Kunde FROM Vertrag").toInt(), 4);
    }

    // Customer number 0 is a customer like any other, not "new customer".
    void customerNumberZeroIsReused_data()
    {
        QTest::addColumn<bool>("byNumber");
        QTest::newRow("chosen by number") << true;
        QTest::newRow("typed, reused after asking") << false;
    }
    // Both rows must end with the contract on customer 0 and no new customer. The queued Yes
    // answers the duplicate question that a typed customer raises.
    void customerNumberZeroIsReused()
    {
        QFETCH(bool, byNumber);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                          "VALUES (0, 'Meier', 'Anna', '', '', '', '')");
        Anlieferung page;
        QVERIFY(enter(page));
        if (byNumber)
            type(edit(page, "lineEditKNR"), "0");
        else
            typeCustomer(page, "Meier", "Anna");
        QCOMPARE(edit(page, "lineEditNA")->text(), QString("Meier"));
        addArticle(page, "Stuhl", 1, "5");
        Dialogs::setNextAnswer(QMessageBox::Yes);
        click(button(page, "pushButtonVertrAbsch"));
        QCOMPARE(TestWorkdir::rowCount("Kunde"), 1);
        QCOMPARE(TestWorkdir::rowCount("Vertrag"), 1);
        QCOMPARE(TestWorkdir::scalar("SELECT Kunde FROM Vertrag").toInt(), 0);
    }

    // Customer 4 is chosen by number, then deleted behind the page's back. The conclusion warns
    // with that number and writes nothing, not even a new customer.
    void customerDeletedMeanwhileStopsBeforeWriting()
    {
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                          "VALUES (4, 'Meier', 'Anna', '', '', '', '')");
        Anlieferung page;
        QVERIFY(enter(page));
        type(edit(page, "lineEditKNR"), "4");
        addArticle(page, "Stuhl", 1, "5");
        TestWorkdir::exec("DELETE FROM Kunde");
        click(button(page, "pushButton_einkauf"));
        QCOMPARE(dialogLog(),
            QStringList("Warning|Warnung|Der Kunde Nr. 4 ist nicht mehr gespeichert.\n"
                        "Bitte wählen Sie den Kunden neu aus."));
        QCOMPARE(TestWorkdir::rowCount("Kunde") + TestWorkdir::rowCount("Vertrag")
                + TestWorkdir::rowCount("Artikel"),
            0);
    }

    // The next entry lists a customer the conclusion stored in its name order; one that
    // another connection stored meanwhile shows as well.
    void newCustomerIsListedAtTheNextEntry_data()
    {
        // Expected list rows in name order. The new customer gets 3, or 4 once another connection
        // has taken 3.
        QTest::addColumn<bool>("storedElsewhere");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("nothing else changed")
            << false
            << QStringList(
                   { "1 Abel Jan   Kiel ", "3 Meier Anna   Kiel ", "2 Zander Ute   Kiel " });
        QTest::newRow("another connection stored one meanwhile")
            << true
            << QStringList({ "1 Abel Jan   Kiel ", "3 Kranz Eva   Kiel ", "4 Meier Anna   Kiel ",
                   "2 Zander Ute   Kiel " });
    }
    // The search is typed in lowercase and finds both customers in Kiel before the conclusion.
    void newCustomerIsListedAtTheNextEntry()
    {
        QFETCH(bool, storedElsewhere);
        QFETCH(QStringList, listed);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                          "VALUES (1, 'Abel', 'Jan', '', '', 'Kiel', ''), "
                          "(2, 'Zander', 'Ute', '', '', 'Kiel', '')");
        Anlieferung page;
        QVERIFY(enter(page));
        type(edit(page, "lineEditSearch"), "kiel");
        QCOMPARE(listedIds(page), QList<int>({ 1, 2 }));
        if (storedElsewhere) {
            // The second connection lives only inside this block, so its row is committed and the
            // connection is closed before the conclusion.
            ScopedConnection other("other");
            QVERIFY(QSqlQuery(other.db())
                        .exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                              "VALUES (3, 'Kranz', 'Eva', '', '', 'Kiel', '')"));
        }
        typeCustomer(page, "Meier", "Anna");
        type(edit(page, "lineEditORT"), "Kiel");
        addArticle(page, "Stuhl", 1, "5");
        click(button(page, "pushButtonVertrAbsch"));
        QCOMPARE(dialogLog(), QStringList());
        // Three or four customers: the two stored first, the one the conclusion adds and, in one
        // row, the one stored elsewhere.
        QCOMPARE(TestWorkdir::rowCount("Kunde"), listed.size());

        // refreshPage starts the next entry, and the search has to be typed again for the list to
        // be rebuilt.
        page.refreshPage();
        type(edit(page, "lineEditSearch"), "kiel");
        QCOMPARE(listedTexts(page), listed);
    }

    // A statement that fails half-way leaves nothing behind and keeps what was entered.
    void failedStatementLeavesNothingBehind()
    {
        // The trigger lets the first article of a contract in and aborts the second with 'Platte
        // voll'. The failure therefore comes after the customer, the contract and one article were
        // already written.
        for (const char *button : { "pushButtonVertrAbsch", "pushButton_einkauf" }) {
            TestWorkdir dir;
            TestWorkdir::setPrinters();
            TestWorkdir::exec("CREATE TRIGGER second_article BEFORE INSERT ON Artikel WHEN "
                              "(SELECT COUNT(*) FROM Artikel WHERE Vertrag = NEW.Vertrag) >= 1 "
                              "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END");
            Anlieferung page;
            QVERIFY(enter(page));
            QSignalSpy menu(&page, &Anlieferung::openMenu);
            typeCustomer(page, "Neu", "Kunde");
            addArticle(page, "Tisch", 1, "20");
            addArticle(page, "Stuhl", 4, "5");
            // The box comes once the transaction has ended: an open box holds no lock.
            QStringList inTransaction;
            // Records the text of each box shown while SQLite reports no autocommit, that is,
            // while a transaction is still open.
            Dialogs::setRecordHook([&](const Dialogs::Record &record) {
                if (!sqlite3_get_autocommit(handleOf(QSqlDatabase::database())))
                    inTransaction << record.text;
            });
            // QCOMPARE returns from the test on failure, so the guard clears the hook even then; a
            // hook left behind would run in later tests.
            const auto unhook = qScopeGuard([] { Dialogs::setRecordHook({}); });
            click(intake::button(page, button));
            QCOMPARE(inTransaction, QStringList());
            QCOMPARE(dialogLog().size(), 1);
            // The box is titled "SQL-Fehler" and starts with the trigger's message.
            QVERIFY(dialogLog().at(0).startsWith("Warning|SQL-Fehler|Platte voll"));
            // All three tables are empty, so the customer, the contract and the first article were
            // rolled back with the failing one.
            QCOMPARE(TestWorkdir::rowCount("Kunde") + TestWorkdir::rowCount("Vertrag")
                    + TestWorkdir::rowCount("Artikel"),
                0);
            QVERIFY(dir.printedFiles().isEmpty());
            QCOMPARE(menu.count(), 0);
            QCOMPARE(edit(page, "lineEditNA")->text(), QString("Neu"));
            // Both articles are still listed, so the same click can be repeated.
            QCOMPARE(edit(page, "lineEditArtAnzahl")->text(), QString("2"));

            // Once the cause is gone, the same input concludes in full.
            Dialogs::takeRecords();
            // Clears the boxes recorded so far, so the repeated click is judged on its own; with
            // the trigger gone, everything is stored and the menu is asked for once.
            TestWorkdir::exec("DROP TRIGGER second_article");
            click(intake::button(page, button));
            QCOMPARE(TestWorkdir::rowCount("Kunde"), 1);
            QCOMPARE(TestWorkdir::rowCount("Artikel"), 2);
            QCOMPARE(menu.count(), 1);
        }
    }

    // An article typed but not confirmed is added once the question is answered Yes. A stop that
    // follows must not leave it stored, nor add it a second time on the next try.
    void pendingArticleIsStoredOnceAfterAStop()
    {
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        Anlieferung page;
        QVERIFY(enter(page));
        typeCustomer(page, "Meier", "");
        addArticle(page, "Tisch", 1, "20");
        // A second article typed but not confirmed.
        type(edit(page, "lineEditBZ"), "Lampe");
        // The second article is only typed into the entry fields, not added with a button.
        type(spin(page, "spinBoxME"), "2");
        type(money(page, "doubleSpinBoxEk"), "3");
        Dialogs::setNextAnswer(QMessageBox::Yes);
        click(button(page, "pushButtonVertrAbsch"));
        // Only the last box is checked. The box before it, if any, is the question that added the
        // pending article.
        QCOMPARE(
            dialogLog().last(), QString("Warning|Warnung|Bitte geben Sie Name und Vorname ein."));
        QCOMPARE(TestWorkdir::rowCount("Artikel"), 0);

        // With the first name now given, the same click concludes. The pending article appears
        // once, after Tisch, as the ID order shows.
        type(edit(page, "lineEditVNA"), "Anna");
        Dialogs::setNextAnswer(QMessageBox::Yes);
        click(button(page, "pushButtonVertrAbsch"));
        QSqlQuery rows("SELECT Bezeichnung, EinkaufsMenge FROM Artikel ORDER BY ID");
        QStringList stored;
        while (rows.next())
            stored << rows.value(0).toString() + " x" + rows.value(1).toString();
        QCOMPARE(stored, QStringList({ "Tisch x1", "Lampe x2" }));
    }

    // Paper trouble must not cost the contract: it is stored and can be printed again.
    void contractIsKeptWhenNothingCanBePrinted()
    {
        // No printers are set in this test, so both printer settings are missing and each kind of
        // paper brings its own box.
        TestWorkdir dir;
        Anlieferung page;
        QVERIFY(enter(page));
        QSignalSpy menu(&page, &Anlieferung::openMenu);
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Tisch", 1, "20");
        click(button(page, "pushButtonVertrAbsch"));
        // The two printer errors come first, then the warning that contract 1 is stored and can be
        // printed again from the menu entry it names.
        QCOMPARE(dialogLog(),
            QStringList({ "Critical|Fehler|Bitte einen Vertragsdrucker auswählen!",
                "Critical|Fehler|Bitte einen Etikettendrucker auswählen!",
                "Warning|Warnung|Der Vertrag 1 ist gespeichert: bitte nicht noch einmal "
                "eingeben.\nUnter „Drucken Ändern Exportieren“ können Sie ihn und seine "
                "Etiketten erneut drucken." }));
        QVERIFY(dir.printedFiles().isEmpty());
        QCOMPARE(TestWorkdir::rowCount("Vertrag"), 1);
        QCOMPARE(TestWorkdir::rowCount("Artikel"), 1);
        QCOMPARE(menu.count(), 1);
    }

    // A printer the print system lacks: the contract is stored once, and the one box that names
    // the printer says so, lest the clerk enter it again. The other printer's paper comes out.
    void missingPrinterBoxSaysTheContractIsStored_data()
    {
        // Each row names the printer setting made unavailable and lists the files the other
        // printer still prints. The document printer prints two files, the original and the copy.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("kinds"); // printed all the same
        QTest::newRow("document printer") << "Vertragsdrucker" << QStringList { "etikett" };
        QTest::newRow("label printer")
            << "Etikettendrucker" << QStringList { "dokument", "dokument" };
    }
    void missingPrinterBoxSaysTheContractIsStored()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, kinds);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        // The named printer is set to one that is not in the list VELARIX_PRINTERS gives below.
        TestWorkdir::setSetting(setting, "Abgebaut");
        qputenv("VELARIX_PRINTERS", "Buero;Etiketten");
        // The guard removes the variable when the test returns, so later tests see the usual
        // printers.
        const auto printers = qScopeGuard([] { qunsetenv("VELARIX_PRINTERS"); });
        // Contract 6 exists, so the new one is 7, and the box must name 7.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde) VALUES (6, 1)");
        Anlieferung page;
        QVERIFY(enter(page));
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Tisch", 1, "20");
        click(button(page, "pushButtonVertrAbsch"));

        // Two contracts, the one inserted before and the new one, and the article belongs to 7:
        // nothing was stored twice.
        QCOMPARE(TestWorkdir::rowCount("Vertrag"), 2);
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Artikel WHERE Vertrag = 7").toInt(), 1);
        // The single box both names the missing printer and says that the contract is stored.
        QCOMPARE(dialogLog(),
            QStringList("Critical|Fehler|Der Drucker Abgebaut ist nicht verfügbar!\n\n"
                        "Der Vertrag 7 ist gespeichert: bitte nicht noch einmal eingeben.\n"
                        "Unter „Drucken Ändern Exportieren“ können Sie ihn und seine Etiketten "
                        "erneut drucken."));
        // The global kinds function is called with :: because the local column of the same name
        // hides it.
        QCOMPARE(::kinds(dir.printedFiles()), kinds);
    }

    // The export's folder that cannot be read after the commit (its read is the conclusion's
    // last statement): the contract is stored, and the box names the menu entry where it can
    // be exported, as the menu shows it.
    void unreadExportFolderNamesTheMenuEntry()
    {
        // Runs the same conclusion twice. The first pass arms ReadFault with 0, only counting
        // statements, and keeps the count. The second pass arms it with that count, so the
        // conclusion's last statement, the export folder read, fails.
        int statements = 0;
        for (const bool fault : { false, true }) {
            TestWorkdir dir;
            TestWorkdir::setPrinters();
            Anlieferung page;
            QVERIFY(enter(page));
            typeCustomer(page, "Meier", "Anna");
            addArticle(page, "Tisch", 1, "20");
            ReadFault::arm(statements); // first counted, then its last statement fails
            click(button(page, "pushButtonVertrAbsch"));
            ReadFault::disarm();
            // The article is stored in both passes; the failing read comes after the commit.
            QCOMPARE(TestWorkdir::rowCount("Artikel"), 1);
            if (!fault) {
                QCOMPARE(dialogLog(), QStringList());
                statements = ReadFault::count();
                continue;
            }
            // struck() confirms that the fault really fired, so the box below comes from it.
            QVERIFY(ReadFault::struck());
            QCOMPARE(dialogLog(),
                QStringList("Warning|Warnung|Der Vertrag 1 ist gespeichert: bitte nicht noch "
                            "einmal eingeben.\nOb er exportiert werden soll, konnte nicht "
                            "gelesen werden; unter „Drucken Ändern Exportieren“ können Sie ihn "
                            "exportieren."));
        }
    }

    // The fee stored and printed is the one for every article of the contract, also when the
    // conclusion's question added the last one; a fee the clerk typed stays as typed. A
    // conclusion that stops gives the article and its share of the fee back.
    void feeCoversTheArticleTheQuestionAdds_data()
    {
        // Kanne 3 × 7,50 and Krug 2 × 3,00, then the last row is deleted. The fee drops to 1.1 for
        // Kanne alone, and Krug stays in the entry fields, so the conclusion asks whether to add
        // it. Adding it makes the fee 1.4, a fee the clerk typed stays as typed, and a stopped
        // first try leaves 1.1 and one article on the next.
        QTest::addColumn<QString>("typed"); // into the fee before concluding; null: nothing
        QTest::addColumn<bool>("stopFirst"); // a first try stopped after the question
        QTest::addColumn<double>("fee");
        QTest::addColumn<int>("articles");
        QTest::newRow("worked out over both") << QString() << false << 1.4 << 2;
        QTest::newRow("typed by the clerk") << "2,00" << false << 2.0 << 2;
        QTest::newRow("stopped, then not added") << QString() << true << 1.1 << 1;
    }
    void feeCoversTheArticleTheQuestionAdds()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stopFirst);
        QFETCH(double, fee);
        QFETCH(int, articles);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        Anlieferung page;
        QVERIFY(enter(page));
        // A stored Meier Anna makes the conclusion ask whether to reuse her. Answering No there
        // stops the first try.
        if (stopFirst) // stored before: the conclusion asks whether to reuse it
            TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname, Telefon, PLZ, Ort, Strasse) "
                              "VALUES ('Meier', 'Anna', '', '', '', '')");
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Kanne", 3, "7,50");
        addArticle(page, "Krug", 2, "3,00");
        click(button(page, "pushButtonDelLast"));
        // After the deletion the fee shown covers Kanne alone.
        QCOMPARE(money(page, "doubleSpinBoxStand")->value(), 1.1);
        if (!typed.isNull()) {
            // The fee field is typed into after its button is clicked; the conclusion keeps a
            // typed fee.
            click(button(page, "pushButtonStand"));
            QTest::keyClicks(money(page, "doubleSpinBoxStand"), typed);
        }
        const QString add = "Question|Warnung|Wollen Sie den eingegebenen Artikel hinzufügen?";
        QStringList log { add };
        if (stopFirst) {
            // Added, then the customer is not reused: the conclusion stops.
            Dialogs::setNextAnswer(QMessageBox::Yes);
            Dialogs::setNextAnswer(QMessageBox::No);
            click(button(page, "pushButtonVertrAbsch"));
            QCOMPARE(TestWorkdir::rowCount("Vertrag"), 0);
            // Clears the boxes of the stopped try, including its refusal, so the log below holds
            // only the second try.
            Dialogs::takeRecords();
            // Not added this time, the customer reused.
            Dialogs::setNextAnswer(QMessageBox::No);
            Dialogs::setNextAnswer(QMessageBox::Yes);
            log << "Question|Warnung|Der eingegebene Kunde existiert bereits,\nsoll mit dem "
                   "angelegten Kunden fortgesetzt werden?";
        } else {
            Dialogs::setNextAnswer(QMessageBox::Yes);
        }
        click(button(page, "pushButtonVertrAbsch"));

        // Either the add question alone, or the add question followed by the customer question.
        QCOMPARE(dialogLog(), log);
        QCOMPARE(TestWorkdir::rowCount("Artikel"), articles);
        QCOMPARE(TestWorkdir::scalar("SELECT Standgebuehr FROM Vertrag").toDouble(), fee);
        // The printed fee uses a point and two decimals, for example "1.40".
        VERIFY_CONTAINS(printedTexts(dir).value(0),
            "Eine Standgebühr in Höhe von " + QString::number(fee, 'f', 2));
    }

    // The stored number, not the one the page showed, goes on labels and into the records.
    void contractNumberIsTheStoredOne()
    {
        // With contract 41 stored, the page shows 42. Contract 45 is stored after the page was
        // entered, and the conclusion must store and print 46, one above the highest, not the 42
        // it showed.
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde) VALUES (41, 1)");
        Anlieferung page;
        QVERIFY(enter(page));
        // The page shows 42; meanwhile another contract takes 45.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde) VALUES (45, 1)");
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Tisch", 1, "20");
        click(button(page, "pushButton_einkauf"));
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(Vertrag) FROM Artikel").toInt(), 46);
        const QStringList texts = printedTexts(dir);
        VERIFY_CONTAINS(texts.at(0), "Kaufvertrag Nr: 46");
        // The label carries the stored number and the article position: "46/1".
        VERIFY_CONTAINS(texts.at(1), "46/1");
    }

    // A term that cannot be read (the database locked by another program) must not give a
    // contract of 0 days: the conclusion stops as after a failed write.
    void failedReadStopsTheConclusion()
    {
        // Another connection holds the database exclusively while the conclusion runs, so reading
        // the term fails. The conclusion must stop with an SQL error box, store and print nothing,
        // keep the input, and succeed on the next click with a 90-day term.
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        Anlieferung page;
        QVERIFY(enter(page));
        QSignalSpy menu(&page, &Anlieferung::openMenu);
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Tisch", 1, "20");
        // busy_timeout 0 makes a locked database fail at once instead of waiting for the lock.
        TestWorkdir::exec("PRAGMA busy_timeout = 0"); // fail at once rather than wait
        {
            // The exclusive transaction lives only for the click and is rolled back before the
            // connection closes at the end of the block.
            ScopedConnection other("other", dir.path("db.sqlite"));
            QSqlQuery lock(other.db());
            QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
            click(button(page, "pushButtonVertrAbsch"));
            QVERIFY(lock.exec("ROLLBACK"));
        }

        QCOMPARE(dialogLog().size(), 1);
        // The box text starts with kLockedText, followed after a blank line by SQLite's own
        // "database is locked" message.
        QVERIFY2(dialogLog().at(0).startsWith(
                     "Warning|SQL-Fehler|" + kLockedText + "\n\ndatabase is locked"),
            qPrintable(dialogLog().at(0)));
        QCOMPARE(TestWorkdir::rowCount("Kunde") + TestWorkdir::rowCount("Vertrag")
                + TestWorkdir::rowCount("Artikel"),
            0);
        QVERIFY(dir.printedFiles().isEmpty());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(edit(page, "lineEditNA")->text(), QString("Meier"));

        // Clears the recorded boxes so the second click is judged alone. With the lock gone, it
        // concludes with no box.
        Dialogs::takeRecords();
        click(button(page, "pushButtonVertrAbsch"));
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(TestWorkdir::scalar("SELECT Laufzeit FROM Vertrag").toInt(), 90);
    }

    // A stand fee whose settings could not be read (another program holding the database as
    // the article went in) is no fee of 0: the conclusion works it out once the lock is gone,
    // unless the clerk has typed one since.
    void unreadStandFeeIsWorkedOutAtTheConclusion_data()
    {
        QTest::addColumn<QString>("typed"); // into the fee after the lock; null: nothing
        QTest::addColumn<double>("stored");
        QTest::newRow("worked out, capped") << QString() << 10.0;
        QTest::newRow("typed by the clerk") << "7,50" << 7.5;
    }
    // The article goes in while another connection holds the database. It is still listed, but the
    // fee field shows no acceptable value. At the conclusion the fee is worked out (10.0 for this
    // 300 purchase), unless the clerk typed one.
    void unreadStandFeeIsWorkedOutAtTheConclusion()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        Anlieferung page;
        QVERIFY(enter(page));
        typeCustomer(page, "Meier", "Anna");
        type(edit(page, "lineEditBZ"), "Schrank");
        type(spin(page, "spinBoxME"), "1");
        type(money(page, "doubleSpinBoxEk"), "300");
        TestWorkdir::exec("PRAGMA busy_timeout = 0"); // fail at once rather than wait
        {
            ScopedConnection other("other", dir.path("db.sqlite"));
            QSqlQuery lock(other.db());
            QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
            // Adding the article reads the fee settings while the database is locked; every box it
            // raises is an SQL error.
            click(button(page, "pushButtonNeuArt"));
            QVERIFY(lock.exec("ROLLBACK"));
        }
        // The article was added despite the failed read.
        QCOMPARE(edit(page, "lineEditArtAnzahl")->text(), QString("1"));
        QVERIFY(!dialogLog().isEmpty());
        for (const QString &box : dialogLog())
            QVERIFY2(box.startsWith("Warning|SQL-Fehler|" + kLockedText), qPrintable(box));
        // No acceptable value means the fee field shows nothing instead of a fee of 0.
        QVERIFY(!money(page, "doubleSpinBoxStand")->hasAcceptableInput()); // shows no fee

        Dialogs::takeRecords();
        if (!typed.isNull()) {
            click(button(page, "pushButtonStand"));
            QTest::keyClicks(money(page, "doubleSpinBoxStand"), typed);
        }
        click(button(page, "pushButtonVertrAbsch"));
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(TestWorkdir::scalar("SELECT Standgebuehr FROM Vertrag").toDouble(), stored);
    }

    // Paper carries the new numbers, so it comes out only once they are stored: a commit that
    // fails (another program reading the file) prints nothing, and the contract is committed
    // before its first page. The commission contract shows the menu before it prints, the
    // cash purchase after.
    void printedOnlyAfterTheCommit_data()
    {
        // printed is the number of files after a successful conclusion. printedAtMenu is the
        // number of files already printed when openMenu fires: 0 for the commission contract, all
        // 3 for the cash purchase.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("printed"); // documents and labels
        QTest::addColumn<int>("printedAtMenu");
        QTest::newRow("commission contract") << "pushButtonVertrAbsch" << 4 << 0;
        QTest::newRow("cash purchase") << "pushButton_einkauf" << 3 << 3;
    }
    // An open read transaction on another connection makes the commit fail. Nothing may then be
    // printed or stored, and the menu is not asked for. On the next click the contract is
    // committed, and visible to the other connection, by the time the menu is asked for.
    void printedOnlyAfterTheCommit()
    {
        QFETCH(QString, button);
        QFETCH(int, printed);
        QFETCH(int, printedAtMenu);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        Anlieferung page;
        QVERIFY(enter(page));
        // A second connection to the same file. It both holds the read lock and counts contracts
        // from outside.
        ScopedConnection other("other", dir.path("db.sqlite"));
        QList<int> atMenu; // PDFs out and contracts committed when the menu is asked for
        // Records, at each openMenu, the files printed so far and the contract count the other
        // connection sees, or -1 if it cannot read.
        connect(&page, &Anlieferung::openMenu, [&] {
            QSqlQuery count(other.db());
            const bool read = count.exec("SELECT COUNT(*) FROM Vertrag") && count.next();
            atMenu << int(dir.printedFiles().size()) << (read ? count.value(0).toInt() : -1);
        });
        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Tisch", 2, "20");
        TestWorkdir::exec("PRAGMA busy_timeout = 0"); // fail at once rather than wait
        {
            QSqlQuery reader(other.db());
            // BEGIN followed by a read starts a read transaction on the other connection.
            QVERIFY(reader.exec("BEGIN") && reader.exec("SELECT COUNT(*) FROM Vertrag"));
            reader.finish(); // its transaction keeps the file read
            click(intake::button(page, qPrintable(button)));
            // Ends the read transaction, so the second click below can commit.
            QVERIFY(reader.exec("COMMIT"));
        }
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY2(dialogLog().at(0).startsWith(
                     "Warning|SQL-Fehler|" + kLockedText + "\n\ndatabase is locked"),
            qPrintable(dialogLog().at(0)));
        QCOMPARE(dir.printedFiles(), QStringList());
        QCOMPARE(TestWorkdir::rowCount("Kunde") + TestWorkdir::rowCount("Vertrag")
                + TestWorkdir::rowCount("Artikel"),
            0);
        // No entry at all: openMenu did not fire on the failed commit.
        QCOMPARE(atMenu, QList<int>());

        Dialogs::takeRecords();
        click(intake::button(page, qPrintable(button)));
        QCOMPARE(dialogLog(), QStringList());
        // One openMenu: printedAtMenu files already out, and one committed contract seen by the
        // other connection.
        QCOMPARE(atMenu, QList<int>({ printedAtMenu, 1 }));
        QCOMPARE(dir.printedFiles().size(), printed);
    }

    // The number the page shows is the one stored, printed, coded on the label and exported,
    // also after the newest contract was deleted and beyond 32 bits.
    void shownNumberIsTheStoredOne_data()
    {
        // In the first row, contracts 1 to 3 are stored and 3 is deleted; the page must still show
        // 4, not the 3 that the highest stored number plus one would give. In the second row the
        // next number is 2147483647 + 1 = 2147483648, which does not fit in 32 bits.
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint64>("number");
        QTest::newRow("newest deleted") << "INSERT INTO Vertrag (Kunde) VALUES (1), (1), (1); "
                                           "DELETE FROM Vertrag WHERE ID = 3"
                                        << Q_INT64_C(4);
        QTest::newRow("beyond 32 bits")
            << "INSERT INTO Vertrag (ID, Kunde) VALUES (2147483647, 1)" << Q_INT64_C(2147483648);
    }
    void shownNumberIsTheStoredOne()
    {
        QFETCH(QString, before);
        QFETCH(qint64, number);
        TestWorkdir dir;
        TestWorkdir::setPrinters();
        QDir().mkpath(dir.path("export"));
        TestWorkdir::setSetting("AutoExportPath", dir.path("export"));
        // Each exec call is given one statement, so the row's text is split at "; ".
        for (const QString &statement : before.split("; "))
            TestWorkdir::exec(statement);
        const QString nr = QString::number(number);
        Anlieferung page;
        QVERIFY(enter(page));
        // The page shows the number before anything is typed, and the article field pairs it with
        // position 1.
        QCOMPARE(child<QLabel>(page, "labelVertr")->text(), "Vertrag: " + nr);
        QCOMPARE(edit(page, "lineEditAN")->text(), nr + " / 1");

        typeCustomer(page, "Meier", "Anna");
        addArticle(page, "Tisch", 1, "20");
        click(button(page, "pushButtonVertrAbsch"));
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(ID) FROM Vertrag").toLongLong(), number);
        QCOMPARE(TestWorkdir::scalar("SELECT Vertrag FROM Artikel").toLongLong(), number);
        const QStringList texts = printedTexts(dir);
        // Two documents (original and copy) and one label for the single piece.
        QCOMPARE(texts.size(), 3);
        VERIFY_CONTAINS(texts.at(0), "Kommissionsvertrag Nr: " + nr);
        VERIFY_CONTAINS(texts.at(2), nr + "/1");
        // The number is encoded with article 1, found in the label text, and decoded back to the
        // same 64-bit number.
        const QString code = ArtikelBarcode::encode(number, 1);
        VERIFY_CONTAINS(texts.at(2), code);
        qint64 decoded = 0;
        int position = 0;
        QVERIFY(ArtikelBarcode::decode(code, &decoded, &position));
        QCOMPARE(decoded, number);
        // The export file name ends with "_" followed by the number and ".csv".
        QCOMPARE(
            QDir(dir.path("export")).entryList(QDir::Files).value(0).section('_', -1), nr + ".csv");
    }
};

// QTEST_MAIN supplies main(), which creates the application and runs every slot. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestConclusion)
#include "tst_conclusion.moc"
