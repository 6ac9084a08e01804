// The documents that say money was paid out or a contract ended or was deleted are printed
// inside their write, once no other program can refuse its commit: the paper comes exactly
// with the stored write. Under another program's reader nothing is printed and nothing stored,
// with one box; a commit that fails after the paper (a full disk) says that the paper is void.

#include "app/database.h"
#include "support/pagehelpers.h"
#include "support/printhelpers.h"
#include "support/shopfixture.h"
#include "support/sqlitetool.h"
#include "support/windowdriver.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

using namespace pages;

namespace {

// Beside the shop fixture, whose 102 (Muster, 1) is made expired: 104 of Muster, expired too,
// with a piece sold and not paid out. Both have an open amount; 103 (Beispiel) can be deleted.
void addExpiredContracts(const ShopFixture &shop)
{
    TestWorkdir::exec(QString("UPDATE Vertrag SET DateTime = '%1' WHERE ID = 102")
                          .arg(shop.stamp(100, QTime(10, 0))));
    TestWorkdir::exec(QString("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                              "VALUES (104, 1, '%1', 5, 90)")
                          .arg(shop.stamp(120, QTime(10, 0))));
    TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                      "VerkaufsPreis, EinkaufsMenge) VALUES (20, 104, 'Wanderschuhe', 5, 12, 2)");
    TestWorkdir::exec(QString("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                              "VerkaufsMenge, Artikel) VALUES ('%1', 5, 12, 1, 20)")
                          .arg(shop.stamp(5, QTime(10, 0))));
}

// Every write to the tables these actions change needs room on disk beyond the file's end:
// under a size limit at the file's size the commit meets a full disk, after the paper. The
// file is large enough that a document or a journal fits below the limit.
void makeWritesGrowTheFile()
{
    TestWorkdir::exec("CREATE TABLE Platz (Inhalt BLOB)");
    TestWorkdir::exec("INSERT INTO Platz VALUES (zeroblob(4000000))");
    for (const char *event : { "UPDATE ON Verkauf", "UPDATE ON Vertrag", "DELETE ON Vertrag" })
        TestWorkdir::exec(QString("CREATE TRIGGER \"%1\" AFTER %1 BEGIN INSERT INTO Platz "
                                  "VALUES (zeroblob(262144)); END")
                              .arg(event));
}

// The contract numbers a query gives, in order.
QList<int> numbers(const QString &statement)
{
    QList<int> found;
    QSqlQuery query(statement);
    while (query.next())
        found << query.value(0).toInt();
    return found;
}

// The contract number of each printed document since the first `from`, in job order.
QList<int> printedContracts(const TestWorkdir &dir, int from = 0)
{
    QList<int> found;
    const QStringList texts = printedTexts(dir);
    for (int i = from; i < texts.size(); ++i)
        found << QRegularExpression("Nr: (\\d+)").match(texts.at(i)).captured(1).toInt();
    return found;
}

// An action on a page, as the staff do it, and the contracts whose write it stores.
struct Action
{
    Qt::Key key;
    const char *page;
    bool gated;
    std::function<void(Shell &)> run;
    QString stored; // a query for the contracts the action has written
    QList<int> contracts; // what it writes, in the order it prints
};

void tick(Shell &s, const char *page, int vertrag, int column)
{
    QTableWidget *list = s.field<QTableWidget>(page, "tableWidget");
    const auto found = list->findItems(QString::number(vertrag), Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QVERIFY(clickCheckBox(list, found.first()->row(), column));
}

const QMap<QString, Action> &actions()
{
    static const QMap<QString, Action> all = {
        { "payout",
            { Qt::Key_4, "swSellout", false,
                [](Shell &s) {
                    QTest::keyClicks(s.field("swSellout", "lineEditKNR"), "1");
                    for (int vertrag : { 102, 104 })
                        tick(s, "swSellout", vertrag, 5); // Auszahlen
                    click(s.field<QPushButton>("swSellout", "pushButtonPrint"));
                },
                "SELECT ID FROM Vertrag WHERE ID IN (102, 104) AND NOT EXISTS (SELECT 1 FROM "
                "Verkauf AS V JOIN Artikel AS A ON A.ID = V.Artikel WHERE A.Vertrag = "
                "Vertrag.ID AND V.Auszahldatum IS NULL) ORDER BY ID",
                { 102, 104 } } },
        { "end of expired contracts",
            { Qt::Key_8, "swAbgelaufene", true,
                [](Shell &s) {
                    for (int vertrag : { 102, 104 })
                        tick(s, "swAbgelaufene", vertrag, 6); // Beenden
                    click(s.field<QPushButton>("swAbgelaufene", "pushButton_beenden"));
                },
                "SELECT ID FROM Vertrag WHERE ID IN (102, 104) AND length(Vertragsende) > 2 "
                "ORDER BY ID",
                { 102, 104 } } },
        { "deletion of a contract",
            { Qt::Key_2, "swService", false,
                [](Shell &s) {
                    auto *vertrag = s.field<QSpinBox>("swService", "spinBox_vertr");
                    vertrag->setFocus();
                    type(vertrag, "103");
                    Dialogs::setNextAnswer(QString()); // the password, empty as it starts
                    Dialogs::setNextAnswer(int(QMessageBox::Yes));
                    click(s.field<QPushButton>("swService", "pushButtonDelete"));
                },
                "SELECT 103 WHERE NOT EXISTS (SELECT 1 FROM Vertrag WHERE ID = 103)", { 103 } } },
    };
    return all;
}

// The message boxes shown since the last look; the password and the question before a
// deletion are the action's own.
QList<Dialogs::Record> takeBoxes()
{
    QList<Dialogs::Record> boxes;
    for (const Dialogs::Record &r : Dialogs::takeRecords()) {
        if (r.kind != Dialogs::Kind::Text && r.kind != Dialogs::Kind::Question)
            boxes << r;
    }
    return boxes;
}

bool enterPage(Shell &s, const Action &action)
{
    if (action.gated)
        Dialogs::setNextAnswer(QString()); // the password, empty as it starts
    return s.enter(action.key, action.page);
}

} // namespace

class TestReceipts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void documentComesExactlyWithItsWrite_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("voidNote"); // the box's first words after a full disk
        const QString receipt102
            = "Der gedruckte Beleg zu Vertrag 102 ist ungültig: Es wurde nichts gespeichert und "
              "nichts ausgezahlt%1 Bitte vernichten Sie den Beleg.";
        const QMap<QString, QString> notes = {
            { "payout", receipt102.arg(".") },
            { "end of expired contracts", receipt102.arg(", der Vertrag läuft weiter.") },
            { "deletion of a contract",
                "Die gedruckte Kopie von Vertrag 103 ist ungültig: Der Vertrag wurde nicht "
                "gelöscht. Bitte vernichten Sie die Kopie." },
        };
        for (const QString &action : actions().keys()) {
            QTest::addRow("%s, another program reads", qPrintable(action))
                << action << "reader" << QString();
            QTest::addRow("%s, disk full at the commit", qPrintable(action))
                << action << "full disk" << notes.value(action);
        }
    }
    void documentComesExactlyWithItsWrite()
    {
        QFETCH(QString, action);
        QFETCH(QString, obstacle);
        QFETCH(QString, voidNote);
        const Action &a = actions().value(action);
        Shell s;
        ShopFixture shop;
        addExpiredContracts(shop);
        TestWorkdir::setPrinters();
        if (obstacle == "full disk")
            makeWritesGrowTheFile();
        QVERIFY(s.start());
        QVERIFY(enterPage(s, a));
        Dialogs::takeRecords();

        if (obstacle == "reader") {
            SqliteTool other(s.dir.path("db.sqlite"));
            QVERIFY(other.run("BEGIN; SELECT ID FROM Vertrag WHERE ID < 0;"));
            a.run(s);
            // One box for all the contracts: the lock was refused before any paper.
            const QList<Dialogs::Record> boxes = takeBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().title, QString("SQL-Fehler"));
            QVERIFY2(boxes.first().text.startsWith(kLockedText + "\n\ndatabase is locked"),
                qPrintable(boxes.first().text));
            QCOMPARE(printedContracts(s.dir), QList<int>());
        } else {
            {
                const FileSizeLimit full(QFileInfo(s.dir.path("db.sqlite")).size());
                a.run(s);
            }
            // The first contract's paper is out and void; the next is not tried.
            const QList<Dialogs::Record> boxes = takeBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().title, QString("SQL-Fehler"));
            QVERIFY2(
                boxes.first().text.startsWith(voidNote + "\n\n"), qPrintable(boxes.first().text));
            QCOMPARE(printedContracts(s.dir), a.contracts.mid(0, 1));
            QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check").toString(), QString("ok"));
        }
        QCOMPARE(numbers(a.stored), QList<int>());

        // The obstacle gone, the same action stores and prints each contract.
        const int before = s.dir.printedFiles().size();
        QVERIFY(enterPage(s, a));
        a.run(s);
        QCOMPARE(takeBoxes().size(), 0);
        QCOMPARE(numbers(a.stored), a.contracts);
        QCOMPARE(printedContracts(s.dir, before), a.contracts);
    }
};

QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
