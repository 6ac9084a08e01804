/*
 * Drives the customer page through the real main window, the way staff use it, and checks both
 * what it shows and what ends up in the shop database. Page wraps the window shell: enter()
 * reaches the page by keys, show() types a customer number, and fields() reads the six text fields
 * in kFields order. Each test first builds its data with addCustomers() and only then enters the
 * page, because the spin box range is read on entry. The expected dialog texts are compared
 * through the shared dialog log. Database state is compared through customer() and group_concat
 * queries.
 */
#include "support/pagehelpers.h"
#include "support/shopfixture.h"
#include "support/sqlitetool.h"
#include "support/windowdriver.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Field order used by fields() and by the edit test's typed list; kMissing and the expected lists
// follow the same order.
const char *const kFields[] = { "lineEdit_Name", "lineEdit_Vorname", "lineEdit_Telefon",
    "lineEdit_PLZ", "lineEdit_Ort", "lineEdit_Str" };

// The customer page, entered from the menu with its key as the staff do.
struct Page : Shell
{
    // Starts the window only on first use, so a second enter() within a test reuses it; Esc first
    // leaves whatever page is open, so the key 5 is read as the menu choice.
    bool enter()
    {
        if (!window && !start())
            return false;
        key("Esc");
        key("5");
        // Fails the test's QVERIFY when the key did not land on the page named swKunden.
        return expectPage("swKunden");
    }
    QSpinBox *number() const { return field<QSpinBox>("swKunden", "spinBox_KundeNr"); }
    QLineEdit *edit(const char *name) const { return field<QLineEdit>("swKunden", name); }
    QPushButton *button(const char *name) const { return field<QPushButton>("swKunden", name); }
    QStringList fields() const
    {
        QStringList texts;
        for (const char *name : kFields)
            texts << edit(name)->text();
        return texts;
    }
    // Focus goes to the widget before the keys are sent, so the typing happens the way it would at
    // the counter.
    void type(QWidget *widget, const QString &text)
    {
        widget->setFocus();
        pages::type(widget, text);
    }
    // Typing into the spin box replaces the number only if its text is selected, which the page
    // arranges on entry and which browsingByNumber checks.
    void show(int customer) { type(number(), QString::number(customer)); }
    void press(const char *name) { pages::click(button(name)); }
};

// The shop's two customers with contracts (1 and 2), and two without: 3 is a gap.
void addCustomers()
{
    // The fixture supplies customers 1 and 2 with their contracts; the two inserts leave ID 3 free
    // on purpose.
    const ShopFixture shop;
    // Customer 4 has a NULL phone but empty PLZ and street, so reading and storing can be told
    // apart for NULL versus empty.
    TestWorkdir::exec("INSERT INTO Kunde VALUES (4, 'Berg', 'Bernd', NULL, '', 'Fürth', '')");
    TestWorkdir::exec(
        "INSERT INTO Kunde VALUES (5, 'Dorn', 'Dora', '0911 4', '90403', 'Nürnberg', 'Weg 4')");
}

// Joins a stored row with '|' and writes a NULL phone as the word NULL. With no such row the
// scalar is invalid, so the result is an empty QString, which failedReadIsNoAnswer relies on.
QString customer(int id)
{
    return TestWorkdir::scalar(QString("SELECT Name || '|' || Vorname || '|' || "
                                       "ifnull(Telefon, 'NULL') || '|' || PLZ || '|' || Ort || "
                                       "'|' || Strasse FROM Kunde WHERE ID = %1")
                                   .arg(id))
        .toString();
}

// What the page shows for an absent number: the message in the name field and the other five
// fields empty.
const QStringList kMissing = { "Kunde existiert nicht.", "", "", "", "", "" };

} // namespace

class TestKunden : public QObject
{
    Q_OBJECT

private slots:
    // With no customers the spin box is pinned to 1..1, the change button stays disabled, and the
    // delete button stays enabled.
    void emptyTable()
    {
        Page p;
        QVERIFY(p.enter());
        QCOMPARE(p.number()->minimum(), 1);
        QCOMPARE(p.number()->maximum(), 1);
        QCOMPARE(p.number()->value(), 1);
        QCOMPARE(p.fields(), kMissing);
        QVERIFY(!p.button("pushButton")->isEnabled());
        QVERIFY(p.button("pushButton_remove")->isEnabled());
        QCOMPARE(dialogLog(), QStringList());
    }

    void browsingByNumber()
    {
        Page p;
        addCustomers();
        QVERIFY(p.enter());
        // The maximum follows the highest stored ID, 5, not the count of four customers.
        QCOMPARE(p.number()->maximum(), 5);
        QCOMPARE(p.fields(),
            QStringList(
                { "Muster", "Max", "0171 1234567", "12345", "Musterhausen", "Hauptstraße 1" }));
        // Ready to be typed over.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p.number()));
        // The spin box's own line edit holds the selection, so the next digit typed replaces "1"
        // rather than appending to it.
        QCOMPARE(p.number()->findChild<QLineEdit *>()->selectedText(), QString("1"));

        // A single key press replaces the selected "1" with "3"; that number is missing, so the
        // fields show kMissing and changing is blocked.
        QTest::keyClick(p.number(), Qt::Key_3); // a gap in the numbers
        QCOMPARE(p.fields(), kMissing);
        QVERIFY(!p.button("pushButton")->isEnabled());
        p.show(4);
        // The NULL phone is shown as an empty field, the same as the empty PLZ.
        QCOMPARE(p.fields(), QStringList({ "Berg", "Bernd", "", "", "Fürth", "" }));
        QVERIFY(p.button("pushButton")->isEnabled());
        p.show(5);
        QCOMPARE(p.fields().first(), QString("Dorn"));

        // Every entry starts again at customer 1 and sees customers added meanwhile.
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name) VALUES (9, 'Neu')");
        // Re-entering resets the number to 1 and rereads the maximum, so customer 9 inserted
        // behind the page's back becomes reachable.
        QVERIFY(p.enter());
        QCOMPARE(p.number()->value(), 1);
        QCOMPARE(p.number()->maximum(), 9);
        QCOMPARE(p.fields().first(), QString("Muster"));
        QCOMPARE(dialogLog(), QStringList());
    }

    void edit_data()
    {
        // With no scripted answer, Return takes the question's default button, which the test
        // expects to be No.
        QTest::addColumn<QVariant>("answer"); // invalid: Return, the default button
        QTest::addColumn<bool>("stored");
        QTest::newRow("Return") << QVariant() << false;
        QTest::newRow("No") << QVariant(int(QMessageBox::No)) << false;
        QTest::newRow("Yes") << QVariant(int(QMessageBox::Yes)) << true;
    }
    // Overwrites every field of customer 4 and saves through the change button. The stored row
    // shows how input is cleaned: the name's runs of blanks collapse and its ends are trimmed,
    // while each apostrophe becomes a blank elsewhere. For example, "Am Bach '3'" is stored as "Am
    // Bach  3 ", and the now empty phone is stored as '' rather than NULL.
    void edit()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, stored);
        Page p;
        addCustomers();
        QVERIFY(p.enter());
        p.show(4);
        const QStringList typed = { "  Berg-Mayer   von  Ohm ", "O'Neil", "d' Artagnan", "",
            "Erlangen", "Am Bach '3'" };
        for (int i = 0; i < 6; ++i)
            p.type(p.edit(kFields[i]), typed[i]);
        // Only the No and Yes rows script an answer; the Return row leaves the box to its default.
        if (answer.isValid())
            Dialogs::setNextAnswer(answer);
        // Tab to the button and Return, as at the counter.
        p.button("pushButton")->setFocus();
        // Return on the focused button triggers it like a click.
        QTest::keyClick(p.button("pushButton"), Qt::Key_Return);

        QStringList log = { "Question|Warnung|Ein geänderter Kunde kann nicht wiederhergestellt "
                            "werden.\nWollen Sie fortfahren?" };
        // If the data was not stored, the question is the only box, and its default must be No so
        // that a hasty Return loses nothing.
        if (!stored) // the question was the last box
            QCOMPARE(Dialogs::lastCall().value("defaultButton").toInt(), int(QMessageBox::No));
        else
            log << "Warning|Erfolgreich|Kundendaten wurden erfolgreich geändert.";
        QCOMPARE(dialogLog(), log);
        QCOMPARE(customer(4),
            stored ? QString("Berg-Mayer von Ohm|O Neil|d  Artagnan||Erlangen|Am Bach  3 ")
                   : QString("Berg|Bernd|NULL||Fürth|"));
        // Customer 5 is compared too, so a change that reached the wrong row would fail here.
        QCOMPARE(customer(5), QString("Dorn|Dora|0911 4|90403|Nürnberg|Weg 4"));
        // The fields keep what was typed until the number is shown again.
        QCOMPARE(p.fields(), typed);
        // Showing another number and then 4 again rereads the database; only then do the fields
        // tell whether the change was stored.
        p.show(5);
        p.show(4);
        QCOMPARE(p.fields().first(), QString(stored ? "Berg-Mayer von Ohm" : "Berg"));
    }

    void remove_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("number");
        QTest::addColumn<QVariant>("answer"); // invalid: unscripted
        QTest::addColumn<QStringList>("log");
        // Remaining IDs as a comma list, matched against the ordered group_concat below.
        QTest::addColumn<QString>("left"); // customer numbers afterwards
        QTest::addColumn<int>("maximum");
        const QString ask = "Question|Warnung|Wollen Sie den Kunden wirklich löschen?";
        const QVariant yes = int(QMessageBox::Yes), no = int(QMessageBox::No);
        const QStringList refused(
            "Critical|Fehler|Kunde kann nicht gelöscht werden,\nweil Verträge bestehen!");
        // Deleting 5 lowers the spin box maximum to 4, while deleting any other number would leave
        // it at 5.
        QTest::newRow("the highest, Yes")
            << "" << 5 << yes
            << QStringList({ ask, "Information|Information|Kunde wurde erfolgreich gelöscht." })
            << "1,2,4" << 4;
        QTest::newRow("No") << "" << 4 << no << QStringList(ask) << "1,2,4,5" << 5;
        // Customers 1 and 2 from the fixture have contracts, so both Yes rows are refused with the
        // same critical box and nothing is deleted.
        QTest::newRow("running and ended contracts")
            << "" << ShopFixture::kundeMuster << yes << refused << "1,2,4,5" << 5;
        QTest::newRow("cash purchase")
            << "" << ShopFixture::kundeBeispiel << yes << refused << "1,2,4,5" << 5;
        QTest::newRow("no customer of that number")
            << "" << 3 << yes << QStringList("Information|Information|Kunde existiert nicht.")
            << "1,2,4,5" << 5;
        // Renaming Vertrag makes the contract check query fail; the page must report an SQL error
        // instead of deleting.
        QTest::newRow("contract check fails")
            << "ALTER TABLE Vertrag RENAME TO Vertraege" << 4 << yes
            << QStringList("Warning|SQL-Fehler|") << "1,2,4,5" << 5;
    }
    void remove()
    {
        QFETCH(QString, setup);
        QFETCH(int, number);
        QFETCH(QVariant, answer);
        QFETCH(QStringList, log);
        QFETCH(QString, left);
        QFETCH(int, maximum);
        Page p;
        addCustomers();
        QVERIFY(p.enter());
        // Setup runs after entry, so the page has already read its data while the table was
        // intact.
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        p.show(number);
        const QStringList shown = p.fields();
        if (answer.isValid())
            Dialogs::setNextAnswer(answer);
        p.press("pushButton_remove");

        QStringList actual = dialogLog();
        // The SQL error box ends with the driver's message, which is not fixed. For example,
        // "Warning|SQL-Fehler|no such table" is cut by section to "Warning|SQL-Fehler" and gets
        // its '|' back.
        if (log.value(0).startsWith("Warning|SQL-Fehler|")) // the driver's own text follows
            actual[0] = actual[0].section('|', 0, 1) + '|';
        QCOMPARE(actual, log);
        // When the question was the last box, nothing was deleted, and its default must be No.
        if (log.last().startsWith("Question|"))
            QCOMPARE(Dialogs::lastCall().value("defaultButton").toInt(), int(QMessageBox::No));
        QCOMPARE(
            TestWorkdir::scalar("SELECT group_concat(ID) FROM (SELECT ID FROM Kunde ORDER BY ID)"),
            QVariant(left));
        QCOMPARE(p.number()->maximum(), maximum);
        // Refreshed after a deletion was tried, unchanged otherwise.
        const bool refreshed = log.last().startsWith("Information|");
        QCOMPARE(p.number()->value(), refreshed ? 1 : number);
        if (!refreshed)
            QCOMPARE(p.fields(), shown);
    }

    // While a box of the deletion is open, another program can write: the page has finished
    // its read before it asks or tells.
    void anotherProgramWritesWhileTheDeletionsBoxIsOpen_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("box");
        QTest::newRow("the question")
            << 4 << "Question|Warnung|Wollen Sie den Kunden wirklich löschen?";
        QTest::newRow("contracts exist")
            << int(ShopFixture::kundeMuster)
            << "Critical|Fehler|Kunde kann nicht gelöscht werden,\nweil Verträge bestehen!";
        QTest::newRow("no customer of that number")
            << 3 << "Information|Information|Kunde existiert nicht.";
    }
    void anotherProgramWritesWhileTheDeletionsBoxIsOpen()
    {
        QFETCH(int, number);
        QFETCH(QString, box);
        Page p;
        addCustomers();
        QVERIFY(p.enter());
        p.show(number);
        // Opens the same database file as a second connection, standing for another program.
        SqliteTool other(p.dir.path("db.sqlite"));
        QStringList written; // the boxes open while the other program wrote
        // Runs while each box is being recorded, that is while it is open. The insert only
        // succeeds if the page holds no write lock at that moment, and every box during which it
        // succeeded is listed in written.
        Dialogs::setRecordHook([&](const Dialogs::Record &r) {
            if (other.run("INSERT INTO Systemdaten (Name, Wert) VALUES ('Anderes', 'Programm');"))
                written << QString("%1|%2|%3").arg(Dialogs::kindName(r.kind), r.title, r.text);
        });
        // No answer is scripted, so the question takes its default No and customer 4 survives; the
        // other rows never reach a question.
        p.press("pushButton_remove"); // the question's default: No
        Dialogs::setRecordHook({});
        QCOMPARE(dialogLog(), QStringList(box));
        QCOMPARE(written, QStringList(box));
        // Exactly one insert got through, during the single box the page showed.
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten WHERE Name = 'Anderes'"),
            QVariant(1));
        QCOMPARE(
            TestWorkdir::scalar("SELECT group_concat(ID) FROM (SELECT ID FROM Kunde ORDER BY ID)"),
            QVariant("1,2,4,5"));
    }

    // A customer that cannot be read is not "Kunde existiert nicht.", and nothing can be
    // stored over it; a change that finds the customer gone meanwhile is no success.
    void failedReadIsNoAnswer()
    {
        Page p;
        addCustomers();
        QVERIFY(p.enter());
        // Hiding the Kunde table makes the next read fail rather than find nothing.
        TestWorkdir::exec("ALTER TABLE Kunde RENAME TO KundeWeg");
        p.show(4);
        const QStringList shown = dialogLog();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Warning|SQL-Fehler|"), qPrintable(shown[0]));
        // A failed read empties all six fields instead of showing the kMissing message, and keeps
        // the change button disabled.
        QCOMPARE(p.fields(), QStringList({ "", "", "", "", "", "" }));
        QVERIFY(!p.button("pushButton")->isEnabled());
        TestWorkdir::exec("ALTER TABLE KundeWeg RENAME TO Kunde");
        // Clears the error box from the log, so the next comparison sees only the change attempt.
        Dialogs::takeRecords();

        p.show(5);
        // Customer 5 is deleted after the page has shown it, so the change finds no row to update.
        TestWorkdir::exec("DELETE FROM Kunde WHERE ID = 5");
        p.type(p.edit("lineEdit_Name"), "Dornbusch");
        Dialogs::setNextAnswer(int(QMessageBox::Yes));
        p.press("pushButton");
        QCOMPARE(dialogLog(),
            QStringList({ "Question|Warnung|Ein geänderter Kunde kann nicht wiederhergestellt "
                          "werden.\nWollen Sie fortfahren?",
                "Information|Information|Kunde existiert nicht." }));
        // The page reports the customer as missing and clears the fields; the delete is not undone
        // by the change.
        QCOMPARE(p.fields(), kMissing);
        QCOMPARE(customer(5), QString());
    }

    // The intake and payout pages keep their customers between entries: what this page
    // changed or deleted shows there at the next entry all the same, in each page's order.
    void changesShowOnTheSearchPages()
    {
        Page p;
        addCustomers();
        // Only starts the window; the lambda below reaches the other pages with their own keys.
        QVERIFY(p.start());
        const auto listed = [&p](Qt::Key key, const char *pageName) {
            // Calls the driver's enter with a key and page name, because Page::enter hides it and
            // would always go to the customer page.
            if (!p.WindowDriver::enter(key, pageName))
                return QStringList();
            auto *search = p.field<QLineEdit>(pageName, "lineEditSearch");
            search->setFocus();
            // Every expected customer line contains an "r", so the one-letter search lists them
            // all.
            pages::type(search, "r"); // in every customer's text
            return pages::listedTexts(*p.field<QListWidget>(pageName, "listWidget"));
        };
        const QString muster = "1 Muster Max 0171 1234567 12345 Musterhausen Hauptstraße 1";
        const QString beispiel = "2 Beispiel Erika 030 987654 10115 Berlin Lindenweg 7";
        const QString dorn = "5 Dorn Dora 0911 4 90403 Nürnberg Weg 4";
        // The intake page lists by name, while the payout page lists by number. Empty and NULL
        // fields still add their separating blank, which gives three blanks between Bernd and
        // Fürth.
        QCOMPARE(listed(Qt::Key_1, "swArrive"),
            QStringList({ beispiel, "4 Berg Bernd   Fürth ", dorn, muster }));
        QCOMPARE(listed(Qt::Key_4, "swSellout"),
            QStringList({ muster, beispiel, "4 Berg Bernd   Fürth ", dorn }));

        QVERIFY(p.enter());
        p.show(4);
        p.type(p.edit("lineEdit_Name"), "Zierer");
        Dialogs::setNextAnswer(int(QMessageBox::Yes));
        p.press("pushButton");
        p.show(5);
        Dialogs::setNextAnswer(int(QMessageBox::Yes));
        p.press("pushButton_remove");
        QCOMPARE(dialogLog(),
            QStringList({ "Question|Warnung|Ein geänderter Kunde kann nicht wiederhergestellt "
                          "werden.\nWollen Sie fortfahren?",
                "Warning|Erfolgreich|Kundendaten wurden erfolgreich geändert.",
                "Question|Warnung|Wollen Sie den Kunden wirklich löschen?",
                "Information|Information|Kunde wurde erfolgreich gelöscht." }));

        // Second entry to each page: customer 4 now appears as Zierer and takes its new place in
        // the name order, and the deleted customer 5 is gone from both lists.
        QCOMPARE(listed(Qt::Key_1, "swArrive"),
            QStringList({ beispiel, muster, "4 Zierer Bernd   Fürth " }));
        QCOMPARE(listed(Qt::Key_4, "swSellout"),
            QStringList({ muster, beispiel, "4 Zierer Bernd   Fürth " }));
    }
};

QTEST_MAIN(TestKunden)
#include "tst_kunden.moc"
