/*
 * Tests for the journal import: each test writes a journal file in the register's encoding,
 * answers the file dialog with its path, and presses the import button on the till page. It then
 * checks three things: the dialog log, the rows in Verkauf, and the stock derived from Artikel,
 * Verkauf and Zurueckgegeben. The shared rule is all or nothing. Either every line of a file is
 * booked and one success box counts them, or a single error box names the line and nothing is
 * booked. The fixture's own sales stay untouched in both cases.
 */
#include "app/paths.h"
#include "app/textcodec.h"
#include "printing/artikelbarcode.h"
#include "support/tilldriver.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace pages;
using Shop = ShopFixture;

namespace {

// Counts every sale row, the fixture's included, so the tests compare it before and after an
// import rather than against a fixed number.
int salesCount()
{
    return TestWorkdir::scalar("SELECT COUNT(*) FROM Verkauf").toInt();
}

// Stock is the purchased quantity minus everything sold and everything returned for the article.
// COALESCE turns a missing sum into 0, so an article with no sales and no returns keeps its full
// EinkaufsMenge.
int stock(int artikel)
{
    return TestWorkdir::scalar(
        QString("SELECT A.EinkaufsMenge - COALESCE((SELECT SUM(VerkaufsMenge) "
                "FROM Verkauf WHERE Artikel = A.ID), 0) - COALESCE((SELECT "
                "SUM(Anzahl) FROM Zurueckgegeben WHERE Artikel = A.ID), 0) "
                "FROM Artikel AS A WHERE ID = %1")
            .arg(artikel))
        .toInt();
}

// The box for a line that cannot be read: the lines before it are not booked either.
QString refusedAt(int line)
{
    return QString("Critical|Fehler|Fehler beim lesen der Datei in Zeile: %1.\n"
                   "Vorgang wird abgebrochen. Aus der Datei wurde nichts gebucht.")
        .arg(line);
}

// The box for a line the till would not book as it stands, with the reason.
QString refusedFor(const QString &reason)
{
    return "Critical|Fehler|" + reason
        + "\nVorgang wird abgebrochen, aus der Datei wurde nichts gebucht.";
}

} // namespace

// Each test builds its own Till, so database rows and dialog records from one test do not carry
// into the next.
class TestImport : public QObject
{
    Q_OBJECT

    // Writes the journal as the register does (Windows-1252) and imports it with the button.
    static void import(Till &t, const QByteArray &bytes)
    {
        // The file is truncated before writing, so the repeated imports in damagedLines always
        // read only the latest bytes.
        const QString path = t.dir.path("journal.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // The scripted answer must be set before the click, because the open-file dialog is shown
        // inside the click's handler.
        Dialogs::setNextAnswer(path);
        click(child<QToolButton>(t.page, "toolButtonImport"));
    }
    // The terminator is also appended after the last line, so every line in the file, the final
    // one included, ends the way the register ends it.
    static QByteArray lines(const QStringList &text, const char *end = "\r\n")
    {
        return toCp1252(text.join(QLatin1String(end)) + QLatin1String(end));
    }

private slots:
    // German locale for the whole run: prices in the data are typed and read with a decimal comma.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void journalBooksEveryLine()
    {
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        // A header, an empty line, a CR LF line and an LF line; the same article named with
        // and without "Vertr:", the price with a comma and with a point; -1 is one piece.
        const QByteArray journal = toCp1252(kJournalHeader + "\r\n\r\n"
            + journalLine("01.02.15", "10:30", "1", "Vertr:102/1", "12,50") + "\r\n"
            + journalLine("01.02.15", "10:30", "-1", "102/1", "\"12.50\"") + "\n");
        // The two clock readings bracket the import, so the seconds and milliseconds stamped into
        // each sale can be checked against the time the import ran.
        const QTime before = QTime::currentTime();
        import(t, journal);
        const QTime after = QTime::currentTime();
        QCOMPARE(dialogLog(),
            (QStringList { "OpenFile|Import Datei wählen|",
                "Information|Erfolgreich|Es wurden 2 Verkäufe eingetragen." }));

        // Only rows dated 2015 are selected, which leaves out the fixture's own sales.
        QSqlQuery rows("SELECT DateTime, EinkaufsPreis, VerkaufsPreis, VerkaufsMenge, Artikel, "
                       "Auszahldatum FROM Verkauf WHERE DateTime LIKE '2015-%' ORDER BY DateTime");
        QStringList keys;
        while (rows.next()) {
            keys << rows.value(0).toString();
            QCOMPARE(rows.value(1).toDouble(), 4.5);
            QCOMPARE(rows.value(2).toDouble(), 12.5);
            QCOMPARE(rows.value(3).toInt(), 1);
            QCOMPARE(rows.value(4).toInt(), Shop::jacke.id);
            // An imported sale has no payout date yet.
            QVERIFY(rows.isNull(5));
        }
        QCOMPARE(keys.size(), 2);
        // The journal's minute, the seconds and milliseconds of the import.
        const auto inMinute = [](const QTime &time) { return time.second() * 1000 + time.msec(); };
        for (const QString &key : keys) {
            QVERIFY2(key.startsWith("2015-02-01 10:30:"), qPrintable(key));
            // Keys look like "2015-02-01 10:30:SS.mmm": the seconds start at index 17 and the
            // milliseconds at index 20. For example, "…10:30:07.250" gives 7 * 1000 + 250 = 7250.
            const int at = key.mid(17, 2).toInt() * 1000 + key.mid(20, 3).toInt();
            // If the import ran across a minute boundary, the milliseconds-in-minute value wraps
            // around and the range check cannot hold, so it is skipped. The +1 allows the stamped
            // millisecond to reach one past the second clock reading.
            if (inMinute(after) >= inMinute(before)) // not across a minute
                QVERIFY2(at >= inMinute(before) && at <= inMinute(after) + 1, qPrintable(key));
        }
        // The two imported lines, quantity 1 and -1, each count as one piece sold, and they leave
        // the jacket at 0 stock.
        QCOMPARE(stock(Shop::jacke.id), 0);
        // The barcode counter advances once per booked line.
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 2"));

        // The counter goes on from there.
        QVERIFY(t.scan(ArtikelBarcode::encode(102, 3)));
        QCOMPARE(t.label("labelBarcodeStatus"), QString("Barcode Ok 3"));
    }

    // A file is booked whole or not at all. A line that cannot be read as the register writes
    // it blames the file; a line the till would not book names its line and the reason.
    void refusedFiles_data()
    {
        QTest::addColumn<QStringList>("data"); // after the header and one good line
        QTest::addColumn<QString>("box");
        const auto line = [](const QString &menge, const QString &ref, const QString &preis = "",
                              const QString &datum = "03.04.24") {
            return journalLine(datum, "09:15", menge, ref, preis);
        };
        // Dropping the last element after splitting on ';' gives a line one field short. The row
        // below adds a trailing ';' to get one field too many.
        QStringList fields26 = line("1", "102/1").split(';');
        fields26.removeLast();
        QTest::newRow("26 fields") << QStringList { fields26.join(';') } << refusedAt(3);
        QTest::newRow("28 fields") << QStringList { line("1", "102/1") + ";" } << refusedAt(3);
        // Quantity 0, an impossible date and a price with a thousands point are all treated as
        // unreadable. They get the generic line box, not a reason.
        QTest::newRow("quantity 0") << QStringList { line("0", "Vertr:102/1") } << refusedAt(3);
        QTest::newRow("31.02.24") << QStringList { line("1", "Vertr:102/1", "", "31.02.24") }
                                  << refusedAt(3);
        QTest::newRow("1.234,50") << QStringList { line("1", "Vertr:102/1", "1.234,50") }
                                  << refusedAt(3);
        // Refusals with a reason name the line in the text itself ("Zeile 3") and use the other
        // box wording.
        QTest::newRow("missing contract") << QStringList { line("1", "Vertr:50/1") }
                                          << refusedFor("Zeile 3: Den Vertrag 50 gibt es nicht.");
        QTest::newRow("article 0") << QStringList { line("1", "Vertr:102/0") }
                                   << refusedFor("Zeile 3: Der Vertrag 102 hat keinen Artikel 0.");
        QTest::newRow("article past the count")
            << QStringList { line("1", "Vertr:102/4") }
            << refusedFor("Zeile 3: Der Vertrag 102 hat keinen Artikel 4.");
        QTest::newRow("quantity above the stock")
            << QStringList { line("3", "Vertr:102/1") }
            << refusedFor("Zeile 3: Kein Bestand! Vertrag 102, Artikel 1 hat noch 2 Stück, die "
                          "Zeile verkauft 3.");
        QTest::newRow("two lines above the stock")
            << QStringList { line("1", "Vertr:102/1"), "", line("2", "Vertr:102/1") }
            << refusedFor("Zeile 5: Kein Bestand! Vertrag 102, Artikel 1 hat noch 1 Stück, die "
                          "Zeile verkauft 2.");
    }
    void refusedFiles()
    {
        QFETCH(QStringList, data);
        QFETCH(QString, box);
        Till t;
        QVERIFY(t.enter());
        const int before = salesCount();
        const QStringList file = QStringList {
            kJournalHeader, journalLine("03.04.24", "09:00", "1", "Vertr:102/3", "")
        } + data;
        const BoxesInTransaction inTransaction;
        import(t, lines(file));
        QCOMPARE(dialogLog(), (QStringList { "OpenFile|Import Datei wählen|", box }));
        QCOMPARE(inTransaction.texts(), QStringList());
        QCOMPARE(salesCount(), before);
        QCOMPARE(stock(Shop::lampe.id), Shop::lampe.bestand());
    }

    // A reference is the two numbers in digits, "Vertr:" before them or not; anything else
    // refuses the file. Contract numbers run past 32 bits.
    void references_data()
    {
        QTest::addColumn<QString>("referenz");
        // 0 marks a reference the import must refuse. Any other value is the article id the sale
        // must carry.
        QTest::addColumn<int>("artikel"); // the id booked; 0: the file is refused
        const int lampe = Shop::lampe.id;
        QTest::newRow("Vertr:102/3") << "Vertr:102/3" << lampe;
        QTest::newRow("102/3") << "102/3" << lampe;
        QTest::newRow("leading zeros") << "Vertr:0102/03" << lampe;
        // Article 50 is the coat inserted in the test under a contract number above 32 bits.
        // Booking it, and not the lamp of contract 102, shows that the number was not cut.
        QTest::newRow("past 32 bits") << "Vertr:4294967398/1" << 50;
        QTest::newRow("past 32 bits, no prefix") << "4294967398/1" << 50;
        // Signs, blanks, a doubled or lower-case prefix, a third part, a missing part, trailing
        // letters and numbers that overflow are each expected to refuse the whole file.
        for (const char *bad : { "102/3/1", "102/+3", "+102/3", "102/-3", "102/ 3", "102/3 ",
                 "Vertr: 102/3", "vertr:102/3", "Vertr:Vertr:102/3", "102", "/3", "102/3a",
                 "102/99999999999", "99999999999999999999/3" })
            QTest::newRow(bad) << QString(bad) << 0;
    }
    void references()
    {
        QFETCH(QString, referenz);
        QFETCH(int, artikel);
        Till t;
        // 2^32 + 102: cut to 32 bits it would name contract 102.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Laufzeit) VALUES "
                          "(4294967398, 1, '2024-04-01 10:00:00.000', 90)");
        // The coat has one piece, which is enough for the single line each row imports.
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                          "VerkaufsPreis, EinkaufsMenge) VALUES (50, 4294967398, 'Mantel', 7, "
                          "20, 1)");
        QVERIFY(t.enter());
        const int before = salesCount();
        import(t, lines({ kJournalHeader, journalLine("03.04.24", "09:00", "1", referenz, "") }));
        if (!artikel) {
            QCOMPARE(dialogLog(), (QStringList { "OpenFile|Import Datei wählen|", refusedAt(2) }));
            QCOMPARE(salesCount(), before);
            return;
        }
        QCOMPARE(dialogLog(),
            (QStringList { "OpenFile|Import Datei wählen|",
                "Information|Erfolgreich|Es wurden 1 Verkäufe eingetragen." }));
        QCOMPARE(salesCount(), before + 1);
        QSqlQuery row("SELECT Artikel, EinkaufsPreis, VerkaufsPreis FROM Verkauf "
                      "WHERE DateTime LIKE '2024-04-03 09:00:%'");
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toInt(), artikel);
        // The purchase and sale price booked are taken from the article row: 7 and 20 for the
        // coat, or the lamp's fixture prices.
        const bool mantel = artikel == 50;
        QCOMPARE(row.value(1).toDouble(), mantel ? 7.0 : Shop::lampe.einkaufsPreis);
        QCOMPARE(row.value(2).toDouble(), mantel ? 20.0 : Shop::lampe.verkaufsPreis);
    }

    // A price with a third decimal books to the cent as written, the same by every route:
    // the sale typed at the till, the journal's line with that price, the journal's line
    // without a price for an article priced so.
    void pricesBookToTheCentByEveryRoute_data()
    {
        QTest::addColumn<QString>("route"); // "typed", or the journal line's price field
        QTest::addColumn<double>("artikelPreis");
        QTest::addColumn<double>("booked");
        // The double closest to 2.675 lies just below it, so rounding the double as stored would
        // give 2.67. The expected 2.68 needs the price rounded half up as written; 1.005 → 1.01
        // tests the same thing.
        QTest::newRow("typed, article at 2.675") << "typed" << 2.675 << 2.68;
        QTest::newRow("journal without price, article at 2.675") << "" << 2.675 << 2.68;
        // When the journal line carries its own price, the article's 9.9 must not be used.
        QTest::newRow("journal 2,675") << "2,675" << 9.9 << 2.68;
        QTest::newRow("journal 1,005") << "1,005" << 9.9 << 1.01;
        QTest::newRow("journal 1.005") << "\"1.005\"" << 9.9 << 1.01;
        QTest::newRow("journal without price, article at 1.005") << "" << 1.005 << 1.01;
    }
    void pricesBookToTheCentByEveryRoute()
    {
        QFETCH(QString, route);
        QFETCH(double, artikelPreis);
        QFETCH(double, booked);
        Till t;
        QSqlQuery price;
        // The article's sale price is set before entering the till, so the typed route sees it in
        // the price field.
        QVERIFY(price.prepare("UPDATE Artikel SET VerkaufsPreis = ? WHERE ID = ?"));
        price.addBindValue(artikelPreis);
        price.addBindValue(Shop::lampe.id);
        QVERIFY(price.exec());
        QVERIFY(t.enter());
        if (route == "typed") {
            t.select(Shop::vertragLaufend, 3);
            // The typed route must already show the rounded price in the till before the sale is
            // confirmed.
            QCOMPARE(t.preis()->text(), QString("%1 €").arg(booked, 0, 'f', 2));
            QVERIFY(t.confirm());
            QCOMPARE(dialogLog(), QStringList());
        } else {
            import(t,
                lines({ kJournalHeader,
                    journalLine("03.04.24", "09:00", "1", "Vertr:102/3", route) }));
            QCOMPARE(dialogLog(),
                (QStringList { "OpenFile|Import Datei wählen|",
                    "Information|Erfolgreich|Es wurden 1 Verkäufe eingetragen." }));
        }
        QSqlQuery row(
            QString("SELECT VerkaufsPreis FROM Verkauf WHERE Artikel = %1").arg(Shop::lampe.id));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toDouble(), booked);
        QVERIFY(!row.next());
    }

    // A line that cannot be stored takes the lines before it back with it.
    void failedBookingBooksNothing()
    {
        Till t;
        TestWorkdir::setSetting("Etikettendrucker", "Etiketten");
        QVERIFY(t.enter());
        // The trigger lets the first line (lamp, no price) through and aborts the insert of the
        // second line, which has price 99. The expected outcome is that the lamp's row is undone
        // too.
        TestWorkdir::exec(
            "CREATE TRIGGER gesperrt BEFORE INSERT ON Verkauf WHEN "
            "NEW.VerkaufsPreis = 99 BEGIN SELECT RAISE(ABORT, 'Kasse gesperrt'); END");
        import(t,
            lines({ kJournalHeader, journalLine("03.04.24", "09:00", "1", "102/3", ""),
                journalLine("03.04.24", "09:01", "1", "102/1", "99") }));
        // Exactly two records are expected, the file dialog and one SQL warning that carries the
        // trigger's message, and no success box.
        QCOMPARE(dialogLog().size(), 2);
        QVERIFY(dialogLog().at(1).startsWith("Warning|SQL-Fehler|Kasse gesperrt"));
        QCOMPARE(salesCount(), t.shop.sales().size());
        // The barcode status stays empty, so a rolled-back file does not advance the counter.
        QCOMPARE(t.label("labelBarcodeStatus"), QString());
    }

    void emptyJournalCancelAndUnreadableFile()
    {
        Till t;
        QVERIFY(t.enter());
        import(t, lines({ kJournalHeader }));
        // A header with no lines is still a success, reporting 0 sales.
        QCOMPARE(dialogLog().value(1),
            QString("Information|Erfolgreich|Es wurden 0 Verkäufe eingetragen."));

        Dialogs::takeRecords();
        // With no answer scripted, the file dialog returns as cancelled. Nothing but the dialog
        // itself is logged.
        click(child<QToolButton>(t.page, "toolButtonImport")); // unscripted: cancelled
        QCOMPARE(dialogLog(), QStringList("OpenFile|Import Datei wählen|"));
        QCOMPARE(Dialogs::lastCall().value("dir").toString(), desktopFolder());
        QCOMPARE(Dialogs::lastCall().value("filter").toString(), QString("CSV (*.csv)"));

        Dialogs::takeRecords();
        // A path to a file that does not exist must give one error box and book nothing.
        Dialogs::setNextAnswer(t.dir.path("fehlt.csv"));
        click(child<QToolButton>(t.page, "toolButtonImport"));
        QCOMPARE(dialogLog().size(), 2);
        QVERIFY(dialogLog().at(1).startsWith("Critical|Fehler|"));
        QCOMPARE(salesCount(), t.shop.sales().size());
    }

    // Damaged lines never crash the import: a line cut before its last field is refused, and
    // of lines with random characters each is refused or booked whole.
    void damagedLines()
    {
        Till t;
        QVERIFY(t.enter());
        const QString good = journalLine("03.04.24", "09:00", "1", "Vertr:102/3", "24,90");
        // Every cut ends the line at or before its last ';', so the last field is always missing.
        // That includes cuts in the middle of an earlier field.
        for (int cut = 1; cut <= good.lastIndexOf(';'); ++cut) {
            Dialogs::takeRecords();
            import(t, lines({ kJournalHeader, good.left(cut) }));
            QCOMPARE(dialogLog().value(1), refusedAt(2));
        }
        QCOMPARE(salesCount(), t.shop.sales().size());

        // A fixed seed makes the 300 damaged lines the same on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(20240403);
        // The pool holds the separators, the prefix letters, a quote, a non-ASCII letter and a
        // carriage return, so damage can split fields, break the reference or split the line
        // itself.
        const QString characters = "0123456789;:/.,\"- VertrxÄ\r";
        for (int i = 0; i < 300; ++i) {
            QString damaged = good;
            // Between one and three characters of the good line are overwritten at random
            // positions.
            for (int n = random.bounded(1, 4); n > 0; --n)
                damaged[random.bounded(int(damaged.size()))]
                    = characters.at(random.bounded(int(characters.size())));
            Dialogs::takeRecords();
            const int before = salesCount();
            import(t, lines({ kJournalHeader, damaged }));
            const QStringList log = dialogLog();
            QCOMPARE(log.size(), 2);
            // On success the box's count must match the rows added: either the line was booked
            // whole or nothing was.
            if (log.at(1).startsWith("Information"))
                QCOMPARE(salesCount() - before, log.at(1).contains("1 Verkäufe") ? 1 : 0);
            else
                QCOMPARE(salesCount(), before);
        }
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
