#include "support/fakecommands.h"
#include "support/pagehelpers.h"
#include "support/queuedinput.h"
#include "support/shopfixture.h"
#include "support/testsupport.h"
#include "support/windowdriver.h"

#include "app/progresspanel.h"
#include "app/waitcursor.h"
#include "printing/artikelbarcode.h"

#include <QCursor>
#include <QDateTimeEdit>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace pages;

namespace {

// What the user was shown during an action, one line a box or dialog: "busy" when the wait
// cursor was up at that moment.
QStringList shownWithCursor()
{
    QStringList lines;
    for (const Dialogs::Record &r : Dialogs::takeRecords())
        lines << Dialogs::kindName(r.kind) + QLatin1Char('|') + r.title
                + QLatin1String(r.busy ? "|busy" : "|idle");
    return lines;
}

// A running commission contract past its term, for the expired contracts page.
void expiredContract()
{
    TestWorkdir::exec(
        QStringLiteral("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                       "VALUES (104, 1, '%1', 5, 90)")
            .arg(QDateTime::currentDateTime().addDays(-100).toString(
                QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
}

// The program turns its event loop as it does between two keystrokes: whatever still waits in
// the window system's queue is taken in now.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// One long action, started from its page, with a failure provoked so that it shows a box on
// its way.
struct LongAction
{
    const char *name;
    Qt::Key key; // menu key of the page; Esc: the menu itself
    const char *page;
    std::function<bool(Shell &)> act; // false: what it needs could not be set up
    QStringList shown; // after the page's entry
    const char *after; // the page shown when it is over
};

QList<LongAction> longActions()
{
    const auto press = [](Shell &s, const char *page, const char *name) {
        auto *button = s.field<QAbstractButton>(page, name);
        if (button)
            click(button);
        return button != nullptr;
    };
    return {
        { "statistics", Qt::Key_9, "swInventur",
            [](Shell &s) {
                // A period in the future is calculated anyway, after its warning.
                s.field<QDateTimeEdit>("swInventur", "dateTimeEditEnde")
                    ->setMaximumDateTime(QDateTime::currentDateTime().addYears(1));
                s.field<QDateTimeEdit>("swInventur", "dateTimeEditEnde")
                    ->setDateTime(QDateTime::currentDateTime().addDays(3));
                s.field<QDateTimeEdit>("swInventur", "dateTimeEditAnfang")
                    ->setDateTime(QDateTime::currentDateTime().addDays(2));
                click(s.field<QAbstractButton>("swInventur", "pushButtonCalculate"));
                return true;
            },
            { "Warning|Warnung|busy" }, "swInventur" },
        { "stock list print without a printer", Qt::Key_9, "swInventur",
            [press](Shell &s) { return press(s, "swInventur", "pushButtonPrintInv"); },
            { "Critical|Fehler|busy" }, "swInventur" },
        { "statistics print without a printer", Qt::Key_9, "swInventur",
            [press](Shell &s) { return press(s, "swInventur", "pushButtonPrintStat"); },
            { "Critical|Fehler|busy" }, "swInventur" },
        { "stock export into a missing folder", Qt::Key_9, "swInventur",
            [press](Shell &s) {
                Dialogs::setNextAnswer(QStringList { s.dir.path("fehlt/bestand.csv") });
                return press(s, "swInventur", "pushButtonExport");
            },
            { "SaveFile|Export Datei wählen|idle", "Warning|Fehler|busy" }, "swInventur" },
        { "contract export into a missing folder", Qt::Key_2, "swService",
            [press](Shell &s) {
                type(s.field<QSpinBox>("swService", "spinBox_vertr"),
                    QString::number(ShopFixture::vertragLaufend));
                Dialogs::setNextAnswer(QStringList { s.dir.path("fehlt/vertrag.csv") });
                return press(s, "swService", "pushButtonExport");
            },
            { "SaveFile|Export Datei wählen|idle", "Warning|Fehler|busy" }, "swService" },
        { "upload without a server", Qt::Key_Escape, "swMenu",
            [](Shell &s) {
                click(s.find<QPushButton>("pushButtonUpload"));
                return true;
            },
            { "Critical|Fehler|busy" }, "swMenu" },
        { "journal import", Qt::Key_3, "swSell",
            [](Shell &s) {
                const QString path = s.dir.path("journal.csv");
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write("\"Datum\";\r\n") < 0)
                    return false;
                file.close();
                Dialogs::setNextAnswer(path);
                click(s.field<QToolButton>("swSell", "toolButtonImport"));
                return true;
            },
            { "OpenFile|Import Datei wählen|idle", "Information|Erfolgreich|busy" }, "swSell" },
        { "expired list print without a printer", Qt::Key_8, "swAbgelaufene",
            [press](Shell &s) { return press(s, "swAbgelaufene", "pushButtonPrint"); },
            { "Critical|Fehler|busy" }, "swAbgelaufene" },
        { "ending expired contracts without a printer", Qt::Key_8, "swAbgelaufene",
            [press](Shell &s) {
                return clickCheckBox(s.field<QTableWidget>("swAbgelaufene", "tableWidget"), 0, 6)
                    && press(s, "swAbgelaufene", "pushButton_beenden");
            },
            { "Critical|Fehler|busy" }, "swAbgelaufene" },
        { "backup", Qt::Key_6, "swBackup",
            [press](Shell &s) {
                Dialogs::setNextAnswer(s.dir.path("sicherung.sqlite"));
                return press(s, "swBackup", "pushButtonSichern");
            },
            { "SaveFile|Daten sichern|idle", "Information|Erfolg|busy" }, "swMenu" },
        { "restore of a file that is none", Qt::Key_6, "swBackup",
            [press](Shell &s) {
                Dialogs::setNextAnswer(s.dir.path("sicherung.sqlite"));
                Dialogs::setNextAnswer(QString()); // the empty master password
                Dialogs::setNextAnswer(s.dir.path("kategorien.txt"));
                return press(s, "swBackup", "pushButtonWiederherstellen");
            },
            { "SaveFile|Daten sichern|idle", "Text|MasterPasswort|idle",
                "OpenFile|Daten wiederherstellen|idle", "Critical|Fehler|busy" },
            "swBackup" },
    };
}

// One row a long action, named by it: its place in longActions().
void addLongActionRows()
{
    QTest::addColumn<int>("action");
    const QList<LongAction> actions = longActions();
    for (int i = 0; i < actions.size(); ++i)
        QTest::newRow(actions.at(i).name) << i;
}

// The shop with an expired contract, the program started and the action's page entered.
bool enterFor(Shell &s, const LongAction &action)
{
    expiredContract();
    if (!s.start())
        return false;
    Dialogs::setNextAnswer(QString()); // the empty password of the gated pages
    if (action.key != Qt::Key_Escape && !s.enter(action.key, action.page))
        return false;
    Dialogs::clearAnswers();
    Dialogs::takeRecords();
    return true;
}

} // namespace

class TestWaitCursor : public QObject
{
    Q_OBJECT

    FakeCommands fakes;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ProgressPanel::setDelay(0);
    }
    void init() { fakes.clear(); }

    void guardsNestAndRestore()
    {
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        {
            const WaitCursor outer;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                const WaitCursor inner;
                QVERIFY(WaitCursor::active());
            }
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QVERIFY(WaitCursor::active());
        }
        QVERIFY(!WaitCursor::active());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Each long action shows the wait cursor from the moment the user has chosen what to do
    // until it ends: a box on its way comes while it is up, the file dialogs before it, and
    // nothing is left over afterwards. Failures are provoked so that each action shows a box.
    void longActionsShowTheWaitCursor_data() { addLongActionRows(); }
    void longActionsShowTheWaitCursor()
    {
        QFETCH(int, action);
        const LongAction c = longActions().at(action);
        Shell s;
        ShopFixture shop;
        QVERIFY(enterFor(s, c));
        QVERIFY(c.act(s));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(shownWithCursor(), c.shown);
    }

    // Keys typed while a long action works (here whenever it shows a box, which in test mode
    // takes none) are gone when it ends: Esc and "a" would leave its page for the write-off
    // page.
    void keysTypedDuringLongWorkAreDropped_data() { addLongActionRows(); }
    void keysTypedDuringLongWorkAreDropped()
    {
        QFETCH(int, action);
        const LongAction c = longActions().at(action);
        Shell s;
        ShopFixture shop;
        QVERIFY(enterFor(s, c));
        Dialogs::setRecordHook([](const Dialogs::Record &) {
            queuedInput::press(Qt::Key_Escape);
            queuedInput::type(QStringLiteral("a"));
        });
        const bool acted = c.act(s);
        Dialogs::setRecordHook({});
        QVERIFY(acted);
        settle();
        QCOMPARE(queuedInput::waiting(), 0);
        QCOMPARE(s.page(), QString::fromLatin1(c.after));
        Dialogs::takeRecords();
    }

    // The stock list printed from the statistics page, with keys typed while its pages go
    // out: afterwards they do nothing, where on the idle page the same keys act. "1" does
    // nothing on a page, Esc goes to the menu, "a" to the write-off page, and "e" there shuts
    // the computer down when today's backup is made. A click on the page's caption is dropped
    // alike.
    void keysTypedDuringAPrintAreDropped_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::addColumn<QString>("keys"); // "^" is Esc, "@" a click on "mit ESC zum Hauptmenü"
        QTest::addColumn<QString>("page"); // afterwards; empty: the window has closed
        QTest::newRow("1 Esc a while printing") << true << "1^a"
                                                << "swInventur";
        QTest::newRow("1 Esc a on the idle page") << false << "1^a"
                                                  << "swAustragen";
        QTest::newRow("Esc e while printing") << true << "^e"
                                              << "swInventur";
        QTest::newRow("Esc e on the idle page") << false << "^e" << QString();
        QTest::newRow("caption while printing") << true << "@"
                                                << "swInventur";
        QTest::newRow("caption on the idle page") << false << "@"
                                                  << "swMenu";
    }

    void keysTypedDuringAPrintAreDropped()
    {
        QFETCH(bool, printing);
        QFETCH(QString, keys);
        QFETCH(QString, page);

        Shell s;
        ShopFixture shop;
        TestWorkdir::setPrinters();
        TestWorkdir::setSetting("BackupDate", today());
        QVERIFY(s.start());
        Dialogs::setNextAnswer(QString()); // the shop's empty password
        QVERIFY(s.enter(Qt::Key_9, "swInventur"));
        Dialogs::clearAnswers();

        QWidget *caption = s.field("swInventur", "label_16");
        const auto typeKeys = [keys, caption] {
            for (const QChar key : keys) {
                if (key == u'^')
                    queuedInput::press(Qt::Key_Escape);
                else if (key == u'@')
                    queuedInput::click(caption);
                else
                    queuedInput::type(QString(key));
            }
        };
        if (printing) {
            auto *panel = s.page("swInventur")->findChild<ProgressPanel *>();
            QVERIFY(panel);
            bool typed = false;
            connect(panel, &ProgressPanel::stepped, panel, [&] {
                if (!typed)
                    typeKeys();
                typed = true;
            });
            click(s.field<QPushButton>("swInventur", "pushButtonPrintInv"));
            QVERIFY(typed);
            QCOMPARE(s.dir.printedFiles().size(), 1);
        } else {
            typeKeys();
        }
        settle();
        QCOMPARE(queuedInput::waiting(), 0);

        if (page.isEmpty()) {
            QVERIFY(!s.window->isVisible());
            QTRY_COMPARE(fakes.calls(), QStringList("shutdown now"));
        } else {
            QVERIFY(s.window->isVisible());
            QCOMPARE(s.page(), page);
            QVERIFY(fakes.calls().isEmpty()); // only a closed window is shut down after
        }
        Dialogs::takeRecords();
    }

    // A box that comes up as long work ends, while the work's input is being dropped (the
    // upload's answer may), takes the clerk's keys: Return takes its default, Yes. The Esc
    // typed during the work was meant for the window below and says nothing to the box.
    void aBoxAsTheWorkEndsTakesItsOwnKeys()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The clerk's Return once the box is up. A box still up once the Return has been taken
        // in did not get it: it is closed, which says No, so that the test fails instead of
        // hanging.
        QTimer clerk;
        bool typed = false;
        connect(&clerk, &QTimer::timeout, &window, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            if (!typed)
                queuedInput::press(Qt::Key_Return);
            else if (queuedInput::waiting() == 0)
                box->close();
            typed = true;
        });
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        const auto ask = [&] {
            clerk.start(10);
            answer = Dialogs::question(&window, QStringLiteral("Frage"), QStringLiteral("Weiter?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        };
        struct RealBoxes
        {
            RealBoxes() { Dialogs::setTestMode(false); }
            ~RealBoxes() { Dialogs::setTestMode(true); }
        } realBoxes;
        {
            const WaitCursor work;
            queuedInput::press(Qt::Key_Escape);
            QMetaObject::invokeMethod(&window, ask, Qt::QueuedConnection);
        }
        settle();
        QVERIFY(typed);
        QCOMPARE(answer, QMessageBox::Yes);
        QCOMPARE(queuedInput::waiting(), 0);
    }

    // No long work: a page entry (which waits under the wait cursor for another program's
    // lock) and the counter's booking drop nothing. What the clerk or the scanner types right
    // after the page's key, or right after a scanned code's Return, arrives whole.
    void keysTypedAheadArriveWhole_data()
    {
        const QString jacke
            = ArtikelBarcode::encode(ShopFixture::jacke.vertrag, ShopFixture::jacke.nr);
        const QString lampe
            = ArtikelBarcode::encode(ShopFixture::lampe.vertrag, ShopFixture::lampe.nr);
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sales"); // booked
        QTest::newRow("a name after 1") << "1Meier"
                                        << "swArrive"
                                        << "lineEditSearch"
                                        << "Meier" << 0;
        QTest::newRow("a code after 3") << "3" + jacke << "swSell"
                                        << "lineEditBarcode" << jacke << 0;
        QTest::newRow("a code after a sale") << "3" + jacke + "\n" + lampe << "swSell"
                                             << "lineEditBarcode" << lampe << 1;
    }

    void keysTypedAheadArriveWhole()
    {
        QFETCH(QString, typed);
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, sales);

        Shell s;
        ShopFixture shop;
        TestWorkdir::setPrinters(); // the sale page shows the code field
        QVERIFY(s.start());
        const int before = TestWorkdir::rowCount("Verkauf");
        queuedInput::type(typed);
        QTRY_COMPARE(TestWorkdir::rowCount("Verkauf") - before, sales);
        settle();
        QCOMPARE(queuedInput::waiting(), 0);
        QCOMPARE(s.page(), page);
        QCOMPARE(s.field<QLineEdit>(qPrintable(page), qPrintable(field))->text(), text);
        Dialogs::takeRecords();
    }
};

QTEST_MAIN(TestWaitCursor)
#include "tst_waitcursor.moc"
