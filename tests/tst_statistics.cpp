/*
 * Qt Test suite for the statistics and inventory page. It checks the page's form layout, its
 * twelve period figures, the stock list with its totals row, the day buttons and period warnings,
 * how the page handles SQL failures and locks, and its printouts and CSV export. Almost every test
 * follows the same steps: a TestWorkdir first, then rows written with plain SQL (often through
 * shop()), then a StatisticsPage wrapper, then calculate(start, end), then reads of figure cells,
 * stock rows, labels, recorded dialog boxes and printed texts. Dialogs::takeRecords() clears the
 * boxes recorded so far, so each check sees only the step under test. BreakOff hooks the raw
 * SQLite connection to interrupt one chosen query partway through.
 */
#include "support/formcheck.h"
#include "support/pagehelpers.h"
#include "support/printhelpers.h"
#include "support/sqlitetool.h"
#include "support/statisticsdriver.h"
#include "support/threedecimalshares.h"
#include "support/windowdriver.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDriver>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

using pages::child;

namespace {

// A small shop around the period 10.03.2026 10:00:00 to 11.03.2026 10:00:00. Contract 1 and
// sale 1 fall into the start second, contract 3 and sale 4 into the end second.
void shop()
{
    // Runs the statements in order, since each table refers to ids made by an earlier one. Sale 3
    // carries article -1, so it has no article. Contract 5 ends with '' and contract 4 with a real
    // date. Only sale 7 has a payout date. The millisecond parts place contract 1 (.500) and sale
    // 1 (.300) inside the start second, and contract 3 (.200) and sale 4 (.100) inside the end
    // second.
    for (const char *statement : {
             "INSERT INTO Kunde (ID, Name, Vorname) VALUES (1, 'Meier', 'Anna'), "
             "(2, 'Schulz', 'Bernd'), (3, 'Braun', 'Clara')",
             "INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit, Vertragsende) "
             "VALUES (1, 1, '2026-03-10 10:00:00.500', 5, 90, NULL), "
             "(2, 2, '2026-03-10 15:00:00.000', 4, 60, NULL), "
             "(3, 3, '2026-03-11 10:00:00.200', 2, 90, NULL), "
             "(4, 1, '2026-02-01 09:00:00.000', 5, 90, '2026-03-01 12:00:00.000'), "
             "(5, 2, '2026-01-15 09:00:00.000', 5, 90, '')",
             "INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
             "EinkaufsMenge) VALUES (1, 1, 'Jacke', 10, 20, 3), (2, 1, 'Hose', 2.5, 6, 2), "
             "(3, 2, 'Lampe', 4, 9, 1), (4, 3, 'Buch', 1, 3, 4), (5, 4, 'Vase', 4, 10, 2), "
             "(6, 5, 'Tasche', 8, 15, 2)",
             "INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, VerkaufsMenge, "
             "Artikel, Auszahldatum) VALUES "
             "('2026-03-10 10:00:00.300', 10, 20, 1, 1, NULL), "
             "('2026-03-10 12:00:00.000', 2.5, 6, 1, 2, NULL), "
             "('2026-03-10 13:00:00.000', 0, 7, 1, -1, NULL), "
             "('2026-03-11 10:00:00.100', 10, 22, 1, 1, NULL), "
             "('2026-02-10 10:00:00.000', 4, 10, 1, 5, NULL), "
             "('2026-02-20 10:00:00.000', 8, 15, 1, 6, NULL), "
             "('2026-01-20 10:00:00.000', 8, 15, 1, 6, '2026-03-10 16:00:00.000')",
             "INSERT INTO Zurueckgegeben (DateTime, Anzahl, Artikel) VALUES "
             "('2026-03-10 18:00:00.000', 1, 2)",
         })
        TestWorkdir::exec(QLatin1String(statement));
}

// Breaks off the first statement whose text holds the mark once it has run a while, as a
// read error half-way through its rows would: its first rows have come, the rest fail.
class BreakOff
{
public:
    // Reads the raw sqlite3 pointer out of the QVariant that the default connection's driver
    // returns. The default connection must therefore be an SQLite one that is already open when
    // the object is made.
    explicit BreakOff(const char *mark)
        : m_mark(mark)
        , m_handle(*static_cast<sqlite3 *const *>(
              QSqlDatabase::database().driver()->handle().constData()))
    {
        // SQLITE_TRACE_STMT calls onStatement as each statement starts, passing its SQL text as
        // the last argument. This is how the first statement that holds the mark arms the counter.
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &BreakOff::onStatement, this);
        // SQLite calls onProgress about every 100 virtual machine instructions on this connection.
        // A non-zero return aborts the running statement with SQLITE_INTERRUPT, whose message
        // "interrupted" is what stockReadBrokenOffHalfWay expects in its box.
        sqlite3_progress_handler(m_handle, 100, &BreakOff::onProgress, this);
    }
    // Clears both hooks, so statements after the guarded block run untouched. The test scopes the
    // object in braces for this reason.
    ~BreakOff()
    {
        sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    // True only once onProgress has cut a statement off, because that is the only place that
    // stores -1.
    bool brokeOff() const { return m_steps < 0; }

private:
    // m_steps works as a small state machine: 0 means waiting for the mark, a positive value means
    // counting progress calls, and -1 means done. Only the first statement whose text holds the
    // mark as a plain substring arms the counter, because arming requires 0.
    static int onStatement(unsigned, void *self, void *, void *sql)
    {
        auto *b = static_cast<BreakOff *>(self);
        if (b->m_steps == 0 && std::strstr(static_cast<const char *>(sql), b->m_mark))
            b->m_steps = 1;
        return 0;
    }
    static int onProgress(void *self)
    {
        auto *b = static_cast<BreakOff *>(self);
        // When armed at 1, calls two to nineteen raise the count from 2 to 19 and let the query go
        // on. The 19th call raises it to 20 and interrupts, about 1900 instructions in. Calls are
        // counted on the whole connection once armed, so the guarded statement must run long
        // enough to reach that count.
        if (b->m_steps <= 0 || ++b->m_steps < 20)
            return 0;
        // The value -1 also blocks re-arming, since onStatement arms only from 0.
        b->m_steps = -1; // once
        return 1;
    }
    // Held as a pointer and not copied, so the text must outlive the object. The test passes a
    // string literal.
    const char *m_mark;
    sqlite3 *m_handle;
    // 0 means not yet armed, a positive value is the count of progress calls since arming, and -1
    // means the statement has been interrupted.
    int m_steps = 0;
};

// Expected cells for shop() over one day from 10.03.2026 10:00:00, in the order of the figure
// table's headers. Einkauf 12.50 is 10 + 2.50 + 0 from sales 1 to 3. Verkauft 33 is 20 + 6 + 7.
// Standgebühr 9 is 5 + 4 from contracts 1 and 2. Kasse 34 is 9 + 33 - 8. Umsatz 29.50 is 33 + 9 -
// 12.50. Offene Auszahlungen 20.50 is 10 + 2.50 + 8 from sales 1, 2 and 6, which leaves out sale 5
// of the ended contract 4.
const QStringList kPeriodFigures = { "2 Stk.", "2 Stk.", "6 Stk.", "4 Stk.", "12.50 €", "33.00 €",
    "9.00 €", "8.00 €", "34.00 €", "29.50 €", "0.00 €", "20.50 €" };

} // namespace

// Each private slot is one test function. QtTest runs init() before every one of them, and runs
// the _data slot before its test to supply rows.
class TestStatistics : public QObject
{
    Q_OBJECT
private slots:
    // Set before every test, so a locale changed by one test cannot leak into the figures of the
    // next.
    void init()
    {
        // Fixed German locale as at start-up; the page's figures must not depend on it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // --- the form -------------------------------------------------------------------------

    void formWidgets_data()
    {
        // This alignment also carries AlignTrailing, unlike the header alignment used in
        // formDetails, so the two cannot be shared.
        const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;
        // One data row per widget: its object name, class, the layout it sits in, its grid cell
        // and span, and where given its text, point size and further font or alignment settings.
        addFormRows({
            { "label_15", "QLabel", "gridLayout", 0, 0, 1, 3, "Statistik und Inventur", 18 },
            { "label_16", "MenuLabel", "gridLayout", 0, 4, 1, 1, "mit ESC zum Hauptmenü", 14, 0,
                rechts },
            { "gridLayout_2", "QGridLayout", "gridLayout", 2, 0, 1, 5 },
            { "label_date", "QLabel", "gridLayout", 7, 0, 1, 5, "", 8, FormCell::Bold },
            { "pushButtonPrintStat", "QPushButton", "gridLayout", 8, 0, 1, 1, "Statistik Drucken",
                12 },
            { "tableWidget", "QTableWidget", "gridLayout", 10, 0, 1, 5, nullptr, 12 },
            { "label_date2", "QLabel", "gridLayout", 11, 0, 1, 5, "", 8, FormCell::Bold },
            { "frame", "QFrame", "gridLayout", 12, 0, 1, 5 },
            { "pushButtonPrintInv", "QPushButton", "gridLayout", 13, 0, 1, 1, "Inventur Drucken",
                12 },
            { "tableWidget_2", "QTableWidget", "gridLayout", 14, 0, 1, 5 },
            { "label", "QLabel", "gridLayout_2", 0, 0, 1, 1, "Datum Anfang:", 14 },
            { "dateTimeEditAnfang", "QDateTimeEdit", "gridLayout_2", 0, 1, 1, 1 },
            { "pushButtonHeute", "QPushButton", "gridLayout_2", 0, 2, 1, 1, "heute", 12 },
            { "pushButtonGestern", "QPushButton", "gridLayout_2", 0, 3, 1, 1, "gestern", 12 },
            { "pushButtonVorgestern", "QPushButton", "gridLayout_2", 0, 4, 1, 1, "vorgestern", 12 },
            { "label_2", "QLabel", "gridLayout_2", 2, 0, 1, 1, "Datum Ende:", 14 },
            { "dateTimeEditEnde", "QDateTimeEdit", "gridLayout_2", 2, 1, 1, 1 },
            { "pushButtonCalculate", "QPushButton", "gridLayout_2", 2, 5, 1, 1, "Berechnen", 12 },
        });
    }

    // Each data row is checked on a fresh page. formMismatches returns an empty string when the
    // widget matches its row, so any text in the failure output names what differs.
    void formWidgets()
    {
        QFETCH(FormCell, cell);
        TestWorkdir wd;
        // The page is made after the work directory, so it is destroyed first, while the directory
        // still exists.
        Inventur page;
        QCOMPARE(formMismatches(page, { cell }), QString());
    }

    void formDetails()
    {
        TestWorkdir wd;
        Inventur page;
        QCOMPARE(page.objectName(), QString("Inventur"));
        // The form's stated size, checked exactly.
        QCOMPARE(page.size(), QSize(686, 577));
        // Each spacer is listed as its layout, grid cell, span, size hint and horizontal/vertical
        // size policies.
        QCOMPARE(formSpacers(page),
            QStringList({ "gridLayout 1,2 1x1 20x15 Minimum/Fixed",
                "gridLayout 4,2 1x1 20x40 Minimum/Fixed",
                "gridLayout_2 0,5 1x1 40x20 Expanding/Minimum",
                "gridLayout_2 2,6 1x1 40x20 Expanding/Minimum" }));

        // The export bar, left to right.
        QLayout *bar = child<QFrame>(page, "frame")->layout();
        QCOMPARE(bar->objectName(), QString("horizontalLayout"));
        QCOMPARE(bar->contentsMargins(), QMargins());
        QStringList barItems;
        // Every item of the bar is expected to be a widget. A spacer item here would give a null
        // widget.
        for (int i = 0; i < bar->count(); ++i)
            barItems << bar->itemAt(i)->widget()->objectName();
        QCOMPARE(barItems,
            QStringList({ "pushButtonExport", "label_3", "spinBoxAbPreis", "comboBoxVertraege" }));
        QCOMPARE(child<QPushButton>(page, "pushButtonExport")->text(), QString("CSV Exportieren"));
        QCOMPARE(child<QPushButton>(page, "pushButtonExport")->font().pointSize(), 12);
        QCOMPARE(child<QLabel>(page, "label_3")->text(), QString("ab Preis:"));
        QCOMPARE(child<QLabel>(page, "label_3")->alignment(),
            Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignVCenter;

        auto *figures = child<QTableWidget>(page, "tableWidget");
        const QStringList figureHeaders
            = { "Kunden", "Verträge", "Artikelmenge", "Verkauft + Zurück", "Einkauf",
                  "Verkauft Verkaufspreis", "Einnahme Standgebühr", "Ankauf + Auszahlung", "Kasse",
                  "Umsatz", "Offener Ankauf Verkaufspreis", "Offene Auszahlungen" };
        // The first four columns hold piece counts and keep the default alignment. Columns 4 to 11
        // hold money and are right aligned.
        QCOMPARE(figures->columnCount(), 12);
        for (int c = 0; c < 12; ++c) {
            QCOMPARE(figures->horizontalHeaderItem(c)->text(), figureHeaders.at(c));
            QCOMPARE(Qt::Alignment(figures->horizontalHeaderItem(c)->textAlignment()),
                c >= 4 ? rechts : Qt::Alignment());
        }
        QCOMPARE(figures->maximumHeight(), 85);
        QCOMPARE(figures->minimumHeight(), 20);
        QCOMPARE(figures->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!figures->tabKeyNavigation()); // Tab leaves the table; the arrows move inside
        QCOMPARE(figures->gridStyle(), Qt::SolidLine);
        QCOMPARE(figures->verticalHeader()->minimumSectionSize(), 15);
        // The page gives it its one row and hides the row numbers.
        QCOMPARE(figures->rowCount(), 1);
        QVERIFY(figures->verticalHeader()->isHidden());

        auto *stock = child<QTableWidget>(page, "tableWidget_2");
        const QStringList stockHeaders = { "Vertrag Nr.", "Artikel Nr.", "Bezeichnung", "Bestand",
            "Einzelspreis EK", "Einzelpreis VK", "Einkaufspreis", "Verkaufspreis", "" };
        QCOMPARE(stock->columnCount(), 9);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(stock->horizontalHeaderItem(c)->text(), stockHeaders.at(c));
            // Only the four money headers are checked for alignment. The last, untitled column
            // holds the cash purchase mark.
            if (c >= 4 && c <= 7)
                QCOMPARE(Qt::Alignment(stock->horizontalHeaderItem(c)->textAlignment()), rechts);
        }
        // Before any calculation the stock table has three rows, with the totals row first.
        QCOMPARE(stock->rowCount(), 3);
        QCOMPARE(stock->verticalHeaderItem(0)->text(), QString("Summe"));
        QVERIFY(stock->verticalHeaderItem(0)->font().bold());
        QCOMPARE(stock->verticalHeaderItem(1)->text(), QString());
        QCOMPARE(stock->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!stock->tabKeyNavigation());
        QCOMPARE(stock->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

        // The price filter for the export bar counts only whole euros, up to 999999999.
        auto *spin = child<MoneyField>(page, "spinBoxAbPreis");
        QCOMPARE(spin->minimum(), 0.0);
        QCOMPARE(spin->maximum(), 999999999.0);
        QCOMPARE(spin->decimals(), 0); // whole euros
        QCOMPARE(spin->suffix(), QString(" €"));
        QCOMPARE(spin->prefix(), QString());
        auto *combo = child<QComboBox>(page, "comboBoxVertraege");
        // Contract filter with three entries. Its default is set by the page, not by the form.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("Beendete Verträge"));
        QCOMPARE(combo->itemText(1), QString("Alle Verträge"));
        QCOMPARE(combo->itemText(2), QString("Laufende Verträge"));
        QCOMPARE(combo->currentIndex(), 1); // chosen by the page
        QVERIFY(!child<QPushButton>(page, "pushButtonExport")->autoDefault());
        QVERIFY(child<QPushButton>(page, "pushButtonHeute")->autoDefault());
        QCOMPARE(child<QFrame>(page, "frame")->frameShape(), QFrame::StyledPanel);
        QCOMPARE(child<QFrame>(page, "frame")->frameShadow(), QFrame::Raised);

        // Tab order through the period, the buttons and both tables.
        const QStringList order = { "dateTimeEditAnfang", "dateTimeEditEnde", "pushButtonHeute",
            "pushButtonGestern", "pushButtonVorgestern", "pushButtonCalculate",
            "pushButtonPrintStat", "tableWidget", "tableWidget_2" };
        // tabChain walks focus from the first name. Getting the same list back proves that the
        // order holds from end to end.
        QCOMPARE(tabChain(page, order), order);
    }

    // --- the period figures ---------------------------------------------------------------

    void periodFigures_data()
    {
        // In the second row the start moves one second later. Contract 1 and sale 1 drop out and
        // contract 3 and sale 4 come in. So Artikelmenge is 1 + 4 = 5, Verkauft is 6 + 7 + 22 =
        // 35, Standgebühr is 4 + 2 = 6, Kasse is 6 + 35 - 8 = 33, and Offene Auszahlungen grows by
        // sale 4's 10 to 30.50.
        QTest::addColumn<QDateTime>("anfang");
        QTest::addColumn<QStringList>("cells");
        // A stamp in the start second counts, one in the end second does not; sale 3 has no
        // article (sales columns only, never the open payouts), contract 5 ended with ''
        // counts as running, contract 4 has ended; the payout counts by its payout date.
        QTest::newRow("one day") << at("2026-03-10 10:00:00") << kPeriodFigures;
        QTest::newRow("one second later")
            << at("2026-03-10 10:00:01")
            << QStringList { "2 Stk.", "2 Stk.", "5 Stk.", "4 Stk.", "12.50 €", "35.00 €", "6.00 €",
                   "8.00 €", "33.00 €", "28.50 €", "0.00 €", "30.50 €" };
    }

    // Each row runs over exactly one day from its start. An empty dialog log shows the calculation
    // raised no box.
    void periodFigures()
    {
        QFETCH(QDateTime, anfang);
        QFETCH(QStringList, cells);
        TestWorkdir wd;
        shop();
        StatisticsPage p;
        p.calculate(anfang, anfang.addDays(1));
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(p.figureCells(), cells);
        // The period label repeats both ends to the second, in the dd.MM.yyyy hh:mm:ss format.
        QCOMPARE(p.label("label_date"),
            "Entsprechend dem Zeitraum von " + anfang.toString("dd.MM.yyyy hh:mm:ss") + " bis "
                + anfang.addDays(1).toString("dd.MM.yyyy hh:mm:ss"));
    }

    // A cash purchase stores minus the price paid as its fee: it is bought in (columns 4 and
    // 7), paid from the till (column 8) and no turnover; its pieces in stock are column 10.
    void cashPurchase()
    {
        // Contracts 6 and 7 are cash purchases (negative fee, Laufzeit -1) made on the period's
        // day, for customer 3, which lifts Kunden to 3.
        TestWorkdir wd;
        shop();
        StatisticsPage p;
        const QDateTime anfang = at("2026-03-10 10:00:00");
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (6, 3, '2026-03-10 14:00:00.000', -25, -1), "
                          "(7, 3, '2026-03-10 14:30:00.000', -10, -1)");
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (9, 6, 'Radio', 20, 40, 2), "
                          "(8, 6, 'Uhr', 5, 12.5, 1), (7, 7, 'Kamera', 10, 19.99, 1)");
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                          "VerkaufsMenge, Artikel) VALUES ('2026-03-10 17:00:00.000', 0, "
                          "19.99, 2, 7)"); // one piece more than bought: stock -1
        // Collects debug output for the duration of calculate(), so only the lines written while
        // the figures are computed are compared.
        DebugLines debug;
        p.calculate(anfang, anfang.addDays(1));
        // Worked changes: Artikelmenge is 6 + 2 + 1 + 1. Verkauft + Zurück is 4 + 2, because
        // pieces are counted, not sales. Verkauft is 33 + 2 x 19.99.
        QStringList expected = kPeriodFigures;
        expected[0] = "3 Stk.";
        expected[1] = "4 Stk.";
        expected[2] = "10 Stk.";
        expected[3] = "6 Stk.";
        expected[4] = "47.50 €"; // 12.50 + 25 + 10
        expected[5] = "72.98 €";
        expected[7] = "43.00 €"; // 8 + 25 + 10
        expected[8] = "38.98 €"; // 9 + 72.98 - 43
        expected[9] = "69.48 €"; // 72.98 + 9 - 47.50 + 35
        expected[10] = "72.51 €"; // 12.50 + 2 x 40 - 19.99
        QCOMPARE(p.figureCells(), expected);
        // One line per cash purchase in stock, in the order of the stock table.
        QCOMPARE(debug.lines(), QStringList({ "8   1   12.5 ", "9   2   40 ", "7   -1   19.99 " }));
    }

    // A cash purchase of 0.80 sold in two pieces of 0.10 and 0.70: the till is 0 + 0.8 - 0.8,
    // zero in cents but -1.1e-16 in doubles; page and printout both show "0.00 €".
    void figuresThatCancelShowNoMinus()
    {
        // Setting a contract printer lets the statistics button print, so printedTexts can be
        // read.
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname) VALUES (1, 'Meier', 'Anna')");
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (1, 1, '2026-03-10 11:00:00.000', -0.8, -1)");
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (1, 1, 'Knopf', 0.4, 0.1, 1), "
                          "(2, 1, 'Faden', 0.4, 0.7, 1)");
        TestWorkdir::exec(
            "INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
            "VerkaufsMenge, Artikel) VALUES ('2026-03-10 12:00:00.000', 0, 0.1, 1, 1), "
            "('2026-03-10 13:00:00.000', 0, 0.7, 1, 2)");
        StatisticsPage p;
        // Fee -0.8 gives an Ankauf of 0.80. Sales of 0.10 and 0.70 give 0.80 sold. Kasse is then 0
        // + 0.80 - 0.80.
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        const QStringList cells = p.figureCells();
        QCOMPARE(cells.at(8), QString("0.00 €")); // Kasse
        QVERIFY2(!cells.join('|').contains("-0.00"), qPrintable(cells.join('|')));
        // Clears the boxes left from the calculation, so the print step starts with an empty log.
        Dialogs::takeRecords();
        p.click("pushButtonPrintStat");
        // printedTexts returns one text per printout made in the work directory. Exactly one is
        // expected from the single click.
        const QStringList texts = printedTexts(wd);
        QCOMPARE(texts.size(), 1);
        VERIFY_CONTAINS(texts.at(0), "Kasse 0.00 €");
        VERIFY_LACKS(texts.at(0), "-0.00");
    }

    // 2,000 shares with three decimals, sold and paid out on the day: bought in, paid out,
    // the till and the turnover to the cent of their exact sum, on the page and on paper.
    void figuresOfThousandsOfShares()
    {
        // Shares written by a helper with three-decimal prices. Expected figures are built from
        // its exact sum in thousandths, not from rounded euros.
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ThreeDecimalShares::insert(
            1, 1, "2026-03-10 11:00:00.000", at("2026-03-10 12:00:00"), "2026-03-10 16:00:00.000");
        StatisticsPage p;
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        QCOMPARE(dialogLog(), QStringList());
        const qint64 shares = ThreeDecimalShares::totalThousandths();
        // In thousandths of a euro: a 5.00 € fee and 2,000 pieces at 1.00 €. Einkauf equals Ankauf
        // + Auszahlung here, so Umsatz (sold + fee - Einkauf) comes out equal to Kasse.
        const qint64 fee = 5000, sold = 2000 * 1000; // 2,000 pieces at 1.00 €
        const QString einkauf = euroOfThousandths(shares);
        const QString kasse = euroOfThousandths(fee + sold - shares);
        QCOMPARE(p.figureCells(),
            QStringList({ "1 Stk.", "1 Stk.", "2000 Stk.", "2000 Stk.", einkauf, "2000.00 €",
                "5.00 €", einkauf, kasse, kasse, "0.00 €", "0.00 €" }));

        p.click("pushButtonPrintStat");
        const QString text = printedTexts(wd).value(0);
        VERIFY_CONTAINS(text, "Einkauf " + einkauf);
        VERIFY_CONTAINS(text, "Ankauf + Auszahlung " + einkauf);
        VERIFY_CONTAINS(text, "Kasse " + kasse);
        VERIFY_CONTAINS(text, "Umsatz " + kasse);
    }

    // --- the stock list -------------------------------------------------------------------

    void stockList()
    {
        // Contract 7 is a cash purchase and shows "Ank." in its run. Contract 8 starts exactly at
        // the list's date, so it and its picture stay out of the list.
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (5, 1, '2026-03-01 09:00:00.000', 5, 90), "
                          "(7, 1, '2026-03-02 09:00:00.000', -30, -1), "
                          "(8, 1, '2026-03-10 10:00:00.000', 5, 90)"); // in the end second
        // Contract 5: 3 delivered and 3 sold (and one returned) goes; 2 delivered and 3 sold
        // stays at -1; 5 delivered, 2 sold and 3 returned goes; 0 delivered stays; a sale
        // after the list's date does not count.
        TestWorkdir::exec(
            "INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
            "EinkaufsMenge) VALUES (50, 5, 'Sofa', 100, 250, 3), (51, 5, 'Stuhl', 2.5, 6, 2), "
            "(52, 5, 'Tisch', 20, 45, 5), (53, 5, 'Regal', 1, 2, 0), (54, 5, 'Lampe', 4, 9, 4), "
            "(70, 7, 'Radio', 15, 30, 2), (80, 8, 'Bild', 1, 2, 1)");
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                          "VerkaufsMenge, Artikel) VALUES "
                          "('2026-03-03 10:00:00.000', 100, 250, 3, 50), "
                          "('2026-03-03 11:00:00.000', 2.5, 6, 3, 51), "
                          "('2026-03-03 12:00:00.000', 20, 45, 2, 52), "
                          "('2026-03-10 10:00:00.000', 4, 9, 1, 54)");
        TestWorkdir::exec("INSERT INTO Zurueckgegeben (DateTime, Anzahl, Artikel) VALUES "
                          "('2026-03-04 10:00:00.000', 3, 52), ('2026-03-04 11:00:00.000', 1, 50)");
        StatisticsPage p;
        p.calculate(at("2026-03-09 10:00:00"), at("2026-03-10 10:00:00"));
        // Rows: totals first, then contract 5's Stuhl, Regal and Lampe, then contract 7's Radio.
        // Sofa (3 - 3) and Tisch (5 - 2 - 3) reach zero and vanish. Regal stays at 0. The return
        // of one Sofa cannot lift it above zero.
        QTableWidget *stock = p.stock();
        QCOMPARE(stock->rowCount(), 5);
        // The article number column counts each article's place within its contract, so Stuhl is 2
        // and Lampe is 5 even with Sofa and Tisch gone. The contract number is shown only on the
        // first row of each run.
        QCOMPARE(p.row(stock, 1),
            QStringList({ "5", "2", "Stuhl", "-1", "2.50 €", "6.00 €", "-2.50 €", "-6.00 €", "" }));
        QCOMPARE(p.row(stock, 2),
            QStringList({ "", "4", "Regal", "0", "1.00 €", "2.00 €", "0.00 €", "0.00 €", "" }));
        QCOMPARE(p.row(stock, 3),
            QStringList({ "", "5", "Lampe", "4", "4.00 €", "9.00 €", "16.00 €", "36.00 €", "" }));
        QCOMPARE(p.row(stock, 4),
            QStringList(
                { "7", "1", "Radio", "2", "15.00 €", "30.00 €", "30.00 €", "60.00 €", "Ank." }));
        // The totals: contract runs, rows, pieces and the two values.
        QCOMPARE(
            p.row(stock, 0), QStringList({ "2", "4", "", "5", "", "", "43.50 €", "90.00 €", "" }));
        QVERIFY(stock->item(0, 0)->font().bold());
        QVERIFY(stock->item(0, 7)->font().bold());
        QCOMPARE(stock->verticalHeaderItem(0)->text(), QString("Summe"));
        QVERIFY(stock->verticalHeaderItem(0)->font().bold());
        QCOMPARE(stock->verticalHeaderItem(3)->text(), QString());
        QCOMPARE(stock->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(stock->item(1, 6)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        // The list is taken at the period's end, so Lampe's sale stamped exactly at that moment is
        // not subtracted (4 pieces stay).
        QCOMPARE(p.label("label_date2"), QString("Inventurliste am 10.03.2026 10:00:00"));
        // Offener Ankauf is the Radio's 2 x 30.00 €, the only cash purchase in stock.
        QCOMPARE(p.figureCells().at(10), QString("60.00 €"));

        // On paper each article has the number of its label, as in the list above, though
        // the first and third of contract 5 are gone; the contract cells and totals as shown.
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        p.click("pushButtonPrintInv");
        const QString printed = printedTexts(wd).value(0);
        VERIFY_CONTAINS(printed,
            "5 2 Stuhl -1 2.50 € 6.00 € -2.50 € -6.00 € "
            "4 Regal 0 1.00 € 2.00 € 0.00 € 0.00 € "
            "5 Lampe 4 4.00 € 9.00 € 16.00 € 36.00 € "
            "Ank. 7 1 Radio 2 15.00 € 30.00 € 30.00 € 60.00 €");
        VERIFY_CONTAINS(printed, "Verträge 2 Artikel 4 Stück 5 Summe EK 43.50 € Summe VK 90.00 €");

        // A second calculation with fewer articles keeps nothing of the first.
        p.calculate(at("2026-02-01 10:00:00"), at("2026-02-02 10:00:00"));
        // In February no contract exists yet, so only the totals row is left, with zeros. No row
        // of the earlier list survives.
        QCOMPARE(stock->rowCount(), 1);
        QCOMPARE(
            p.row(stock, 0), QStringList({ "0", "0", "", "0", "", "", "0.00 €", "0.00 €", "" }));
    }

    // Contracts of another contract between its articles start a new run.
    void stockRunsFollowTheList()
    {
        // Both contracts are ordinary and start before the period, so all four one-piece articles
        // are in stock.
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (5, 1, '2026-03-01 09:00:00.000', 5, 90), "
                          "(7, 1, '2026-03-02 09:00:00.000', 5, 90)");
        // Article ids out of contract order: the list still groups by contract.
        TestWorkdir::exec(
            "INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
            "EinkaufsMenge) VALUES (3, 7, 'C', 1, 2, 1), (1, 5, 'A', 1, 2, 1), "
            "(4, 5, 'D', 1, 2, 1), (2, 7, 'B', 1, 2, 1)");
        StatisticsPage p;
        p.calculate(at("2026-03-09 10:00:00"), at("2026-03-10 10:00:00"));
        // Row 0 is the totals row, so the loop starts at row 1.
        QStringList contracts, numbers, names;
        for (int row = 1; row < p.stock()->rowCount(); ++row) {
            contracts << p.row(p.stock(), row).at(0);
            numbers << p.row(p.stock(), row).at(1);
            names << p.row(p.stock(), row).at(2);
        }
        // Rows are grouped by contract and ordered by article id within each contract. Numbering
        // restarts at 1 for each contract.
        QCOMPARE(names, QStringList({ "A", "D", "B", "C" }));
        QCOMPARE(contracts, QStringList({ "5", "", "7", "" }));
        QCOMPARE(numbers, QStringList({ "1", "2", "1", "2" }));
    }

    // Contract numbers past 32 bits head their runs whole, in order.
    void stockWithLargeContractNumbers()
    {
        // 2147483647 is the largest 32-bit signed value, and 4294967301 lies above the unsigned
        // 32-bit range. Both must appear in full.
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (2147483647, 1, '2026-03-01 09:00:00.000', 5, 90), "
                          "(4294967301, 1, '2026-03-02 09:00:00.000', 5, 90)");
        TestWorkdir::exec(
            "INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
            "EinkaufsMenge) VALUES (1, 2147483647, 'A', 1, 2, 1), (2, 4294967301, 'B', 1, 2, 1), "
            "(3, 4294967301, 'C', 1, 2, 1)");
        StatisticsPage p;
        p.calculate(at("2026-03-09 10:00:00"), at("2026-03-10 10:00:00"));
        // Totals row plus three articles. The totals row counts two contract runs.
        QCOMPARE(p.stock()->rowCount(), 4);
        QCOMPARE(p.row(p.stock(), 1).mid(0, 3), QStringList({ "2147483647", "1", "A" }));
        QCOMPARE(p.row(p.stock(), 2).mid(0, 3), QStringList({ "4294967301", "1", "B" }));
        QCOMPARE(p.row(p.stock(), 3).mid(0, 3), QStringList({ "", "2", "C" }));
        QCOMPARE(p.row(p.stock(), 0).at(0), QString("2"));
    }

    // --- the period and the day buttons ---------------------------------------------------

    void periodWarnings_data()
    {
        // The future row uses the current time, so it stays in the future whenever the test runs.
        // The empty-period row (start equals end) raises no box.
        QTest::addColumn<QDateTime>("anfang");
        QTest::addColumn<QDateTime>("ende");
        QTest::addColumn<QStringList>("boxes");
        const QDateTime now = QDateTime::currentDateTime();
        QTest::newRow("end before start")
            << at("2026-03-11 10:00:00") << at("2026-03-10 10:00:00")
            << QStringList("Warning|Warnung|Anfangsdatum muss vor dem Enddatum liegen.");
        QTest::newRow("start in the future")
            << now.addDays(2) << now.addDays(3)
            << QStringList("Warning|Warnung|Anfangsdatum darf nicht in der Zukunft liegen.");
        QTest::newRow("empty period")
            << at("2026-03-10 10:00:00") << at("2026-03-10 10:00:00") << QStringList();
    }

    void periodWarnings()
    {
        QFETCH(QDateTime, anfang);
        QFETCH(QDateTime, ende);
        QFETCH(QStringList, boxes);
        TestWorkdir wd;
        shop();
        StatisticsPage p;
        Dialogs::takeRecords();
        // After any warning the calculation still runs, which the figures below show.
        p.calculate(anfang, ende);
        QCOMPARE(dialogLog(), boxes);
        // The calculation goes on: an empty period counts nothing.
        const QStringList cells = p.figureCells();
        // Only the ten period figures are compared. The last two depend on stock as of the end,
        // not on the period's length.
        QCOMPARE(cells.mid(0, 10),
            QStringList({ "0 Stk.", "0 Stk.", "0 Stk.", "0 Stk.", "0.00 €", "0.00 €", "0.00 €",
                "0.00 €", "0.00 €", "0.00 €" }));
        QVERIFY(p.label("label_date2").startsWith("Inventurliste am "));
    }

    // Each button is paired with how many days before today it selects.
    void dayButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("daysBack");
        QTest::newRow("heute") << "pushButtonHeute" << 0;
        QTest::newRow("gestern") << "pushButtonGestern" << 1;
        QTest::newRow("vorgestern") << "pushButtonVorgestern" << 2;
    }

    void dayButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, daysBack);
        TestWorkdir wd;
        // One contract at noon of the selected day, with no fee given, so only the contract count
        // is checked.
        const QDate start = QDate::currentDate().addDays(-daysBack);
        TestWorkdir::exec(QStringLiteral("INSERT INTO Vertrag (ID, Kunde, DateTime, Laufzeit) "
                                         "VALUES (1, 1, '%1 12:00:00.000', 90)")
                              .arg(start.toString("yyyy-MM-dd")));
        StatisticsPage p;
        // Left open past midnight: the end's limit still belongs to the day before.
        auto *ende = child<QDateTimeEdit>(p.page, "dateTimeEditEnde");
        // Simulates a page left open since yesterday. For "heute" the expected end is tomorrow at
        // midnight, a day past this maximum, so the button must lift the limit before setting the
        // end.
        ende->setMaximumDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        p.click(qPrintable(button));
        QCOMPARE(p.edit("dateTimeEditAnfang"), QDateTime(start, QTime(0, 0)));
        QCOMPARE(p.edit("dateTimeEditEnde"), QDateTime(start.addDays(1), QTime(0, 0)));
        // The contract made at noon falls inside the selected day, so exactly one contract is
        // counted.
        QCOMPARE(p.figureCells().at(1), QString("1 Stk."));
        QCOMPARE(dialogLog(), QStringList());
    }

    // Entering the page empties both tables and shows today's figures.
    void pageEntryShowsToday()
    {
        // A first calculation fills both tables, so the refresh must visibly replace them.
        TestWorkdir wd;
        shop();
        StatisticsPage p;
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        // refreshPage resets the start to today at midnight and recomputes.
        p.page.refreshPage();
        QCOMPARE(p.edit("dateTimeEditAnfang"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(p.figureCells().at(1), QString("0 Stk."));
        // The totals and the four articles in stock today; nothing of the last list stays.
        QCOMPARE(p.stock()->rowCount(), 5);
        QCOMPARE(p.row(p.stock(), 2),
            QStringList({ "2", "1", "Lampe", "1", "4.00 €", "9.00 €", "4.00 €", "9.00 €", "" }));
        QCOMPARE(p.row(p.stock(), 3),
            QStringList({ "3", "1", "Buch", "4", "1.00 €", "3.00 €", "4.00 €", "12.00 €", "" }));
        QCOMPARE(p.row(p.stock(), 4),
            QStringList({ "4", "1", "Vase", "1", "4.00 €", "10.00 €", "4.00 €", "10.00 €", "" }));
    }

    // --- failures -------------------------------------------------------------------------

    // A failed statement leaves its figures empty, not the last period's; the rest is shown.
    void failedStatementLeavesItsCellsEmpty()
    {
        // The first calculation proves the data gives the normal figures before the table is
        // dropped.
        TestWorkdir wd;
        shop();
        StatisticsPage p;
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        QCOMPARE(p.figureCells(), kPeriodFigures);
        // Dropping the return table makes every statement that reads it fail on the next
        // calculation.
        TestWorkdir::exec("DROP TABLE Zurueckgegeben");
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        QStringList expected = kPeriodFigures;
        expected[3] = QString(); // pieces sold and given back
        expected[10] = QString(); // the stock list could not subtract the returns
        QCOMPARE(p.figureCells(), expected);
        const QStringList boxes = dialogLog();
        // One SQL box for the returns count and one for the stock list. All other figures are
        // still computed.
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes.at(0).startsWith("Warning|SQL-Fehler|"));
        QVERIFY(boxes.at(0).contains("Zurueckgegeben"));
        QVERIFY(boxes.at(1).startsWith("Warning|SQL-Fehler|"));
    }

    // --- the stock as of now, the printouts -----------------------------------------------

    // calculateUpload() lists the stock as of now and leaves the page's figures and tables.
    void stockAsOfNowKeepsThePage()
    {
        // The contract printer setting lets both print buttons produce paper.
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        shop();
        StatisticsPage p;
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        const QStringList figures = p.figureCells();
        const QStringList stockRow = p.row(p.stock(), 0);
        // A sale of the lamp five seconds ago takes it out of the stock as of now, but not out of
        // the list already on the page.
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                          "VerkaufsMenge, Artikel) VALUES ('"
            + QDateTime::currentDateTime().addSecs(-5).toString("yyyy-MM-dd hh:mm:ss.zzz")
            + "', 4, 9, 1, 3)"); // the lamp, sold today
        // Called through the meta-object by name, so calculateUpload must be a slot or invokable.
        QMetaObject::invokeMethod(&p.page, "calculateUpload");
        QCOMPARE(p.figureCells(), figures);
        QCOMPARE(p.row(p.stock(), 0), stockRow);

        // The statistics printout still shows the calculated period. The inventory printout shows
        // the stock as of now, dated today and without the lamp. Only the A4 reminder box appears.
        p.click("pushButtonPrintStat");
        p.click("pushButtonPrintInv");
        const QStringList texts = printedTexts(wd);
        QCOMPARE(texts.size(), 2);
        VERIFY_CONTAINS(texts.at(0), "Zeitraum: 10.03.2026 10:00:00 bis 11.03.2026 10:00:00");
        VERIFY_CONTAINS(texts.at(0), "Verkauft Verkaufspreis 33.00 €");
        VERIFY_CONTAINS(texts.at(0), "Offene Auszahlungen 20.50 €");
        VERIFY_CONTAINS(texts.at(1), "Bestand am " + QDate::currentDate().toString("dd.MM.yyyy"));
        VERIFY_CONTAINS(texts.at(1), "Jacke");
        VERIFY_LACKS(texts.at(1), "Lampe");
        QCOMPARE(dialogLog(), QStringList("Warning|Warnung|Bitte A4 Papier einlegen."));
    }

    void printouts()
    {
        // Inventory is printed first, so texts come back in that order.
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        shop();
        StatisticsPage p;
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        Dialogs::takeRecords();
        p.click("pushButtonPrintInv");
        p.click("pushButtonPrintStat");
        const QStringList texts = printedTexts(wd);
        QCOMPARE(texts.size(), 2);
        // The inventory date is the period's end. Jacke has 3 - 1 = 2 pieces then, giving 10 x 2 =
        // 20 EK and 20 x 2 = 40 VK.
        VERIFY_CONTAINS(texts.at(0), "Bestand am 11.03.2026 10:00:00");
        VERIFY_CONTAINS(texts.at(0), "Summe 1 1 Jacke 2 10.00 € 20.00 € 20.00 € 40.00 €");
        VERIFY_CONTAINS(texts.at(1), "Kunden 2");
        VERIFY_CONTAINS(texts.at(1), "Kasse 34.00 €");
        VERIFY_CONTAINS(texts.at(1), "Umsatz 29.50 €");
    }

    // The shop's settings a printout needs cannot be read while another program holds the
    // database: one box about it, and no paper with an empty shop and town, nor a box that
    // asks for a printer that is set.
    void printoutsUnderAnotherProgramsLock()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        shop();
        StatisticsPage p;
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        // A second connection to the same database file takes an exclusive lock that holds until
        // it is destroyed.
        SqliteTool other(wd.path("db.sqlite"));
        QVERIFY(other.run("BEGIN EXCLUSIVE;"));
        for (const char *button : { "pushButtonPrintStat", "pushButtonPrintInv" }) {
            Dialogs::takeRecords();
            p.click(button);
            // The A4 paper reminder is filtered out, so exactly one other box, the lock message,
            // must remain per button.
            const QStringList log
                = dialogLog().filter(QRegularExpression("^(?!Warning\\|Warnung\\|Bitte A4)"));
            QCOMPARE(log.size(), 1);
            QVERIFY2(log[0].startsWith("Warning|SQL-Fehler|Ein anderes Programm greift gerade auf "
                                       "die Datenbank zu."),
                qPrintable(log[0]));
        }
        QCOMPARE(printedTexts(wd), QStringList());
    }

    // "Berechnen" while another program holds the database: one box for the whole
    // calculation, and nothing of it to print or export once the lock has gone, until it is
    // calculated again.
    void calculationUnderAnotherProgramsLock()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        shop();
        StatisticsPage p;
        const QString path = wd.path("bestand.csv");
        {
            // The lock is held only inside this block. Leaving it releases the database for the
            // checks below.
            SqliteTool other(wd.path("db.sqlite"));
            QVERIFY(other.run("BEGIN EXCLUSIVE;"));
            Dialogs::takeRecords();
            p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
            const QStringList boxes = dialogLog();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].startsWith("Warning|SQL-Fehler|Ein anderes Programm greift gerade "
                                         "auf die Datenbank zu."),
                qPrintable(boxes[0]));
            // No stock rows at all, so nothing half-read remains to print or export.
            QCOMPARE(p.stock()->rowCount(), 0);
        }
        const QString refused = "Warning|Warnung|Der Bestand konnte nicht gelesen werden. Bitte "
                                "zuerst neu berechnen.\n";
        Dialogs::takeRecords();
        // A file answer is queued, yet the export must refuse before asking for a file.
        Dialogs::setNextAnswer(path);
        p.click("pushButtonExport");
        QCOMPARE(dialogLog(), QStringList(refused + "Es wurde keine Datei geschrieben."));
        QVERIFY(!QFile::exists(path));
        Dialogs::clearAnswers(); // the file was never asked for
        Dialogs::takeRecords();
        p.click("pushButtonPrintInv");
        QCOMPARE(dialogLog(), QStringList(refused + "Es wurde nichts gedruckt."));
        Dialogs::takeRecords();
        p.click("pushButtonPrintStat");
        QCOMPARE(dialogLog(),
            QStringList("Warning|Warnung|Die Statistik konnte nicht ganz gelesen werden. Bitte "
                        "zuerst neu berechnen.\nEs wurde nichts gedruckt."));
        QCOMPARE(printedTexts(wd), QStringList());

        // Calculated again, the list is there to export.
        p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
        Dialogs::setNextAnswer(path);
        p.click("pushButtonExport");
        QVERIFY(QFile::exists(path));
    }

    // The stock's read breaks off after its first rows: what came is no stock, to be shown or
    // exported.
    void stockReadBrokenOffHalfWay()
    {
        TestWorkdir wd;
        shop();
        // 400 extra one-piece articles on contract 2 make the stock query run long enough for
        // BreakOff to reach its count before the rows end.
        TestWorkdir::exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < 400) INSERT INTO Artikel (Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) SELECT 2, 'Knopf ' || i, 0.1, 0.3, 1 "
                          "FROM n");
        StatisticsPage p;
        Dialogs::takeRecords();
        {
            // The mark is matched as a substring of the stock query's SQL text, so only that query
            // is armed.
            const BreakOff breakOff("FROM Artikel AS A CROSS JOIN Vertrag AS V");
            p.calculate(at("2026-03-10 10:00:00"), at("2026-03-11 10:00:00"));
            QVERIFY(breakOff.brokeOff());
        }
        const QStringList boxes = dialogLog();
        QCOMPARE(boxes.size(), 1);
        // The box carries SQLite's message for an interrupted statement.
        QVERIFY2(boxes[0].startsWith("Warning|SQL-Fehler|interrupted"), qPrintable(boxes[0]));
        // Rows already read before the interrupt are dropped, not shown as stock. The Offener
        // Ankauf cell, which depends on that list, is left empty.
        QCOMPARE(p.stock()->rowCount(), 0);
        QCOMPARE(p.figureCells().at(10), QString());

        Dialogs::takeRecords();
        const QString path = wd.path("bestand.csv");
        Dialogs::setNextAnswer(path);
        // Export after the broken read gives one box and writes no file.
        p.click("pushButtonExport");
        Dialogs::clearAnswers();
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY(!QFile::exists(path));
    }

    // --- through the main window ----------------------------------------------------------

    void enteringOnAFreshDatabaseAsksOnlyThePassword()
    {
        // A full main window on a fresh database. Key "9" switches to the inventory page.
        Shell s(false);
        QVERIFY(s.start());
        Dialogs::takeRecords();
        // The empty answer is taken by the password prompt, the only box expected.
        Dialogs::setNextAnswer(QString());
        s.key("9");
        QCOMPARE(s.page(), QString("swInventur"));
        QCOMPARE(dialogLog().size(), 1);
        QVERIFY(dialogLog().at(0).startsWith("Text|Passwort|"));
        auto *figures = s.field<QTableWidget>("swInventur", "tableWidget");
        // On a fresh database the first figure of today's calculation is zero.
        QCOMPARE(figures->item(0, 0)->text(), QString("0 Stk."));
    }
};

// Builds the application object and runs every private slot. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
