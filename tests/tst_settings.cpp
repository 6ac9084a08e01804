/*
 * Tests the Einstellungen page, which shows the key/value rows of Systemdaten and the price rules
 * of Verkaufspreis and writes both back when saved. Helpers read the tables in comparable forms
 * (settingsTable, storedRules), write rules directly (storeRules) and edit table cells the way a
 * clerk does (typeCell). SettingsPage bundles a work directory, the page and a spy on openMenu,
 * the signal by which the page hands control back to the menu. The tests cover entry, saving,
 * failures and locks that must store nothing, leaving with the save question, the folder choosers
 * and the rule table; some go through Shell to include the master password prompt.
 */
#include "support/pagehelpers.h"
#include "support/sqlitetool.h"
#include "support/testsupport.h"
#include "support/windowdriver.h"

#include "admin/einstellungen.h"
#include "app/menulabel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>
#include <memory>

using namespace pages;

namespace {

// The printers the page offers, given through the environment and split at ';' into three names.
// init restores the list before every test because some tests empty it.
const QString kPrinters = QStringLiteral("Laser;Etiketten 62mm;Büro");

// Name -> Wert of every Systemdaten row, and the row count, to compare whole tables.
QMap<QString, QString> settingsTable(int *rows = nullptr)
{
    QMap<QString, QString> table;
    // Rows are read in ID order into a map keyed by Name, so a repeated name keeps its later value
    // while count still counts every row. The row count is how tests spot rows added under a name
    // already present.
    QSqlQuery query(QStringLiteral("SELECT Name, Wert FROM Systemdaten ORDER BY ID"));
    int count = 0;
    while (query.next()) {
        table.insert(query.value(0).toString(), query.value(1).toString());
        ++count;
    }
    // The count is optional; tests that compare values only pass nothing.
    if (rows)
        *rows = count;
    return table;
}

// The rules as stored, "threshold|operator|value" in threshold order.
QStringList storedRules()
{
    QStringList rules;
    // Ordering by ID as well keeps equal thresholds in insertion order.
    QSqlQuery query(QStringLiteral(
        "SELECT Einkaufspreis, Operator, Wert FROM Verkaufspreis ORDER BY Einkaufspreis, ID"));
    // QString::number drops trailing zeros, so 2.50 reads "2.5" and 100.00 reads "100", the form
    // used by kDefaultRules.
    while (query.next())
        rules << QString::number(query.value(0).toDouble()) + "|" + query.value(1).toString() + "|"
                + QString::number(query.value(2).toDouble());
    return rules;
}

void storeRules(const QStringList &rules)
{
    // The table is emptied first, so the given rules are the only ones; storeRules({}) leaves
    // none.
    TestWorkdir::exec("DELETE FROM Verkaufspreis");
    for (const QString &rule : rules) {
        // Each rule is "threshold|operator|value"; threshold and value are bound as numbers, the
        // operator as text.
        const QStringList parts = rule.split('|');
        QSqlQuery query;
        query.prepare("INSERT INTO Verkaufspreis (Einkaufspreis, Operator, Wert) VALUES (?, ?, ?)");
        query.addBindValue(parts[0].toDouble());
        query.addBindValue(parts[1]);
        query.addBindValue(parts[2].toDouble());
        // QVERIFY returns from this helper only, so after a failed insert the calling test goes
        // on, already marked as failed.
        QVERIFY(query.exec());
    }
}

// Clicks the cell, opens its editor with F2, replaces the text and confirms with Enter.
void typeCell(QTableWidget *t, int row, int column, const QString &text)
{
    QTableWidgetItem *item = t->item(row, column);
    // Scrolling first keeps the item's rectangle inside the viewport, where the click lands.
    t->scrollToItem(item);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
    // F2 opens the editor of the cell the click made current.
    QTest::keyClick(t->viewport(), Qt::Key_F2);
    // The new editor takes the focus. If none opened, the cast yields null and QVERIFY2 ends the
    // helper.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editor, "no cell editor");
    type(editor, text);
    // Return commits the edit.
    QTest::keyClick(editor, Qt::Key_Return);
    // The table takes the editor's text in a queued call.
    QTRY_VERIFY(QApplication::focusWidget() != editor);
}

// The page on its own, shown and active, entered as the menu enters it.
struct SettingsPage
{
    // Members are built in declaration order, so the work directory exists before the page is
    // built and is destroyed after it.
    TestWorkdir dir;
    Einstellungen page;
    // Each emission means the page handed control back to the menu.
    QSignalSpy menu { &page, &Einstellungen::openMenu };

    // True when pages::enter reports that the page was entered.
    bool enter() { return pages::enter(page); }
    template <class T = QWidget> T *w(const char *name) { return child<T>(page, name); }
    QTableWidget *table() { return w<QTableWidget>("tableWidget"); }
    // Saves by clicking the button, as the clerk does.
    void save() { click(w<QPushButton>("pushButton_save")); }

    // The member's name hides the free function, hence the global qualifier.
    void typeCell(int row, int column, const QString &text)
    {
        ::typeCell(table(), row, column, text);
    }
    // Columns 1 to 4 hold threshold, operator, value and price range; column 0 holds the fixed
    // "ab" label, which defaultRules checks separately.
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 1; c < 5; ++c)
            cells << table()->item(r, c)->text();
        return cells;
    }
    // Column 4 shows the range of selling prices a rule proposes.
    QString range(int r) { return table()->item(r, 4)->text(); }
    // The rules as the table shows them, in the form of storedRules().
    QStringList shownRules()
    {
        // Parsing the shown texts and printing them again turns "2.50" into "2.5", so the result
        // compares directly with storedRules().
        QStringList rules;
        for (int r = 0; r < table()->rowCount(); ++r)
            rules << QString::number(table()->item(r, 1)->text().toDouble()) + "|"
                    + table()->item(r, 2)->text() + "|"
                    + QString::number(table()->item(r, 3)->text().toDouble());
        return rules;
    }
    // Each entry as "text=data"; printerBoxes uses the data part to tell the shown text from the
    // stored printer name.
    QStringList boxEntries(const char *name)
    {
        QStringList entries;
        auto *box = w<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i) + "=" + box->itemData(i).toString();
        return entries;
    }
};

// The box about another program's lock.
bool isLockBox(const QString &logged)
{
    // Only the start is compared; the message goes on after the newline.
    return logged.startsWith("Warning|SQL-Fehler|Ein anderes Programm greift gerade auf die "
                             "Datenbank zu.\n");
}

// The fresh schema's rules in storedRules() form: factors for thresholds up to 80, summands from
// 100 on.
const QStringList kDefaultRules = { "0|*|2.5", "1|*|2.2", "5|*|2.1", "20|*|2", "30|*|1.8",
    "50|*|1.6", "80|*|1.4", "100|+|70", "150|+|80", "200|+|100" };

// In a table of answers to a question: Esc on the box, whichever button that is.
constexpr int kEscOnTheBox = -1;

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // German locale, so decimal commas are read and the expected texts match.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The title prefix, given through the environment, that label_Beschreibung starts with;
        // storedTextsAsTheWidgetsShowThem expects it followed by a space.
        qputenv("VELARIX_TITLE_PREFIX", "Second-Hand Kaufhaus");
    }
    // Runs before every test function, so a test that emptied the printer list leaves the next
    // test the three printers.
    void init() { qputenv("VELARIX_PRINTERS", kPrinters.toUtf8()); }

    // ---- page entry -----------------------------------------------------------------

    // The fresh schema holds keys 1 to 15 and BackupDate: the rest are added once.
    void firstEntryAddsTheMissingRowsOnce()
    {
        SettingsPage s;
        // The highest ID before entry marks where any added rows begin.
        const int before = TestWorkdir::scalar("SELECT MAX(ID) FROM Systemdaten").toInt();
        QVERIFY(s.enter());
        // The rows added on entry, in ID order, with the values they start with.
        QSqlQuery added(
            QStringLiteral("SELECT Name, Wert FROM Systemdaten WHERE ID > %1 ORDER BY ID")
                .arg(before));
        QStringList rows;
        while (added.next())
            rows << added.value(0).toString() + "=" + added.value(1).toString();
        QCOMPARE(rows,
            QStringList({ "Vertragsdrucker=", "Etikettendrucker=", "UploadPath=",
                "PrintFormat=false", "LabelSize=0", "AutoExportPath=" }));
        QCOMPARE(dialogLog(), QStringList());
        // The fresh database's Saturday is kept as it is stored.
        QCOMPARE(s.w<QLineEdit>("lineEdit_Sa")->text(), QString("10 - 12 Uhr"));
        // Entry puts the focus on the first field.
        QCOMPARE(QApplication::focusWidget(), s.w("spinBoxVerkauf"));

        // A second refresh must add nothing. Comparing counts catches a second insert even under
        // names already present.
        int rows1 = 0, rows2 = 0;
        settingsTable(&rows1);
        s.page.refreshPage();
        settingsTable(&rows2);
        QCOMPARE(rows2, rows1);
    }

    void missingRow_data()
    {
        // key is the Systemdaten name, widget the field that shows it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QVariant>("inserted"); // invalid: nothing is inserted
        QTest::addColumn<QString>("shown");
        // none marks keys without a fallback.
        const QVariant none;
        QTest::newRow("Samstag") << "Samstag"
                                 << "lineEdit_Sa" << QVariant("10 - 13 Uhr") << "10 - 13 Uhr";
        QTest::newRow("Mittwoch") << "Mittwoch"
                                  << "lineEdit_Mi" << QVariant("09 - 13 Uhr") << "09 - 13 Uhr";
        QTest::newRow("Freitag") << "Freitag"
                                 << "lineEdit_Fr" << QVariant("09 - 13 u. 14 - 17 Uhr")
                                 << "09 - 13 u. 14 - 17 Uhr";
        // The spin box shows its suffix, so "7" reads "7 Tage".
        QTest::newRow("AnzahlVerkauf") << "AnzahlVerkauf"
                                       << "spinBoxVerkauf" << QVariant("7") << "7 Tage";
        QTest::newRow("PfadBackup") << "PfadBackup"
                                    << "lineEdit" << QVariant("e:") << "e:";
        // No fallback: the field keeps what the previous visit showed.
        QTest::newRow("Laufzeit") << "Laufzeit"
                                  << "spinBox_laufz" << none << "45 Tage";
        QTest::newRow("Stadt") << "Stadt"
                               << "lineEdit_stadt" << none << "Altdorf";
    }
    void missingRow()
    {
        QFETCH(QString, key);
        QFETCH(QString, widget);
        QFETCH(QVariant, inserted);
        QFETCH(QString, shown);
        SettingsPage s;
        // Known values for the first visit, so a field without a fallback visibly keeps them.
        TestWorkdir::setSetting("Laufzeit", "45");
        TestWorkdir::setSetting("Stadt", "Altdorf");
        TestWorkdir::setSetting("AnzahlVerkauf", "30");
        // A key with a fallback first holds "anders", a value unlike that fallback, so a fallback
        // shown later cannot be left over from the first visit.
        if (inserted.isValid())
            TestWorkdir::setSetting(key, "anders");
        QVERIFY(s.enter());
        // The row disappears between the two visits. The first entry's records are then dropped,
        // so only the refresh is checked.
        TestWorkdir::removeSetting(key);
        Dialogs::takeRecords();
        s.page.refreshPage();
        QCOMPARE(dialogLog(), QStringList());
        // A fallback is written back as exactly one row; a key without one gets no row.
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten WHERE Name = '" + key + "'")
                     .toInt(),
            inserted.isValid() ? 1 : 0);
        if (inserted.isValid())
            QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = '" + key + "'"),
                inserted);
        QWidget *field = s.w(qPrintable(widget));
        // Spin boxes are compared by their text, so the suffix counts too.
        if (auto *spin = qobject_cast<QSpinBox *>(field))
            QCOMPARE(spin->text(), shown);
        else
            QCOMPARE(qobject_cast<QLineEdit *>(field)->text(), shown);
    }

    // Settings without a row and without a fallback (a missing cap is no cap): a save that
    // left them as the page showed them leaves them missing; one typed in is stored.
    void unsetSettingsStayUnsetUntilTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("typed"); // empty: untouched
        QTest::addColumn<QVariant>("stored"); // invalid: the row stays missing
        const QVariant missing;
        // The two "cap untouched" rows share their data. The tag decides whether the row is gone
        // before any visit or removed after a visit that showed a value.
        QTest::newRow("cap untouched on the first visit")
            << "MaxStandgebuehr"
            << "spinBox_max_standg" << QString() << missing;
        QTest::newRow("cap untouched") << "MaxStandgebuehr"
                                       << "spinBox_max_standg" << QString() << missing;
        QTest::newRow("cap typed") << "MaxStandgebuehr"
                                   << "spinBox_max_standg"
                                   << "12" << QVariant("12");
        // Typing the value the field already shows counts as leaving it untouched.
        QTest::newRow("cap typed as shown") << "MaxStandgebuehr"
                                            << "spinBox_max_standg"
                                            << "9" << missing;
        QTest::newRow("town untouched") << "Stadt"
                                        << "lineEdit_stadt" << QString() << missing;
        QTest::newRow("town typed") << "Stadt"
                                    << "lineEdit_stadt"
                                    << "Altdorf" << QVariant("Altdorf");
        QTest::newRow("term untouched") << "Laufzeit"
                                        << "spinBox_laufz" << QString() << missing;
    }
    void unsetSettingsStayUnsetUntilTyped()
    {
        QFETCH(QString, key);
        QFETCH(QString, widget);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        SettingsPage s;
        // Only the "first visit" row removes the key before the page is ever entered.
        if (QByteArray(QTest::currentDataTag()).endsWith("first visit")) {
            TestWorkdir::removeSetting(key);
        } else {
            // A visit that showed a value, which the field still shows.
            TestWorkdir::setSetting(key, key == "Stadt" ? "Neustadt" : "9");
            QVERIFY(s.enter());
            TestWorkdir::removeSetting(key);
        }
        // For the other rows this is the second entry, and the field keeps what the first one
        // showed.
        QVERIFY(s.enter());
        if (!typed.isEmpty())
            type(s.w(qPrintable(widget)), typed);
        s.save();
        QCOMPARE(dialogLog(), QStringList());
        // A save that stores and leaves returns to the menu once.
        QCOMPARE(s.menu.count(), 1);
        // Afterwards the key exists only when a value is expected.
        QCOMPARE(settingsTable().contains(key), stored.isValid());
        if (stored.isValid())
            QCOMPARE(settingsTable().value(key), stored.toString());
        // The rest is saved as ever.
        QCOMPARE(settingsTable().value("AnzahlVerkauf"), QString("7"));
    }

    // Cents typed into the cap in whole euros round half up: never ten times the cap meant.
    void capTypedWithCents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Both the German comma and a point are read as cents: 7,50 and 7.50 store 8, and 7,49
        // stores 7.
        QTest::newRow("comma") << "7,50"
                               << "8";
        QTest::newRow("point") << "7.50"
                               << "8";
        QTest::newRow("below the half") << "7,49"
                                        << "7";
        QTest::newRow("whole") << "7"
                               << "7";
    }
    void capTypedWithCents()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SettingsPage s;
        QVERIFY(s.enter());
        type(s.w("spinBox_max_standg"), typed);
        s.save();
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(settingsTable().value("MaxStandgebuehr"), stored);
        // The second entry shows the stored whole euros with the " €" suffix.
        QVERIFY(s.enter());
        QCOMPARE(s.w<MoneyField>("spinBox_max_standg")->text(), stored + " €");
    }

    // Stored texts that the widgets cannot show as they are.
    void storedTextsAsTheWidgetsShowThem()
    {
        SettingsPage s;
        // Each stored text is one the widget cannot show as it is.
        TestWorkdir::setSetting("Laufzeit", "120");
        TestWorkdir::setSetting("Standgebuehr", "fünf");
        TestWorkdir::setSetting("MaxStandgebuehr", "-3");
        TestWorkdir::setSetting("PrintFormat", "True");
        TestWorkdir::setSetting("Passwort", " Geheim ");
        QVERIFY(s.enter());
        // 120 is beyond the spin box's range and shows as 99.
        QCOMPARE(s.w<QSpinBox>("spinBox_laufz")->value(), 99);
        // Text that is no number shows as 0.
        QCOMPARE(s.w<QSpinBox>("spinBox_standg")->value(), 0);
        // A negative cap shows as 0.0.
        QCOMPARE(s.w<MoneyField>("spinBox_max_standg")->value(), 0.0);
        // "True" does not tick the box; a save later stores lower-case "true" or "false".
        QVERIFY(!s.w<QCheckBox>("checkBoxPrintFormat")->isChecked());
        // Spaces around the password are kept, and the password is shown in clear text.
        QCOMPARE(s.w<QLineEdit>("lineEdit_pw")->text(), QString(" Geheim "));
        QCOMPARE(s.w<QLineEdit>("lineEdit_pw")->echoMode(), QLineEdit::Normal);
        QCOMPARE(s.w<QLabel>("label_Beschreibung")->text(), QString("Second-Hand Kaufhaus "));
        // What is shown is what a save writes back.
        s.save();
        // Saving writes the shown 99 and "false" in place of 120 and "True".
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'Laufzeit'"),
            QVariant("99"));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'PrintFormat'"),
            QVariant("false"));
    }

    void printerBoxes()
    {
        SettingsPage s;
        TestWorkdir::setSetting("Vertragsdrucker", "Büro");
        TestWorkdir::setSetting("Etikettendrucker", "");
        // Three entries must not append the printers three times: the boxes are refilled on each
        // entry.
        for (int i = 0; i < 3; ++i)
            QVERIFY(s.enter());
        // The contract box lists the printers only. The label box starts with an entry whose data
        // is empty, the choice not to print labels.
        QCOMPARE(s.boxEntries("comboBoxVertrag"),
            QStringList({ "Laser=Laser", "Etiketten 62mm=Etiketten 62mm", "Büro=Büro" }));
        QCOMPARE(s.boxEntries("comboBoxEtikett"),
            QStringList({ "Etiketten nicht drucken=", "Laser=Laser",
                "Etiketten 62mm=Etiketten 62mm", "Büro=Büro" }));
        QCOMPARE(s.w<QComboBox>("comboBoxVertrag")->currentText(), QString("Büro"));
        // An empty stored label printer selects that first entry.
        QCOMPARE(s.w<QComboBox>("comboBoxEtikett")->currentIndex(), 0);

        // A printer that is gone stays chosen until someone picks another.
        TestWorkdir::setSetting("Etikettendrucker", "Zebra alt");
        s.page.refreshPage();
        auto *labels = s.w<QComboBox>("comboBoxEtikett");
        // 1 + 3 + 1 entries: the stored printer that is not in the list is added as a fifth entry,
        // carrying the stored name as its data and at the start of its text.
        QCOMPARE(labels->count(), 5);
        QCOMPARE(labels->currentData().toString(), QString("Zebra alt"));
        QVERIFY(labels->currentText().startsWith("Zebra alt"));
        s.save();
        // Saving without touching the boxes keeps both stored printers.
        QCOMPARE(settingsTable().value("Etikettendrucker"), QString("Zebra alt"));
        QCOMPARE(settingsTable().value("Vertragsdrucker"), QString("Büro"));
        QCOMPARE(dialogLog(), QStringList());

        // Without printers: only the choice not to print labels, and nothing to store.
        qputenv("VELARIX_PRINTERS", "");
        TestWorkdir::setSetting("Etikettendrucker", "");
        s.page.refreshPage();
        // With no printers the contract box holds only the stored one, marked as not installed,
        // and the label box only the no-print entry.
        QCOMPARE(s.boxEntries("comboBoxVertrag"), QStringList({ "Büro (nicht installiert)=Büro" }));
        QCOMPARE(s.boxEntries("comboBoxEtikett"), QStringList({ "Etiketten nicht drucken=" }));
    }

    // Where nothing is set the table holds the empty text, never NULL: the fallback rows of a
    // first entry, and what a save without any installed printer stores.
    void unsetValuesAreEmptyTexts()
    {
        qputenv("VELARIX_PRINTERS", "");
        SettingsPage s;
        // Names of the rows whose Wert is NULL.
        const auto nullValues = [] {
            QStringList names;
            QSqlQuery query(QStringLiteral("SELECT Name FROM Systemdaten WHERE Wert IS NULL"));
            while (query.next())
                names << query.value(0).toString();
            return names;
        };
        QVERIFY(s.enter());
        QCOMPARE(nullValues(), QStringList());
        s.save();
        QCOMPARE(nullValues(), QStringList());
        // With no printer installed, the contract printer is stored as the empty text.
        QCOMPARE(settingsTable().value("Vertragsdrucker"), QString(""));
    }

    // ---- saving -----------------------------------------------------------------------

    void saveRoundTrip()
    {
        SettingsPage s;
        // Values unlike those typed below, so every typed value is a real change.
        TestWorkdir::setSetting("Laufzeit", "30");
        TestWorkdir::setSetting("Standgebuehr", "3");
        TestWorkdir::setSetting("MaxStandgebuehr", "8");
        QVERIFY(s.enter());
        int rowsBefore = 0;
        // BackupDate has no field on the page, and the save must leave it as it was.
        const QString backupDate = settingsTable(&rowsBefore).value("BackupDate");

        // Maps each key to its field and the text to type. QMap iterates by key, so the fields are
        // typed in alphabetical order of their keys.
        const QMap<QString, QPair<const char *, QString>> typed = {
            { "AnzahlVerkauf", { "spinBoxVerkauf", "14" } },
            { "Laufzeit", { "spinBox_laufz", "90" } },
            { "Standgebuehr", { "spinBox_standg", "5" } },
            { "MaxStandgebuehr", { "spinBox_max_standg", "10" } },
            { "LabelSize", { "spinBoxLabelSize", "2" } },
            { "Passwort", { "lineEdit_pw", "Geheim 1" } },
            { "MasterPasswort", { "lineEdit_mpw", "Chef" } },
            { "Beschreibung", { "lineEdit_beschr", "Müller's Laden, Tel. 0401" } },
            { "Stadt", { "lineEdit_stadt", " Neustadt " } },
            { "PfadBackup", { "lineEdit", "/media/usb" } },
            { "Montag", { "lineEdit_Mo", "geschlossen" } },
            { "Dienstag", { "lineEdit_Di", "8 - 18 Uhr" } },
            { "Mittwoch", { "lineEdit_Mi", "9 - 12 Uhr" } },
            { "Donnerstag", { "lineEdit_Do", "9 - 20 Uhr" } },
            { "Freitag", { "lineEdit_Fr", "9 - 16 Uhr" } },
            { "Samstag", { "lineEdit_Sa", "10 - 14 Uhr" } },
            { "UploadPath", { "lineEdit_upload", "shop.example.org" } },
            { "AutoExportPath", { "lineEditExportPath", "/srv/kasse" } },
        };
        for (auto it = typed.begin(); it != typed.end(); ++it)
            type(s.w(it.value().first), it.value().second);
        // End selects the last printer, Büro. Down moves the label box from the no-print entry to
        // Laser. Space ticks the print format box.
        QTest::keyClick(s.w("comboBoxVertrag"), Qt::Key_End);
        QTest::keyClick(s.w("comboBoxEtikett"), Qt::Key_Down);
        QTest::keyClick(s.w("checkBoxPrintFormat"), Qt::Key_Space);
        s.save();

        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(s.menu.count(), 1);
        int rowsAfter = 0;
        const QMap<QString, QString> stored = settingsTable(&rowsAfter);
        // The same number of rows: a save updates rows and adds none.
        QCOMPARE(rowsAfter, rowsBefore);
        // Every text is stored as typed, including the spaces around Stadt, except Beschreibung,
        // whose apostrophe is stored as a space.
        for (auto it = typed.begin(); it != typed.end(); ++it)
            QCOMPARE(stored.value(it.key()),
                it.key() == "Beschreibung" ? QString("Müller s Laden, Tel. 0401")
                                           : it.value().second);
        QCOMPARE(stored.value("Vertragsdrucker"), QString("Büro"));
        QCOMPARE(stored.value("Etikettendrucker"), QString("Laser"));
        QCOMPARE(stored.value("PrintFormat"), QString("true"));
        QCOMPARE(stored.value("BackupDate"), backupDate);

        // The next visit shows what was saved; unticking and "no labels" store "false" and "".
        s.page.refreshPage();
        QCOMPARE(s.w<QLineEdit>("lineEdit_stadt")->text(), QString(" Neustadt "));
        QCOMPARE(s.w<QComboBox>("comboBoxEtikett")->currentText(), QString("Laser"));
        QVERIFY(s.w<QCheckBox>("checkBoxPrintFormat")->isChecked());
        // Unticking the box and pressing Home to go back to the no-print entry.
        QTest::keyClick(s.w("checkBoxPrintFormat"), Qt::Key_Space);
        QTest::keyClick(s.w("comboBoxEtikett"), Qt::Key_Home);
        s.save();
        QCOMPARE(settingsTable().value("PrintFormat"), QString("false"));
        QCOMPARE(settingsTable().value("Etikettendrucker"), QString(""));
    }

    // A "'" in a text that is stored unaltered refuses that one value; the rest is saved.
    void apostropheRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // %1 is filled with the key. The opening hours and the upload server have their own
        // wording and keep their old value.
        const QString passwordText = "Das %1 enthält das Zeichen ('),\nund ist damit ungültig!\n"
                                     "Das alte Passwort wird weiterverwendet.\n";
        QTest::newRow("Passwort") << "Passwort"
                                  << "lineEdit_pw"
                                  << "x', Name = 'y" << passwordText.arg("Passwort");
        QTest::newRow("MasterPasswort") << "MasterPasswort"
                                        << "lineEdit_mpw"
                                        << "Chef's" << passwordText.arg("MasterPasswort");
        QTest::newRow("Samstag")
            << "Samstag"
            << "lineEdit_Sa"
            << "10 - 13 Uhr 'Sa'"
            << "Öffnungszeiten Samstag enthält das Zeichen ('),\nund ist damit "
               "ungültig!\nDer alte Wert wird weiterverwendet.\n";
        QTest::newRow("UploadPath") << "UploadPath"
                                    << "lineEdit_upload"
                                    << "shop'; DROP TABLE Kunde; --"
                                    << "Upload Server enthält das Zeichen ('),\nund ist damit "
                                       "ungültig!\nDer alte Wert wird weiterverwendet.\n";
    }
    void apostropheRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, widget);
        QFETCH(QString, value);
        QFETCH(QString, message);
        SettingsPage s;
        // Old values that the refused key must keep.
        TestWorkdir::setSetting("Passwort", "alt");
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        TestWorkdir::setSetting("UploadPath", "server.alt");
        TestWorkdir::setSetting("Vertragsdrucker", "Laser");
        QVERIFY(s.enter());
        // The expected table starts as stored and takes each accepted change below.
        QMap<QString, QString> expected = settingsTable();

        // Every other key gets a new value and is saved as usual.
        const QList<QPair<const char *, const char *>> others
            = { { "Passwort", "lineEdit_pw" }, { "MasterPasswort", "lineEdit_mpw" },
                  { "Samstag", "lineEdit_Sa" }, { "UploadPath", "lineEdit_upload" },
                  { "Stadt", "lineEdit_stadt" }, { "AutoExportPath", "lineEditExportPath" } };
        for (const auto &other : others) {
            // The key under test is skipped here and typed last, with its apostrophe.
            if (key == other.first)
                continue;
            const QString text = QString("neu ") + other.first;
            type(s.w(other.second), text);
            expected[other.first] = text;
        }
        type(s.w(qPrintable(widget)), value);
        // A rule change rides along: the refusal must not stop the rules from being saved.
        s.typeCell(0, 3, "3");
        s.save();

        // Exactly one warning, for the refused value.
        QCOMPARE(dialogLog(), QStringList("Warning|SQL-Fehler|" + message));
        QCOMPARE(settingsTable(), expected);
        // Value 3 typed into the first rule is stored as "0|*|3".
        QCOMPARE(storedRules().value(0), QString("0|*|3"));
        // Kunde is still empty: saving the refused text started no statement of its own.
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(0));
        // Despite the refusal, the save still returns to the menu.
        QCOMPARE(s.menu.count(), 1);
        // The refused text stays in its field until the next entry.
        QCOMPARE(s.w<QLineEdit>(qPrintable(widget))->text(), value);
    }

    // The settings and the rules are stored together or not at all: a statement the database
    // refuses shows its error, nothing is stored, and the page keeps what was typed, so that
    // the next "Speichern" stores it all.
    void failedStatementStoresNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("box"); // how the box begins
        // Each trigger aborts one statement of the save: the update of the Passwort row, the
        // update of the Montag row, or the insert of a rule with value 9.
        QTest::newRow("a password") << "CREATE TRIGGER refused BEFORE UPDATE ON Systemdaten "
                                       "WHEN NEW.Name = 'Passwort' "
                                       "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"
                                    << "Warning|SQL-Fehler|Das Passwort enthält das Zeichen "
                                       "('),\nund ist damit ungültig!\nDas alte Passwort wird "
                                       "weiterverwendet.\n";
        QTest::newRow("an opening time") << "CREATE TRIGGER refused BEFORE UPDATE ON Systemdaten "
                                            "WHEN NEW.Name = 'Montag' "
                                            "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"
                                         << "Warning|SQL-Fehler|gesperrt";
        // The edit below types 9 into row 4, so the insert of that rule is the one refused.
        QTest::newRow("a rule") << "CREATE TRIGGER refused BEFORE INSERT ON Verkaufspreis "
                                   "WHEN NEW.Wert = 9 BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"
                                << "Warning|SQL-Fehler|gesperrt";
    }
    void failedStatementStoresNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, box);
        SettingsPage s;
        QVERIFY(s.enter());
        // The table as it was before anything was typed.
        const QMap<QString, QString> before = settingsTable();
        TestWorkdir::exec(trigger);
        type(s.w("lineEdit_pw"), "neu");
        type(s.w("lineEdit_Mo"), "zu");
        type(s.w("lineEdit_Di"), "offen");
        // Row 4's value becomes 9, which the rule trigger refuses.
        s.typeCell(4, 3, "9");
        s.save();
        const QStringList log = dialogLog();
        QCOMPARE(log.size(), 1);
        // For the password the box begins with the apostrophe message, yet it must still carry the
        // database's text "gesperrt".
        QVERIFY2(log[0].startsWith(box), qPrintable(log[0]));
        QVERIFY(log[0].contains("gesperrt"));
        // Nothing of the save is stored: settings and rules are unchanged, and the page does not
        // return to the menu.
        QCOMPARE(settingsTable(), before);
        QCOMPARE(storedRules(), kDefaultRules);
        QCOMPARE(s.menu.count(), 0);
        QCOMPARE(s.w<QLineEdit>("lineEdit_Di")->text(), QString("offen"));

        // With the trigger dropped, the same save, with the fields untouched since, stores
        // everything.
        Dialogs::takeRecords();
        TestWorkdir::exec("DROP TRIGGER refused");
        s.save();
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(settingsTable().value("Passwort"), QString("neu"));
        QCOMPARE(settingsTable().value("Montag"), QString("zu"));
        QCOMPARE(settingsTable().value("Dienstag"), QString("offen"));
        // Row 4 is stored as "30|*|9".
        QCOMPARE(storedRules().value(4), QString("30|*|9"));
        QCOMPARE(s.menu.count(), 1);
    }

    // Saved where another program holds the database: one box, nothing stored, the page kept
    // with what was typed; once the other program is gone, the next "Speichern" stores it all.
    void saveUnderAnotherProgramsLock_data()
    {
        // lock is the script the sqlite tool runs on the database file.
        QTest::addColumn<QString>("lock");
        QTest::newRow("exclusive lock") << "BEGIN EXCLUSIVE;";
        // A reader lets the writes in and keeps the commit out.
        QTest::newRow("reader") << ".output /dev/null\nBEGIN; SELECT COUNT(*) FROM Kunde;\n"
                                   ".output stdout";
    }
    void saveUnderAnotherProgramsLock()
    {
        QFETCH(QString, lock);
        SettingsPage s;
        QVERIFY(s.enter());
        const QMap<QString, QString> before = settingsTable();
        type(s.w("lineEdit_pw"), "neu");
        type(s.w("lineEdit_stadt"), "Neustadt");
        s.typeCell(4, 3, "9");
        {
            // other works on the page's database file and is destroyed at the end of this block,
            // before the second save.
            SqliteTool other(s.dir.path("db.sqlite"));
            QVERIFY(other.run(lock));
            s.save();
            const QStringList log = dialogLog();
            QCOMPARE(log.size(), 1);
            // Exactly one box, and it is the lock box.
            QVERIFY2(isLockBox(log[0]), qPrintable(log[0]));
            QCOMPARE(s.menu.count(), 0);
            QCOMPARE(s.w<QLineEdit>("lineEdit_stadt")->text(), QString("Neustadt"));
            Dialogs::takeRecords();
        }
        // Nothing of the first save was stored.
        QCOMPARE(settingsTable(), before);
        QCOMPARE(storedRules(), kDefaultRules);
        s.save();
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(settingsTable().value("Passwort"), QString("neu"));
        QCOMPARE(settingsTable().value("Stadt"), QString("Neustadt"));
        QCOMPARE(storedRules().value(4), QString("30|*|9"));
        QCOMPARE(s.menu.count(), 1);
    }

    // Another program takes the database while the master password is typed, so that the
    // page cannot read what it shows: it stays closed with one box, and nothing the clerk
    // does next can write back settings nobody saw.
    void entryUnderALockTakenAfterThePassword()
    {
        Shell s;
        QVERIFY(s.start());
        TestWorkdir::setSetting("Passwort", "alt");
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        TestWorkdir::setSetting("UploadPath", "server.example");
        const QMap<QString, QString> before = settingsTable();
        QSqlDatabase::database().close(); // the window reads through its own handle
        SqliteTool other(s.dir.path("db.sqlite"));
        // The hook fires for each recorded dialog. When the master password text prompt is
        // recorded, the other program takes its exclusive lock, after the password and before the
        // page reads anything.
        Dialogs::setRecordHook([&other](const Dialogs::Record &record) {
            if (record.kind == Dialogs::Kind::Text)
                QVERIFY(other.run("BEGIN EXCLUSIVE;"));
        });
        // "Chef" matches the stored master password.
        Dialogs::setNextAnswer("Chef");
        s.key("0");
        // The hook is removed right away, so later dialogs take no lock.
        Dialogs::setRecordHook({});
        const QStringList log = dialogLog();
        // Two records: the password prompt, then the lock box.
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith("Text|MasterPasswort|"));
        QVERIFY2(isLockBox(log[1]), qPrintable(log[1]));
        // The settings page never opened; the menu is still shown.
        QCOMPARE(s.page(), QString("swMenu"));

        // kill ends the other program and with it the lock.
        other.kill();
        Dialogs::takeRecords();
        // Should a save question appear, Yes would write back; the empty log shows that none was
        // asked.
        Dialogs::setNextAnswer(QMessageBox::Yes); // to a save question, were there one
        s.key("Esc");
        QCOMPARE(dialogLog(), QStringList());
        Dialogs::clearAnswers();
        // Nothing was written back.
        QCOMPARE(settingsTable(), before);
        // Entered again once the other program is gone, the page shows what is stored.
        Dialogs::setNextAnswer("Chef");
        // With the lock gone, entry shows the stored upload server.
        QVERIFY(s.enter(Qt::Key_0, "swSettings"));
        QCOMPARE(
            s.field<QLineEdit>("swSettings", "lineEdit_upload")->text(), QString("server.example"));
    }

    // In an older or repaired settings table the password rows may be missing: what the clerk
    // types is stored all the same, and the gates hold from then on.
    void passwordsWhereTheirRowsAreMissing()
    {
        Shell s;
        QVERIFY(s.start());
        // Both password rows are removed.
        TestWorkdir::removeSetting("Passwort");
        TestWorkdir::removeSetting("MasterPasswort");
        // With no master password row, an empty answer opens the settings page.
        Dialogs::setNextAnswer(QString());
        QVERIFY(s.enter(Qt::Key_0, "swSettings"));
        type(s.field("swSettings", "lineEdit_pw"), "Kasse");
        type(s.field("swSettings", "lineEdit_mpw"), "Chef");
        Dialogs::takeRecords();
        click(s.field<QPushButton>("swSettings", "pushButton_save"));
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(s.page(), QString("swMenu"));
        // group_concat over the rows ordered by name puts MasterPasswort ("Chef") before Passwort
        // ("Kasse").
        QCOMPARE(TestWorkdir::scalar("SELECT group_concat(Wert, '|') FROM (SELECT Wert FROM "
                                     "Systemdaten WHERE Name IN ('Passwort', 'MasterPasswort') "
                                     "ORDER BY Name)"),
            QVariant("Chef|Kasse"));
        // An empty entry no longer opens the guarded pages.
        for (const Qt::Key key : { Qt::Key_0, Qt::Key_9 }) {
            // Now that both rows exist, an empty answer to Key_0 or Key_9 leaves the menu shown.
            Dialogs::setNextAnswer(QString());
            s.key(key);
            QCOMPARE(s.page(), QString("swMenu"));
        }
    }

    // ---- leaving ------------------------------------------------------------------------

    // Every way out that does not go through "Speichern" asks, whether or not anything was
    // changed: Esc, the caption, the page keys "a" and "b" (from a widget that takes no
    // letters), the window's close. Yes saves and goes where the clerk was going, No goes
    // without saving; a save that is refused (a rule proposing negative prices) and Esc on the
    // question stay on the page with what was typed, and the next way out asks again.
    void leaving_data()
    {
        QTest::addColumn<QString>("how"); // Esc, caption, a, b, close or button
        QTest::addColumn<int>("answer"); // the answer to the question, if one is asked
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("goesTo"); // the page shown after; empty: the window closed
        const int yes = QMessageBox::Yes, no = QMessageBox::No;
        // Each way out with where it ends: the menu, the page swAustragen, or an empty name for a
        // closed window.
        const QList<QPair<QString, QString>> ways = { { "Esc", "swMenu" }, { "caption", "swMenu" },
            { "a", "swAustragen" }, { "b", "" }, { "close", "" } };
        // Four rows per way (Yes, No, Yes with a refused save, Esc on the question) give 20 rows;
        // the Speichern button row makes 21.
        for (const auto &[how, goesTo] : ways) {
            QTest::addRow("%s, Yes", qPrintable(how)) << how << yes << false << goesTo;
            QTest::addRow("%s, No", qPrintable(how)) << how << no << false << goesTo;
            QTest::addRow("%s, Yes, save refused", qPrintable(how)) << how << yes << true << goesTo;
            QTest::addRow("%s, Esc on the question", qPrintable(how))
                << how << kEscOnTheBox << false << goesTo;
        }
        // Speichern asks no question, so its answer of 0 is never used.
        QTest::newRow("Speichern") << "button" << 0 << false << "swMenu";
    }
    void leaving()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, refused);
        QFETCH(QString, goesTo);
        // Closing the last window must not quit the test application in the "b" and close rows.
        QApplication::setQuitOnLastWindowClosed(false);
        Shell s;
        TestWorkdir::setSetting("BackupDate", today()); // closing asks nothing else
        QVERIFY(s.start());
        auto *page = s.page<Einstellungen>("swSettings");
        QSignalSpy menu(page, &Einstellungen::openMenu);
        // The empty answer matches the fresh schema's master password and opens the page; its
        // prompt is the one record checked next.
        Dialogs::setNextAnswer(QString()); // the empty master password
        s.key("0");
        QCOMPARE(s.page(), QString("swSettings"));
        QCOMPARE(dialogLog().size(), 1);
        Dialogs::takeRecords();
        const QStringList rulesBefore = storedRules();
        // A rule is moved behind the page's back, from threshold 5 to 3, so that a save can be
        // seen overwriting it.
        TestWorkdir::exec("UPDATE Verkaufspreis SET Einkaufspreis = 3 WHERE Einkaufspreis = 5");
        const QStringList rulesMeanwhile = storedRules();

        type(child<QLineEdit>(*page, "lineEdit_stadt"), "Neustadt");
        // Value -1 in the first rule gives prices from 0 × -1 = 0.00 € to 1 × -1 = -1.00 €, which
        // the save refuses.
        if (refused)
            typeCell(child<QTableWidget>(*page, "tableWidget"), 0, 3, "-1");
        // Away from the fields, which take the page keys as letters.
        child<QCheckBox>(*page, "checkBoxPrintFormat")->setFocus(Qt::TabFocusReason);
        // The way out under test; it runs once, or twice after a refusal or Esc.
        const auto leave = [&] {
            if (how == "Esc")
                s.key("Esc");
            else if (how == "caption")
                QTest::mouseClick(child<MenuLabel>(*page, "label_16"), Qt::LeftButton);
            else if (how == "a" || how == "b")
                s.key(how);
            else if (how == "close")
                s.window->close();
            else
                click(child<QPushButton>(*page, "pushButton_save"));
        };
        const QString question
            = "Question|Speichern|Haben Sie Änderungen vorgenommen und wollen Sie speichern?";
        // answerEscape makes the question end as if Esc were pressed. The Speichern button asks
        // nothing, so no answer is set for it.
        if (answer == kEscOnTheBox)
            Dialogs::answerEscape();
        else if (how != "button")
            Dialogs::setNextAnswer(answer);
        leave();

        // The page stays: the window is visible, no menu signal was emitted, the typed town is
        // kept, nothing is stored, and the rules are as changed meanwhile.
        if (refused || answer == kEscOnTheBox) {
            QStringList boxes = { question };
            if (refused)
                boxes << "Warning|Fehler|Die Preisregel in Zeile 1 ergibt negative "
                         "Verkaufspreise (0.00 € --1.00 €).\nEs wurde nichts gespeichert.";
            QCOMPARE(dialogLog(), boxes);
            QVERIFY(s.window->isVisible());
            QCOMPARE(s.page(), QString("swSettings"));
            QCOMPARE(menu.count(), 0);
            QCOMPARE(child<QLineEdit>(*page, "lineEdit_stadt")->text(), QString("Neustadt"));
            QCOMPARE(settingsTable().value("Stadt"), QString("Musterhausen"));
            QCOMPARE(storedRules(), rulesMeanwhile);
            // Still unsaved: the same way asks again, and No goes.
            Dialogs::takeRecords();
            // Leaving again asks again, and No now leaves without saving.
            Dialogs::setNextAnswer(QMessageBox::No);
            leave();
            // From here on the row is checked as an answer of No.
            answer = QMessageBox::No;
        }
        // Exactly one question was recorded for this way out.
        QCOMPARE(dialogLog(), how == "button" ? QStringList() : QStringList(question));
        // An empty destination means the window was closed.
        QCOMPARE(s.window->isVisible(), !goesTo.isEmpty());
        if (!goesTo.isEmpty())
            QCOMPARE(s.page(), goesTo);
        // Only a way back to the menu emits openMenu.
        QCOMPARE(menu.count(), goesTo == "swMenu" ? 1 : 0);
        const bool saves = how == "button" || answer == QMessageBox::Yes;
        QCOMPARE(settingsTable().value("Stadt"), QString(saves ? "Neustadt" : "Musterhausen"));
        // Saving writes the rules as shown, which overrides the change made meanwhile.
        QCOMPARE(storedRules(), saves ? rulesBefore : rulesMeanwhile);

        // Once saved or answered, leaving again asks nothing.
        Dialogs::takeRecords();
        // The slot is called by name through the meta-object.
        QMetaObject::invokeMethod(page, "openMenuSlot");
        QCOMPARE(dialogLog(), QStringList());
    }

    void entryOnAFreshDatabaseAsksOnlyForThePassword()
    {
        Shell s(false);
        QVERIFY(s.start());
        Dialogs::setNextAnswer(QString());
        s.key("0");
        // The only dialog is the master password prompt.
        QCOMPARE(dialogLog(),
            QStringList(
                "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um fortzufahren:"));
        QCOMPARE(s.page(), QString("swSettings"));
        // The 16 fresh rows (keys 1 to 15 and BackupDate) plus the six added on first entry make
        // 22.
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten"), QVariant(22));
    }

    void folderChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QVariant>("answer"); // invalid: cancelled
        QTest::addColumn<QString>("result");
        QTest::newRow("backup, chosen")
            << "toolButton"
            << "lineEdit"
            << "PfadBackup"
            << "Pfad wählen" << QVariant("/media/stick") << "/media/stick";
        QTest::newRow("backup, cancelled") << "toolButton"
                                           << "lineEdit"
                                           << "PfadBackup"
                                           << "Pfad wählen" << QVariant() << "/alt";
        QTest::newRow("export, chosen")
            << "toolButtonExportPath"
            << "lineEditExportPath"
            << "AutoExportPath"
            << "Exportpfad wählen" << QVariant("/srv/kasse") << "/srv/kasse";
        QTest::newRow("export, cancelled") << "toolButtonExportPath"
                                           << "lineEditExportPath"
                                           << "AutoExportPath"
                                           << "Exportpfad wählen" << QVariant() << "/alt";
    }
    void folderChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QVariant, answer);
        QFETCH(QString, result);
        SettingsPage s;
        TestWorkdir::setSetting(key, "/alt");
        QVERIFY(s.enter());
        // An invalid answer cancels the folder choice.
        Dialogs::setNextAnswer(answer);
        click(s.w<QToolButton>(qPrintable(button)));
        QCOMPARE(dialogLog(), QStringList("Directory|" + title + "|"));
        // The chooser starts in the folder stored for the key.
        QCOMPARE(Dialogs::lastCall().value("dir").toString(), QString("/alt"));
        QCOMPARE(s.w<QLineEdit>(qPrintable(field))->text(), result);
        // Choosing changes only the field.
        QCOMPARE(settingsTable().value(key), QString("/alt")); // stored only by saving
        s.save();
        // After the save the field's text, chosen or kept, is stored.
        QCOMPARE(settingsTable().value(key), result);
    }

    // ---- price rules ------------------------------------------------------------------

    void defaultRules()
    {
        SettingsPage s;
        QVERIFY(s.enter());
        QTableWidget *t = s.table();
        // Column 0 has an empty header.
        QCOMPARE(pages::headerTexts(t),
            QStringList({ "", "Einkaufspreis in €", "Operator (+ / *)", "Wert (Summand / Faktor)",
                "Verkaufspreis" }));
        // The operator column takes the spare width.
        QCOMPARE(t->horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
        // Each range runs from the rule's threshold to the next threshold, both priced by this
        // rule: 1 × 2.2 = 2.20 to 5 × 2.2 = 11.00, and 100 + 70 = 170.00 to 150 + 70 = 220.00. The
        // last rule has no next threshold and stays open, shown as "...".
        const QList<QStringList> expected = {
            { "0.00", "*", "2.50", "0.00 € -2.50 €" },
            { "1.00", "*", "2.20", "2.20 € -11.00 €" },
            { "5.00", "*", "2.10", "10.50 € -42.00 €" },
            { "20.00", "*", "2.00", "40.00 € -60.00 €" },
            { "30.00", "*", "1.80", "54.00 € -90.00 €" },
            { "50.00", "*", "1.60", "80.00 € -128.00 €" },
            { "80.00", "*", "1.40", "112.00 € -140.00 €" },
            { "100.00", "+", "70.00", "170.00 € -220.00 €" },
            { "150.00", "+", "80.00", "230.00 € -280.00 €" },
            { "200.00", "+", "100.00", "300.00 € -..." },
        };
        QCOMPARE(t->rowCount(), expected.size());
        for (int r = 0; r < t->rowCount(); ++r) {
            QCOMPARE(s.row(r), expected[r]);
            // Column 0 shows "ab", right-aligned.
            QCOMPARE(t->item(r, 0)->text(), QString("ab"));
            QCOMPARE(t->item(r, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
            QCOMPARE(t->item(r, 2)->font().pointSize(), 14);
            // Only threshold, operator and value can be edited; the label and the range cannot.
            for (int c = 0; c < 5; ++c)
                QCOMPARE(bool(t->item(r, c)->flags() & Qt::ItemIsEditable), c >= 1 && c <= 3);
        }
        // Saving an unchanged table rewrites the same rules.
        const int highestId = TestWorkdir::scalar("SELECT MAX(ID) FROM Verkaufspreis").toInt();
        s.save();
        QCOMPARE(storedRules(), kDefaultRules);
        // Rewriting deletes and reinserts, so the smallest ID afterwards is one above the highest
        // before.
        QCOMPARE(TestWorkdir::scalar("SELECT MIN(ID) FROM Verkaufspreis").toInt(), highestId + 1);
        QCOMPARE(dialogLog(), QStringList());
    }

    // Stored thresholds are shown rising strictly, and saved as shown.
    void storedRulesAreNormalised()
    {
        SettingsPage s;
        // The first threshold is 5, and 20 appears three times.
        storeRules({ "5|*|2.5", "20|*|2", "20|*|2", "20|*|2" });
        QVERIFY(s.enter());
        // The first threshold becomes 0, and each repeated 20 is raised to one above the one
        // before, giving 20, 21 and 22. The ranges follow: 0 × 2.5 to 20 × 2.5 = 50.00, then 20 ×
        // 2 = 40.00 to 21 × 2 = 42.00.
        QCOMPARE(s.row(0), QStringList({ "0.00", "*", "2.50", "0.00 € -50.00 €" }));
        QCOMPARE(s.row(1), QStringList({ "20.00", "*", "2.00", "40.00 € -42.00 €" }));
        QCOMPARE(s.row(2), QStringList({ "21.00", "*", "2.00", "42.00 € -44.00 €" }));
        QCOMPARE(s.row(3), QStringList({ "22.00", "*", "2.00", "44.00 € -..." }));
        s.save();
        // Saved as shown, not as stored.
        QCOMPARE(storedRules(), QStringList({ "0|*|2.5", "20|*|2", "21|*|2", "22|*|2" }));
    }

    void ruleEdit_data()
    {
        QTest::addColumn<QStringList>("rules"); // empty: the ten default rules
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("rangeAbove"); // empty for the first row
        QTest::addColumn<QString>("range");
        const QStringList defaults;
        // The first threshold stays 0, whatever is typed.
        QTest::newRow("first threshold") << defaults << 0 << 1 << "7"
                                         << "0.00" << QString() << "0.00 € -2.50 €";
        // 25 lies above the next threshold, 20, so row 2 becomes one above the row before: 2.00.
        // The row above then ends at 2 × 2.2 = 4.40, and row 2 runs from 2 × 2.1 = 4.20 to 42.00.
        QTest::newRow("threshold above the next") << defaults << 2 << 1 << "25"
                                                  << "2.00"
                                                  << "2.20 € -4.40 €"
                                                  << "4.20 € -42.00 €";
        QTest::newRow("threshold with comma") << defaults << 2 << 1 << "3,5"
                                              << "3.50"
                                              << "2.20 € -7.70 €"
                                              << "7.40 € -42.00 €";
        // Typed equal to the row above (150), the last threshold becomes 151. The range above ends
        // at 151 + 80 = 231.00, and the last range starts at 151 + 100 = 251.00.
        QTest::newRow("last threshold equal to the one above") << defaults << 9 << 1 << "150"
                                                               << "151.00"
                                                               << "230.00 € -231.00 €"
                                                               << "251.00 € -...";
        // Letters are refused, and the cell keeps 30.00.
        QTest::newRow("threshold letters") << defaults << 4 << 1 << "abc"
                                           << "30.00"
                                           << "40.00 € -60.00 €"
                                           << "54.00 € -90.00 €";
        // One above the row above would be 21, the next threshold itself, so the cell keeps 20.50:
        // 20.5 × 2 = 41.00.
        QTest::newRow("no room between the neighbours")
            << QStringList({ "0|*|2", "20|*|2", "20.5|*|2", "21|*|2" }) << 2 << 1 << "30"
            << "20.50"
            << "40.00 € -41.00 €"
            << "41.00 € -42.00 €";
        // Typing "-" leaves "*" in row 7, and its value 70 becomes a factor: 100 × 70 = 7000.00 to
        // 150 × 70 = 10500.00.
        QTest::newRow("minus as operator") << defaults << 7 << 2 << "-"
                                           << "*"
                                           << "112.00 € -140.00 €"
                                           << "7000.00 € -10500.00 €";
        // "+" on the first rule: 0 + 2.5 = 2.50 to 1 + 2.5 = 3.50.
        QTest::newRow("plus as operator") << defaults << 0 << 2 << "+"
                                          << "+" << QString() << "2.50 € -3.50 €";
        // 2.25 typed with a comma; 1 × 2.25 = 2.25 shows as 2.30 € and 5 × 2.25 = 11.25 shows as
        // 11.30 €.
        QTest::newRow("value with comma") << defaults << 1 << 3 << "2,25"
                                          << "2.25"
                                          << "0.00 € -2.50 €"
                                          << "2.30 € -11.30 €";
        // The same value typed with a point gives the same cell and range.
        QTest::newRow("value with point") << defaults << 1 << 3 << "2.25"
                                          << "2.25"
                                          << "0.00 € -2.50 €"
                                          << "2.30 € -11.30 €";
        // Letters are refused, and the cell keeps 2.00.
        QTest::newRow("value letters") << defaults << 3 << 3 << "zwei"
                                       << "2.00"
                                       << "10.50 € -42.00 €"
                                       << "40.00 € -60.00 €";
        // Letters as a summand are refused too, and the cell keeps 80.00.
        QTest::newRow("addition letters") << defaults << 8 << 3 << "abc"
                                          << "80.00"
                                          << "170.00 € -220.00 €"
                                          << "230.00 € -280.00 €";
        // An emptied value is refused like letters and keeps 2.50.
        QTest::newRow("value emptied") << defaults << 0 << 3 << ""
                                       << "2.50" << QString() << "0.00 € -2.50 €";
        // German grouping: "1.000,5" is 1000.5, so the last range opens at 200 + 1000.5 = 1200.50.
        QTest::newRow("value with grouped thousands") << defaults << 9 << 3 << "1.000,5"
                                                      << "1000.50"
                                                      << "230.00 € -280.00 €"
                                                      << "1200.50 € -...";
    }
    void ruleEdit()
    {
        QFETCH(QStringList, rules);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, rangeAbove);
        QFETCH(QString, range);
        SettingsPage s;
        if (!rules.isEmpty())
            storeRules(rules);
        QVERIFY(s.enter());
        const int rows = s.table()->rowCount();
        s.typeCell(row, column, typed);
        QCOMPARE(s.table()->item(row, column)->text(), cell);
        QCOMPARE(s.range(row), range);
        if (row > 0)
            QCOMPARE(s.range(row - 1), rangeAbove);
        // Editing never adds or removes a row.
        QCOMPARE(s.table()->rowCount(), rows);
        // A text that is no number is refused with one box naming its cell.
        const QStringList refusedTexts = { "abc", "zwei", "" };
        // The box names the column by its header and the row counting from 1.
        const QString header = s.table()->horizontalHeaderItem(column)->text();
        QCOMPARE(dialogLog(),
            !refusedTexts.contains(typed)
                ? QStringList()
                : QStringList { QString("Warning|Fehler|Zeile %1, %2: \"%3\" ist keine "
                                        "Zahl.\nDer Wert %4 bleibt.")
                                    .arg(row + 1)
                                    .arg(header, typed, cell) });
        // What the table shows is what is stored.
        const QStringList shown = s.shownRules();
        s.save();
        // The shown rules, refused edits included, are exactly what the save stores.
        QCOMPARE(storedRules(), shown);
    }

    // A rule that proposes a selling price below 0 anywhere in its range is refused: the box
    // names its row, nothing is stored and the page stays, so the rule can be mended.
    void negativePricesRefused_data()
    {
        QTest::addColumn<QStringList>("rules"); // empty: the ten default rules
        QTest::addColumn<QStringList>("edits"); // "row|column|typed"
        QTest::addColumn<QString>("refusal"); // empty: saved
        const QStringList defaults;
        // A summand rule between two factor rules.
        const QStringList threeRules = { "0|*|2.5", "10|+|5", "20|*|2" };
        // Factor -2 in row 2: 1 × -2 = -2.00 to 5 × -2 = -10.00.
        QTest::newRow("negative factor")
            << defaults << QStringList("1|3|-2,00")
            << "Zeile 2 ergibt negative Verkaufspreise (-2.00 € --10.00 €)";
        // 10 - 12 = -2.00 to 20 - 12 = 8.00: the range is negative only at its start.
        QTest::newRow("summand below the threshold")
            << threeRules << QStringList("1|3|-12")
            << "Zeile 2 ergibt negative Verkaufspreise (-2.00 € -8.00 €)";
        // 0 × -1 = 0.00 at the start and 1 × -1 = -1.00 at the end.
        QTest::newRow("first rule starts at 0, falls below it")
            << defaults << QStringList("0|3|-1")
            << "Zeile 1 ergibt negative Verkaufspreise (0.00 € --1.00 €)";
        // Value -100, then the operator "*": 200 × -100 = -20000.00, open upwards.
        QTest::newRow("last rule, open upwards")
            << defaults << QStringList({ "9|3|-100", "9|2|*" })
            << "Zeile 10 ergibt negative Verkaufspreise (-20000.00 € -...)";
        // Its start is 0: only its open end tells.
        QTest::newRow("only rule, open upwards from 0")
            << QStringList("0|*|2.5") << QStringList("0|3|-1")
            << "Zeile 1 ergibt negative Verkaufspreise (0.00 € -...)";
        // The stored rule gives 10 - 15 = -5.00 to 20 - 15 = 5.00 and is refused even though
        // another row was edited.
        QTest::newRow("stored negative rule, another row edited")
            << QStringList({ "0|*|2.5", "10|+|-15", "20|*|2" }) << QStringList("0|3|3")
            << "Zeile 2 ergibt negative Verkaufspreise (-5.00 € -5.00 €)";
        // 10 - 10 = 0.00 is allowed; only prices below 0 are refused.
        QTest::newRow("summand down to 0") << threeRules << QStringList("1|3|-10") << QString();
        // Factor 0 gives 0.00 everywhere and is saved.
        QTest::newRow("factor 0") << defaults << QStringList("3|3|0") << QString();
    }
    void negativePricesRefused()
    {
        QFETCH(QStringList, rules);
        QFETCH(QStringList, edits);
        QFETCH(QString, refusal);
        SettingsPage s;
        if (!rules.isEmpty())
            storeRules(rules);
        QVERIFY(s.enter());
        const QStringList before = storedRules();
        const QMap<QString, QString> settings = settingsTable();
        for (const QString &edit : edits) {
            const QStringList e = edit.split('|');
            s.typeCell(e[0].toInt(), e[1].toInt(), e[2]);
        }
        // A settings change rides along, to show that it is stored or refused together with the
        // rules.
        type(s.w("lineEdit_stadt"), "Neustadt");
        s.save();
        if (refusal.isEmpty()) {
            QCOMPARE(dialogLog(), QStringList());
            QCOMPARE(storedRules(), s.shownRules());
            QCOMPARE(settingsTable().value("Stadt"), QString("Neustadt"));
            QCOMPARE(s.menu.count(), 1);
            return;
        }
        QCOMPARE(dialogLog(),
            QStringList(
                "Warning|Fehler|Die Preisregel in " + refusal + ".\nEs wurde nichts gespeichert."));
        QCOMPARE(storedRules(), before);
        QCOMPARE(settingsTable(), settings);
        QCOMPARE(s.menu.count(), 0);
        // Mended, the next save stores it all.
        const int refusedRow = refusal.section(' ', 1, 1).toInt() - 1;
        // Value 1 mends every refused row here: as factor or summand it keeps each price at or
        // above its threshold, which is never below 0.
        s.typeCell(refusedRow, 3, "1");
        Dialogs::takeRecords();
        s.save();
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(settingsTable().value("Stadt"), QString("Neustadt"));
        QCOMPARE(s.menu.count(), 1);
    }

    // Rules from an invalid operator on are not shown, and saving keeps them as stored.
    void invalidStoredOperator()
    {
        SettingsPage s;
        const QStringList rules = { "0|*|2.5", "10|+|5", "20|x|3", "30|*|2" };
        // The third rule's operator is "x".
        storeRules(rules);
        QVERIFY(s.enter());
        // One warning naming the operator.
        QCOMPARE(dialogLog(), QStringList("Warning|Fehler|Operator x ist ungültig!"));
        // Only the rules before it are shown, so the second becomes the last and opens upwards at
        // 10 + 5 = 15.00.
        QCOMPARE(s.table()->rowCount(), 2);
        QCOMPARE(s.range(1), QString("15.00 € -..."));
        QVERIFY(QApplication::focusWidget() != s.w("spinBoxVerkauf"));
        s.typeCell(1, 3, "6");
        Dialogs::takeRecords();
        s.save();
        QCOMPARE(dialogLog(), QStringList());
        // The shown rules are saved with the edit, while the rule with "x" and the one after it
        // stay as stored.
        QCOMPARE(storedRules(), QStringList({ "0|*|2.5", "10|+|6", "20|x|3", "30|*|2" }));
    }

    // What the page could not read it never writes back: its entry stops at the first table
    // it cannot read, saving stores nothing and says so, and leaving asks nothing.
    void unreadableTablesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("the rules") << "Verkaufspreis";
        QTest::newRow("the settings") << "Systemdaten";
    }
    void unreadableTablesAreLeftAlone()
    {
        QFETCH(QString, table);
        SettingsPage s;
        // Renaming the table makes the page's read of it fail.
        TestWorkdir::exec("ALTER TABLE " + table + " RENAME TO Unlesbar");
        // refreshPage returns false when a read fails.
        QVERIFY(!s.page.refreshPage());
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY(dialogLog().at(0).startsWith("Warning|SQL-Fehler|"));
        // In both rows the rule table is left empty.
        QCOMPARE(s.table()->rowCount(), 0);
        // Renamed back, so the refusal below comes from the page's own state.
        TestWorkdir::exec("ALTER TABLE Unlesbar RENAME TO " + table);
        const QMap<QString, QString> before = settingsTable();
        Dialogs::takeRecords();
        type(s.w("lineEdit_stadt"), "Neustadt");
        s.save();
        QCOMPARE(dialogLog(),
            QStringList("Warning|Fehler|Die Einstellungen konnten nicht gelesen werden.\nEs "
                        "wurde nichts gespeichert."));
        QCOMPARE(storedRules(), kDefaultRules);
        QCOMPARE(settingsTable(), before);
        QCOMPARE(s.menu.count(), 0);
        Dialogs::takeRecords();
        // Leaving asks no question and still returns to the menu.
        QMetaObject::invokeMethod(&s.page, "openMenuSlot");
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(s.menu.count(), 1);
    }

    void noRules()
    {
        SettingsPage s;
        // An empty rule table.
        storeRules({});
        QVERIFY(s.enter());
        QCOMPARE(s.table()->rowCount(), 0);
        // Saving an empty table stores no rules and shows no box.
        s.save();
        QCOMPARE(storedRules(), QStringList());
        QCOMPARE(dialogLog(), QStringList());
    }
};

// QTEST_MAIN supplies main and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
