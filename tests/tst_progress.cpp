#include "support/pagehelpers.h"
#include "support/printhelpers.h"
#include "support/testsupport.h"
#include "support/windowdriver.h"

#include "app/dialogs.h"
#include "app/progresspanel.h"

#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace pages;

namespace {

bool waitCursorUp()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// What the clerk would see of one window, in order: a box ("box <title>"), the window told
// that it is uncovered, which puts its picture back on the screen at once ("uncovered"), each
// step of a print's panel ("page <done>/<all>", with "wait" when the wait cursor was up and
// "shown" when the panel was) and each time its text was painted ("painted <text>").
class Watch : public QObject
{
public:
    explicit Watch(QWidget *window)
        : m_window(window->windowHandle())
    {
        qApp->installEventFilter(this);
        Dialogs::setRecordHook(
            [this](const Dialogs::Record &r) { log << QStringLiteral("box ") + r.title; });
    }
    ~Watch() override
    {
        Dialogs::setRecordHook({});
        qApp->removeEventFilter(this);
    }

    void follow(ProgressPanel *panel)
    {
        m_text = panel->findChild<QLabel *>();
        connect(panel, &ProgressPanel::stepped, this, [this, panel](int done, int all) {
            log << QStringLiteral("page %1/%2%3%4")
                       .arg(done)
                       .arg(all)
                       .arg(waitCursorUp() ? QStringLiteral(" wait") : QString())
                       .arg(panel->isVisible() ? QStringLiteral(" shown") : QString());
        });
    }

    QStringList log;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && object == m_window)
            log << QStringLiteral("uncovered");
        if (event->type() == QEvent::Paint && object == m_text)
            log << QStringLiteral("painted ") + m_text->text();
        return false;
    }

private:
    QPointer<QWindow> m_window;
    QPointer<QLabel> m_text;
};

QString stamp(int daysAgo)
{
    return QDateTime::currentDateTime().addDays(-daysAgo).toString("yyyy-MM-dd hh:mm:ss.zzz");
}

// n rows: i from 1 to n, for INSERT ... SELECT.
QString numbers(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < %1) ")
        .arg(n);
}

// A running contract with that many articles in stock: 600 take the stock list to some
// fifteen pages.
void stock(int articles)
{
    TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname) VALUES (1, 'Muster', 'Max')");
    TestWorkdir::exec(QStringLiteral("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, "
                                     "Laufzeit) VALUES (1, 1, '%1', 5, 90)")
                          .arg(stamp(5)));
    TestWorkdir::exec(numbers(articles)
        + "INSERT INTO Artikel (Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
          "EinkaufsMenge) SELECT 1, 'Knopf ' || i, 0.5, 1.5, 2 FROM n");
}

// 400 commission contracts past their term that still run.
void manyExpired()
{
    TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname, Telefon) VALUES "
                      "(1, 'Muster', 'Max', '0301234')");
    TestWorkdir::exec(numbers(400)
        + QStringLiteral("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                         "SELECT i, 1, '%1', 5, 90 FROM n")
              .arg(stamp(100)));
}

} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The panel's half second before it shows would make what a test sees depend on the
        // machine's speed.
        ProgressPanel::setDelay(0);
    }

    // A list printed from its page: once the box before it has closed, the window's picture
    // is put back before the first page; then the page's panel counts the pages, shown with
    // the wait cursor and painted as they go, rising by one to all of them, which is what the
    // PDF holds; after the print, panel and wait cursor are gone. A long list is laid out a
    // few pages at a time, its count of all reckoned as it goes; a short one in one piece.
    void printShowsItsPages_data()
    {
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box"); // before the print; empty: none
        QTest::addColumn<std::function<void()>>("fill");
        QTest::addColumn<int>("atLeast"); // pages
        QTest::newRow("stock list") << int(Qt::Key_9) << "swInventur"
                                    << "pushButtonPrintInv"
                                    << "Warnung" << std::function<void()>([] { stock(600); }) << 6;
        QTest::newRow("short stock list")
            << int(Qt::Key_9) << "swInventur"
            << "pushButtonPrintInv"
            << "Warnung" << std::function<void()>([] { stock(3); }) << 1;
        QTest::newRow("expired list")
            << int(Qt::Key_8) << "swAbgelaufene"
            << "pushButtonPrint" << QString() << std::function<void()>(manyExpired) << 6;
    }

    void printShowsItsPages()
    {
        QFETCH(int, menuKey);
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(std::function<void()>, fill);
        QFETCH(int, atLeast);

        Shell s;
        TestWorkdir::setPrinters();
        fill();
        QVERIFY(s.start());
        Dialogs::setNextAnswer(QString()); // the shop's empty password
        QVERIFY(s.enter(Qt::Key(menuKey), qPrintable(page)));
        Dialogs::clearAnswers();
        Dialogs::takeRecords();
        auto *panel = s.page(qPrintable(page))->findChild<ProgressPanel *>();
        QVERIFY(panel);
        QVERIFY(panel->isHidden());

        Watch watch(s.window.get());
        watch.follow(panel);
        click(s.field<QPushButton>(qPrintable(page), qPrintable(button)));

        const QStringList printed = s.dir.printedFiles();
        QCOMPARE(printed.size(), 1);
        const int pages = pdfPageCount(QDir(s.dir.printDir()).filePath(printed.first()));
        QVERIFY2(pages >= atLeast, qPrintable(QString::number(pages)));

        QStringList log = watch.log;
        if (!box.isEmpty()) {
            // The box, its window's picture put back, and only then the pages.
            QCOMPARE(log.value(0), "box " + box);
            QCOMPARE(log.value(1), QStringLiteral("uncovered"));
            log = log.mid(2);
        }
        // Painted as it goes, from the first step to the last, though no event loop turns.
        const QStringList painted = log.filter(QRegularExpression("^painted "));
        QVERIFY2(painted.size() >= 2, qPrintable(painted.join(", ")));
        QVERIFY2(painted.first().startsWith("painted Seite 0 von "), qPrintable(painted.first()));
        QCOMPARE(painted.last(), QStringLiteral("painted Seite %1 von %1").arg(pages));
        log = log.filter(QRegularExpression("^page "));
        QCOMPARE(log.size(), pages + 1);
        for (int done = 0; done <= pages; ++done) {
            static const QRegularExpression step(QStringLiteral("^page (\\d+)/(\\d+) wait shown$"));
            const auto match = step.match(log.at(done));
            QVERIFY2(match.hasMatch(), qPrintable(log.at(done)));
            QCOMPARE(match.captured(1).toInt(), done);
            QVERIFY2(match.captured(2).toInt() >= done, qPrintable(log.at(done)));
        }
        QCOMPARE(log.last(), QStringLiteral("page %1/%1 wait shown").arg(pages));
        QCOMPARE(panel->findChild<QProgressBar *>()->value(), pages);

        QVERIFY(panel->isHidden());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Every box and dialog of the seam, once answered, has the window's picture put back at
    // once: the work after it turns no event loop that would.
    void everyBoxUncoversItsWindowAtOnce_data()
    {
        QTest::addColumn<std::function<void(QWidget *)>>("ask");
        QTest::newRow("information") << std::function<void(QWidget *)>(
            [](QWidget *w) { Dialogs::information(w, "Information", "Fertig."); });
        QTest::newRow("question") << std::function<void(QWidget *)>(
            [](QWidget *w) { Dialogs::question(w, "Frage", "Weiter?"); });
        QTest::newRow("text") << std::function<void(QWidget *)>(
            [](QWidget *w) { Dialogs::getText(w, "Passwort", "Passwort:"); });
        QTest::newRow("save file") << std::function<void(QWidget *)>(
            [](QWidget *w) { Dialogs::getSaveFileName(w, "Export Datei wählen"); });
        QTest::newRow("own dialog") << std::function<void(QWidget *)>([](QWidget *w) {
            QDialog dialog(w);
            dialog.setWindowTitle("Details");
            Dialogs::exec(dialog);
        });
        QTest::newRow("without a parent") << std::function<void(QWidget *)>(
            [](QWidget *) { Dialogs::warning(nullptr, "Warnung", "Bitte A4 Papier einlegen."); });
    }

    void everyBoxUncoversItsWindowAtOnce()
    {
        QFETCH(std::function<void(QWidget *)>, ask);
        TestWorkdir wd;
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        Watch watch(&window);
        ask(&window);
        QCOMPARE(watch.log.size(), 2);
        QVERIFY(watch.log.at(0).startsWith("box "));
        QCOMPARE(watch.log.at(1), QStringLiteral("uncovered"));
        Dialogs::takeRecords();
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
