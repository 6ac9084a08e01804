/*
 * Builds payout, expired-contract, contract, statistics and stock-list records in memory, hands
 * them to ReportPrinter and checks the PDFs it writes into a TestWorkdir's print folder. The
 * helpers in the anonymous namespace fill the records with small, known numbers, so each expected
 * sum can be traced by hand. wordCentres reads word positions through the pdftotext tool, and
 * wholeOnOneLine counts a piece of text line by line over every printed file. Each test sets a
 * contract printer before printing, then compares the extracted text, the page count and size, and
 * the log of boxes against fixed expectations.
 */
#include "support/printhelpers.h"

#include "printing/records/abgelaufen.h"
#include "printing/records/auszahlung.h"
#include "printing/records/inventur.h"
#include "printing/records/vertrag.h"
#include "printing/reportprinter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <numeric>

namespace {

// Builds one article row with the sale price always twice the purchase price. The tests read the
// printed stock as menge minus zurueck minus verkauft: Vase with 4, 0, 3 prints 1, Buch with 2, 0,
// 2 prints 0, and Lampe with 1, 1, 1 prints -1.
ArtikelAbrechnung abrechnung(const QString &bezeichnung, double offen, double ausgezahlt, double ek,
    int menge, int zurueck, int verkauft)
{
    ArtikelAbrechnung a;
    a.bezeichnung = bezeichnung;
    a.offen = offen;
    a.ausgezahlt = ausgezahlt;
    a.einkaufsPreis = ek;
    a.verkaufsPreis = ek * 2;
    a.einkaufsMenge = menge;
    a.zurueckgegeben = zurueck;
    a.verkauft = verkauft;
    return a;
}

// Contract 17 of customer 7 from 01.03.2021, 90 days; the book is fully paid out.
AuszahlungsVertrag auszahlungsVertrag()
{
    // The open amounts 5.0 + 0.0 + 2.5 give the printed 7.50 € and the paid ones 2.0 + 3.0 + 0.0
    // give 5.00 €. 1 March 2021 plus 90 days is the end date 30.05.2021 that the payout row
    // expects.
    AuszahlungsVertrag v;
    v.name = QStringLiteral("Meier, Anna");
    v.datum = QDateTime(QDate(2021, 3, 1), QTime(10, 15));
    v.vertragNr = 17;
    v.laufzeit = 90;
    v.kundeNr = 7;
    v.artikel = { abrechnung("Vase", 5.0, 2.0, 2.5, 4, 0, 3),
        abrechnung("Buch", 0.0, 3.0, 1.5, 2, 0, 2), abrechnung("Lampe", 2.5, 0.0, 2.5, 1, 1, 1) };
    // The page's own sums are not what the document prints.
    v.summeOffen = 99;
    v.summeAusgezahlt = 99;
    return v;
}

// artikelNr defaults to 1 and is the number printed before the article's name, so stockList passes
// its own numbers to show the gaps left by removed articles.
InventurArtikel inventurArtikel(int vertrag, int laufzeit, const QString &bezeichnung, int menge,
    double ek, double vk, int artikelNr = 1)
{
    InventurArtikel a;
    a.vertrag = vertrag;
    a.artikelNr = artikelNr;
    a.laufzeit = laufzeit;
    a.bezeichnung = bezeichnung;
    a.menge = menge;
    a.einkaufsPreis = ek;
    a.verkaufsPreis = vk;
    return a;
}

// Horizontal centres of the words of a PDF, in reading order.
QList<QPair<QString, double>> wordCentres(const QString &file)
{
    // The pdftotext tool must be on the path. If it is missing or fails, its output is empty and
    // the word list comes back empty, so the caller's checks on found words fail.
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), file, QStringLiteral("-") });
    // Waits at most 60 seconds. The exit status is never looked at, only what was written to
    // standard output.
    process.waitForFinished(60000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Each word element of the -bbox output yields its text and its left and right edges. The
    // vertical edge is matched but dropped, because only horizontal placement is compared.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QList<QPair<QString, double>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The centre is the mean of both edges, for example xMin 100 and xMax 110 give 105, in the
        // units pdftotext writes.
        words.append({ m.captured(3), (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2 });
    }
    return words;
}

// How often the piece stands whole on one printed line, over every document printed.
int wholeOnOneLine(const TestWorkdir &wd, const QString &piece)
{
    int count = 0;
    // Counts over every file in the print folder, so a piece that appears in two printed documents
    // counts twice.
    for (const QString &file : wd.printedFiles()) {
        // The text is split into printed lines and each line is passed through collapsed before
        // counting. An amount broken over two lines therefore never matches.
        const QString text = pdfText(QDir(wd.printDir()).filePath(file));
        for (const QString &line : text.split(QLatin1Char('\n')))
            count += collapsed(line).count(piece);
    }
    return count;
}

} // namespace

// Each test works in its own TestWorkdir, names the printer Buero and prints through a fresh
// ReportPrinter. The checks read the printed files back, and dialogLog shows which boxes the print
// raised.
class TestDocuments : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests and removes the variable, so a value set in the calling
    // environment cannot reach the printer setup.
    void initTestCase() { qunsetenv("VELARIX_PRINTERS"); }

    // beenden and vorbereiten are the two flags passed to printAuszahlung. rows lists whole row
    // texts that must appear, and absent lists pieces that must not.
    void payoutDocuments_data()
    {
        QTest::addColumn<bool>("beenden");
        QTest::addColumn<bool>("vorbereiten");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("absent");

        // Each full row reads: position, name, purchase price, quantity, stock, paid and open. The
        // paid and open columns are filled from ausgezahlt and offen.
        const QStringList allRows = { "1 Vase 2.50 € 4 1 2.00 € 5.00 €",
            "2 Buch 1.50 € 2 0 3.00 € 0.00 €", "3 Lampe 2.50 € 1 -1 0.00 € 2.50 €" };
        const QString ende = "Ich bestätige hiermit, dass die Ware abgeholt beziehungsweise "
                             "darauf verzichtet wurde. Der Vertrag endet hiermit.";
        // Only what is paid now, positions keep their gaps, the paid column stays empty.
        QTest::newRow("payout") << false << false << "Auszahlung - Kommissionsvertrag Nr: 17"
                                << "Der Vertrag endet am: 30.05.2021."
                                << QStringList { "1 Vase 2.50 € 4 1 5.00 € 3 Lampe 2.50 € 1 -1 "
                                                 "2.50 €" }
                                << QStringList { "Buch", "2.00 €" };
        // Preparing prints every row, with the paid column filled, and a pickup text in place of
        // an end date.
        QTest::newRow("prepare") << false << true << "Vorbereiten - Kommissionsvertrag Nr: 17"
                                 << "Ich bestätige hiermit, dass die Ware inerhalb 7 Werktagen "
                                    "abgeholt wird. Sollte die Ware nicht abgeholt werden "
                                    "erlöschen alle Ansprüche."
                                 << allRows << QStringList { "endet am:" };
        // Ending prints the closing confirmation and neither the preparing title nor an end date.
        QTest::newRow("end") << true << false << "Beenden - Kommissionsvertrag Nr: 17" << ende
                             << allRows << QStringList { "Vorbereiten", "endet am:" };
        // With both flags set, ending wins: the title and the closing text are those of the end
        // row.
        QTest::newRow("both flags") << true << true << "Beenden - Kommissionsvertrag Nr: 17" << ende
                                    << allRows << QStringList { "Vorbereiten" };
    }
    void payoutDocuments()
    {
        QFETCH(bool, beenden);
        QFETCH(bool, vorbereiten);
        QFETCH(QString, title);
        QFETCH(QString, endText);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, absent);
        TestWorkdir wd;
        // The printer name given here reappears in the file names under printDir, as
        // failedLongListIsReportedOnce shows.
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ReportPrinter printer;
        QVERIFY(printer.printAuszahlung(auszahlungsVertrag(), beenden, vorbereiten));
        // An empty log means the print raised neither a warning nor an error box.
        QCOMPARE(dialogLog(), QStringList());
        const QStringList texts = printedTexts(wd);
        QCOMPARE(texts.size(), 1);
        const QString &text = texts.at(0);
        VERIFY_CONTAINS(text, title);
        // 7.50 € is the sum of the rows' open amounts, not summeOffen, which auszahlungsVertrag
        // sets to 99.
        VERIFY_CONTAINS(text,
            "Der offene Betrag in Höhe von 7.50 € wurde dem Kunden Meier, Anna "
            "ausgezahlt.");
        VERIFY_CONTAINS(text, "Meier, Anna Kundennr.: 7");
        VERIFY_CONTAINS(text, "Vertragsdatum: 01.03.2021");
        // The place and the address match the default Stadt and Beschreibung settings of a fresh
        // database, and today() is the date of the run.
        VERIFY_CONTAINS(text, "Musterhausen, den " + today());
        VERIFY_CONTAINS(text, "Musterstraße 158 : 12345 Musterhausen");
        VERIFY_CONTAINS(text, "Bereits ausgezahlt: 5.00 €");
        VERIFY_CONTAINS(text, "Offener Betrag: 7.50 €");
        VERIFY_CONTAINS(text, endText);
        for (const QString &row : rows)
            VERIFY_CONTAINS(text, row);
        for (const QString &piece : absent)
            VERIFY_LACKS(text, piece);
        // Text in the $(Name) form must not be left over anywhere in the printed document.
        VERIFY_LACKS(text, "$(");
    }

    // The payout rows centre pieces and stock under their headings.
    void payoutRowsCentreTheirCounts()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ReportPrinter printer;
        // The end variant is printed so that every row appears, the Vase row included.
        QVERIFY(printer.printAuszahlung(auszahlungsVertrag(), true, false));
        // If nothing was printed, value(0) is empty and the path points at the folder. No words
        // are found and the check below fails.
        const auto words = wordCentres(wd.printDir() + '/' + wd.printedFiles().value(0));
        // -1 marks a heading or value that was not found.
        double menge = -1, bestand = -1, vaseMenge = -1, vaseBestand = -1;
        for (int i = 0; i < words.size(); ++i) {
            if (words[i].first == "Menge")
                menge = words[i].second;
            if (words[i].first == "Bestand")
                bestand = words[i].second;
            // In word order the Vase row reads Vase, 2.50, €, 4, 1. The quantity is therefore
            // three words after the name and the stock four.
            if (words[i].first == "Vase" && i + 3 < words.size()) {
                vaseMenge = words[i + 3].second; // after "2.50" and "€"
                vaseBestand = words[i + 4].second;
                QCOMPARE(words[i + 3].first, QString("4"));
                QCOMPARE(words[i + 4].first, QString("1"));
            }
        }
        QVERIFY(menge > 0 && bestand > 0 && vaseMenge > 0);
        // The centres may differ by under 3 units, which holds only if the count sits centred
        // under its heading rather than at a column edge.
        QVERIFY2(qAbs(menge - vaseMenge) < 3, qPrintable(QString::number(menge - vaseMenge)));
        QVERIFY2(
            qAbs(bestand - vaseBestand) < 3, qPrintable(QString::number(bestand - vaseBestand)));
    }

    void payoutSentenceKeepsTypedValues()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        AuszahlungsVertrag v = auszahlungsVertrag();
        // An ampersand, angle brackets, a $( form and a euro sign in the name, and angle brackets
        // in the article, must all come out exactly as typed.
        v.name = QStringLiteral("Kunz & <Söhne> $(SummeOffen) €");
        v.artikel = { abrechnung("Kiste <50 cm & mehr", 1234.5, 0, 1, 1, 0, 1) };
        ReportPrinter printer;
        // With neither flag set this is a plain payout: only the open column is filled, and 1234.5
        // prints as 1234.50.
        QVERIFY(printer.printAuszahlung(v, false, false));
        const QString text = printedTexts(wd).value(0);
        // The bold sentence sometimes extracts with a blank after "$".
        const QRegularExpression satz(
            QRegularExpression::escape(
                "Der offene Betrag in Höhe von 1234.50 € wurde dem Kunden Kunz & <Söhne> $")
            + " ?" + QRegularExpression::escape("(SummeOffen) € ausgezahlt."));
        QVERIFY2(text.contains(satz), qPrintable(text));
        // In this row the purchase price is 1, the quantity 1, the stock 1 - 0 - 1 = 0 and the
        // open amount 1234.50, with the paid column empty.
        VERIFY_CONTAINS(text, "1 Kiste <50 cm & mehr 1.00 € 1 0 1234.50 €");
    }

    void payoutWithoutArticles()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        AuszahlungsVertrag v = auszahlungsVertrag();
        // With no articles, every sum still prints, as 0.00 €.
        v.artikel.clear();
        ReportPrinter printer;
        QVERIFY(printer.printAuszahlung(v, true, false));
        const QString text = printedTexts(wd).value(0);
        VERIFY_CONTAINS(text,
            "Der offene Betrag in Höhe von 0.00 € wurde dem Kunden Meier, Anna "
            "ausgezahlt.");
        VERIFY_CONTAINS(text, "Bereits ausgezahlt: 0.00 €");
        VERIFY_CONTAINS(text, "Offener Betrag: 0.00 €");
    }

    void expiredContractEndDocument()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        AbgelaufenerVertrag v;
        v.id = 23;
        v.kunde = 8;
        v.name = QStringLiteral("Schulz, Karl");
        v.telefon = QStringLiteral("0999");
        v.datum = QDateTime(QDate(2021, 3, 1), QTime(9, 0));
        v.ende = v.datum.addDays(90);
        // This offen of 99 is not what prints: the open sum is built from the rows.
        v.offen = 99;
        v.artikel = { abrechnung("Regal", 12.5, 0, 4, 1, 0, 1),
            abrechnung("Stuhl", 7.25, 10, 2, 5, 1, 2), abrechnung("Teller", 0, 0, 0.5, 3, 0, 0),
            abrechnung("Kanne", 2.675, 1.005, 2.675, 2, 0, 2) };
        ReportPrinter printer;
        QVERIFY(printer.printSelbstBeenden(v));
        QCOMPARE(dialogLog(), QStringList());
        const QString text = printedTexts(wd).value(0);
        VERIFY_CONTAINS(text, "Beenden - Kommissionsvertrag Nr: 23");
        VERIFY_CONTAINS(text, "Schulz, Karl Kundennr.: 8");
        VERIFY_CONTAINS(text, "Vertragsdatum: 01.03.2021");
        VERIFY_CONTAINS(text,
            "Der Kunde Schulz, Karl hat seinen Vertrag nicht abgeholt. Alle "
            "Ansprüche wurden verloren. Der Vertrag endet hiermit.");
        // Paid and open amounts in short form, the paid one without a euro sign.
        VERIFY_CONTAINS(text, "1 Regal 4.00 € 1 0 0 12.5 €");
        VERIFY_CONTAINS(text, "2 Stuhl 2.00 € 5 2 10 7.25 €");
        // Teller prints a stock of 3 - 0 - 0 = 3, and its zero amounts print as a plain 0.
        VERIFY_CONTAINS(text, "3 Teller 0.50 € 3 3 0 0 €");
        // Shares with more decimals round to the cent as written, the sums too.
        VERIFY_CONTAINS(text, "4 Kanne 2.68 € 2 0 1.01 2.68 €");
        // The sums add the rounded shares: paid 0 + 10 + 0 + 1.01 = 11.01 and open 12.5 + 7.25 + 0
        // + 2.68 = 22.43.
        VERIFY_CONTAINS(text, "Bereits ausgezahlt: 11.01 €");
        VERIFY_CONTAINS(text, "Offener Betrag: 22.43 €");
        // The payout sentence about the open amount must not appear in this end document.
        VERIFY_LACKS(text, "Der offene Betrag");
        VERIFY_LACKS(text, "$(");
    }

    // An amount on paper stays whole, with its "€" on the same line, however large: no cell
    // breaks it after six digits, no "€" goes to the next line. Each piece with how often the
    // documents print it.
    void amountsStayWholeWithTheirEuroSign_data()
    {
        // Each piece is "amount|count", split again where the result is checked.
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("pieces");
        // Article 111,111.11 € a piece, 123,456.79 € open (row, sum and sentence), 234,567.89 €
        // paid out (the sum; the row too where the paid column is filled).
        QTest::newRow("payout") << "payout"
                                << QStringList { "111111.11 €|1", "123456.79 €|3",
                                       "234567.89 €|1" };
        QTest::newRow("prepare") << "prepare"
                                 << QStringList { "111111.11 €|1", "123456.79 €|3",
                                        "234567.89 €|2" };
        QTest::newRow("end") << "end"
                             << QStringList { "111111.11 €|1", "123456.79 €|3", "234567.89 €|2" };
        // The paid amount in the row goes without "€".
        QTest::newRow("end of an expired contract")
            << "selbst" << QStringList { "111111.11 €|1", "123456.79 €|2", "234567.89|2" };
        // The list prints only the contract's open sum, once.
        QTest::newRow("list of expired contracts") << "offene" << QStringList { "1234567.89 €|1" };
        // Contract and copy: the article's price, its line, the sums and the fee sentence.
        QTest::newRow("contract") << "vertrag"
                                  << QStringList { "123456.79 €|5", "234567.89 €|3",
                                         "12345.67 €|2" };
        // The copy alone: the row, the sums and the sentence on the price paid.
        QTest::newRow("cash purchase")
            << "ankauf" << QStringList { "123456.79 €|3", "234567.89 €|2" };
        // Kasse is verkauftVk + standgebuehr - ankaufAuszahlung: 2345678.91 + 3456789.12 -
        // 6925591.69 = -1123123.66. einkauf and offeneAuszahlungen share 1234567.89, hence its
        // count of 2, while ankauf is never printed.
        QTest::newRow("statistics")
            << "statistik"
            << QStringList { "1234567.89 €|2", "2345678.91 €|1", "3456789.12 €|1", "4567890.12 €|1",
                   "5678901.23 €|1", "-1123123.66 €|1" };
        // Three pieces in stock: the prices, the line's values and the sums below.
        QTest::newRow("stock list")
            << "inventur"
            << QStringList { "123456.79 €|1", "234567.89 €|1", "370370.37 €|2", "703703.67 €|2" };
    }
    void amountsStayWholeWithTheirEuroSign()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, pieces);
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ReportPrinter printer;
        // One article serves every document: open 123456.79, paid 234567.89, purchase 111111.11
        // and therefore sale 222222.22, quantity 5 and sold 3.
        const auto artikel = abrechnung("Truhe", 123456.79, 234567.89, 111111.11, 5, 0, 3);
        if (document == "payout" || document == "prepare" || document == "end") {
            AuszahlungsVertrag v = auszahlungsVertrag();
            v.artikel = { artikel };
            QVERIFY(printer.printAuszahlung(v, document == "end", document == "prepare"));
        } else if (document == "selbst") {
            // The end document of an expired contract, built with neither date nor phone.
            AbgelaufenerVertrag v;
            v.id = 23;
            v.kunde = 8;
            v.name = QStringLiteral("Schulz, Karl");
            v.artikel = { artikel };
            QVERIFY(printer.printSelbstBeenden(v));
        } else if (document == "offene") {
            AbgelaufenerVertrag v;
            v.id = 5;
            v.kunde = 7;
            v.name = QStringLiteral("Meier, Anna");
            v.telefon = QStringLiteral("0171 2345");
            v.offen = 1234567.89;
            QVERIFY(printer.printOffeneVertraege({ v }));
        } else if (document == "vertrag" || document == "ankauf") {
            Vertragsdaten v;
            v.name = QStringLiteral("Meier, Anna (0171 2345)");
            v.vertragNr = 42;
            v.datum = QDateTime(QDate(2021, 3, 1), QTime(10, 15));
            // The cash-purchase case differs from the contract only by a laufzeit of -1 and a
            // negative fee. Both go through printVertrag.
            v.laufzeit = document == "vertrag" ? 90 : -1;
            v.standgebuehr = document == "vertrag" ? 12345.67 : -123456.79;
            Vertragsartikel a;
            a.bezeichnung = QStringLiteral("Truhe");
            a.einkaufsPreis = 123456.79;
            a.verkaufsPreis = 234567.89;
            a.menge = 1;
            v.artikel = { a };
            QVERIFY(printer.printVertrag(v, false));
        } else if (document == "statistik") {
            InventurStatistik s;
            s.einkauf = 1234567.89;
            s.verkauftVk = 2345678.91;
            s.standgebuehr = 3456789.12;
            s.ankaufAuszahlung = 6925591.69; // Kasse: -1123123.66
            s.umsatz = 4567890.12;
            s.offenerAnkaufVk = 5678901.23;
            s.offeneAuszahlungen = 1234567.89;
            s.ankauf = 1234567.89;
            QVERIFY(printer.printStatistik(s));
        } else {
            InventurListe liste;
            liste.inventurDatum = QDateTime(QDate(2026, 12, 8), QTime(14, 5, 9));
            // Three pieces at 123456.79 and 234567.89 give line values of 370370.37 and 703703.67.
            liste.artikel.insert(101, inventurArtikel(12, 90, "Truhe", 3, 123456.79, 234567.89));
            liste.artikelIds = QStringList { "101" };
            QVERIFY(printer.printInventur(liste));
        }
        for (const QString &piece : pieces) {
            // Section 0 is the text to find, and section 1 is how often it must stand whole on a
            // line across all printed files.
            const QString amount = piece.section('|', 0, 0);
            QCOMPARE(wholeOnOneLine(wd, amount), piece.section('|', 1).toInt());
        }
    }

    // The end document of an expired contract writes the rows' amounts short, without
    // trailing zeros, but to the cent and never with an exponent.
    void expiredEndDocumentShortAmounts_data()
    {
        QTest::addColumn<double>("offen");
        QTest::addColumn<double>("ausgezahlt");
        QTest::addColumn<QString>("row");
        // In the row the paid amount comes before the open one. A paid 10.0 prints as 10, while
        // 12.5 keeps its single decimal.
        QTest::newRow("a half and whole euros") << 12.5 << 10.0 << "1 Regal 4.00 € 1 0 10 12.5 €";
        QTest::newRow("five digits to the cent")
            << 12345.67 << 0.0 << "1 Regal 4.00 € 1 0 0 12345.67 €";
        // 0.1 keeps one decimal and 999999.99 keeps both, with no exponent.
        QTest::newRow("six digits to the cent")
            << 0.1 << 999999.99 << "1 Regal 4.00 € 1 0 999999.99 0.1 €";
        // 1000000.004 rounds to the cent as 1000000.00 and prints as 1000000, with no exponent.
        QTest::newRow("a million")
            << 1000000.0 << 1000000.004 << "1 Regal 4.00 € 1 0 1000000 1000000 €";
        // 545482.945 must print as 545482.95, with the half in the written digits rounding up, and
        // 0.004 rounds to 0.
        QTest::newRow("halves as written")
            << 545482.945 << 0.004 << "1 Regal 4.00 € 1 0 0 545482.95 €";
    }
    void expiredEndDocumentShortAmounts()
    {
        QFETCH(double, offen);
        QFETCH(double, ausgezahlt);
        QFETCH(QString, row);
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        AbgelaufenerVertrag v;
        v.id = 23;
        v.kunde = 8;
        v.name = QStringLiteral("Schulz, Karl");
        v.artikel = { abrechnung("Regal", offen, ausgezahlt, 4, 1, 0, 1) };
        ReportPrinter printer;
        QVERIFY(printer.printSelbstBeenden(v));
        // The whole expected row must stand on one printed line exactly once.
        QCOMPARE(wholeOnOneLine(wd, row), 1);
        // The text e+ would show an amount in exponent form, such as 1e+06.
        VERIFY_LACKS(printedTexts(wd).value(0), "e+");
    }

    void listOfExpiredContracts()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        AbgelaufenerVertrag a;
        a.id = 5;
        a.kunde = 7;
        a.name = QStringLiteral("Meier, Anna");
        a.telefon = QStringLiteral("0171 2345");
        a.ende = QDateTime(QDate(2021, 5, 30), QTime(10, 15));
        a.offen = 1234.5;
        // The second contract has no phone and no open amount. Its open amount prints as 0.00 €,
        // and its name keeps the angle brackets as text.
        AbgelaufenerVertrag b;
        b.id = 9;
        b.kunde = 8;
        b.name = QStringLiteral("<i>Schulz</i>, Karl");
        b.ende = QDateTime(QDate(2021, 6, 2), QTime(8, 5, 9));
        ReportPrinter printer;
        QVERIFY(printer.printOffeneVertraege({ a, b }));
        // An empty list still prints, giving the second document.
        QVERIFY(printer.printOffeneVertraege({}));
        QCOMPARE(dialogLog(), QStringList());
        const QStringList texts = printedTexts(wd);
        QCOMPARE(texts.size(), 2);
        // Both lists carry the date of the run followed by a blank.
        const QString stand = "Stand: " + today() + ' ';
        VERIFY_CONTAINS(texts.at(0), stand);
        VERIFY_CONTAINS(texts.at(0),
            "5 Meier, Anna 7 0171 2345 30.05.2021 10:15:00 1234.50 € "
            "9 <i>Schulz</i>, Karl 8 02.06.2021 08:05:09 0.00 €");
        VERIFY_CONTAINS(texts.at(1), "Abgelaufene Verträge");
        VERIFY_CONTAINS(texts.at(1), stand);
        VERIFY_CONTAINS(texts.at(1), "Musterhausen, den " + today());
        VERIFY_CONTAINS(texts.at(1), "Vertragsende Offen");
        // With no rows there is no amount, and so no euro sign at all.
        VERIFY_LACKS(texts.at(1), "€");
        VERIFY_LACKS(texts.at(1), "$(");
    }

    void statistics_data()
    {
        QTest::addColumn<InventurStatistik>("statistik");
        QTest::addColumn<QStringList>("lines");

        InventurStatistik s;
        s.von = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        s.bis = QDateTime(QDate(2026, 12, 8), QTime(14, 5, 9));
        s.kunden = 3;
        s.vertraege = 4;
        s.artikelmenge = 12;
        s.verkauftZurueck = 5;
        s.einkauf = 40;
        s.verkauftVk = 20;
        s.standgebuehr = 5;
        s.ankaufAuszahlung = 40;
        // A negative turnover prints with its sign, as -12.30 €.
        s.umsatz = -12.3;
        // ankauf 777 is set only so the test can check that it is never printed.
        s.ankauf = 777;
        s.offenerAnkaufVk = 1234.5;
        s.offeneAuszahlungen = 7.25;
        // Kasse is never set directly. It prints -15.00 €, which is 20 + 5 - 40 from verkauftVk,
        // standgebuehr and ankaufAuszahlung.
        QTest::newRow("figures") << s
                                 << QStringList { "Zeitraum: 01.01.2026 00:00:00 bis 08.12.2026 "
                                                  "14:05:09",
                                        "Kunden 3", "Verträge 4", "Artikelmenge 12",
                                        "Verkauft + Zurück 5", "Einkauf 40.00 €",
                                        "Verkauft Verkaufspreis 20.00 €",
                                        "Einnahme Standgebühr 5.00 €",
                                        "Ankauf + Auszahlung 40.00 €", "Kasse -15.00 €",
                                        "Umsatz -12.30 €", "Offener Ankauf Verkaufspreis 1234.50 €",
                                        "Offene Auszahlungen 7.25 €" };
        // A default-built statistic prints zero counts and 0.00 € amounts, Kasse included.
        QTest::newRow("all zero") << InventurStatistik()
                                  << QStringList { "Kunden 0", "Verträge 0", "Einkauf 0.00 €",
                                         "Kasse 0.00 €", "Offene Auszahlungen 0.00 €" };
    }
    void statistics()
    {
        QFETCH(InventurStatistik, statistik);
        QFETCH(QStringList, lines);
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ReportPrinter printer;
        QVERIFY(printer.printStatistik(statistik));
        QCOMPARE(dialogLog(), QStringList());
        const QString text = printedTexts(wd).value(0);
        VERIFY_CONTAINS(text, "Musterhausen, den " + today());
        for (const QString &line : lines)
            VERIFY_CONTAINS(text, line);
        VERIFY_LACKS(text, "777");
        VERIFY_LACKS(text, "$(");
    }

    void stockList()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        // The stock list comes out on A4, 210 by 297 mm within 1 mm, after the box asking for A4
        // paper.
        TestWorkdir::setSetting("PrintFormat", "false");
        InventurListe liste;
        liste.inventurDatum = QDateTime(QDate(2026, 12, 8), QTime(14, 5, 9));
        // Articles 1 and 4 of contract 12 are gone: the others keep the numbers of their labels.
        liste.artikel.insert(101, inventurArtikel(12, 90, "Vase", 3, 2.5, 6.99, 2));
        // A stock of -1 gives negative line values, -1.00 and -2.00.
        liste.artikel.insert(102, inventurArtikel(12, 90, "Buch", -1, 1, 2, 3));
        // A laufzeit of -1 makes the row print Ank. before the contract number.
        liste.artikel.insert(201, inventurArtikel(15, -1, "Radio", 2, 5, 10, 1));
        liste.artikel.insert(103, inventurArtikel(12, 90, "Tasse", 1, 1, 3, 5));
        // Printing follows artikelIds, not the map's key order, so 201 stands between 102 and 103.
        liste.artikelIds = QStringList { "101", "102", "201", "103" };
        ReportPrinter printer;
        QVERIFY(printer.printInventur(liste));
        QCOMPARE(dialogLog(), QStringList { "Warning|Warnung|Bitte A4 Papier einlegen." });
        const QStringList files = wd.printedFiles();
        QCOMPARE(files.size(), 1);
        const QSizeF size = pdfPageSizeMm(wd.printDir() + '/' + files.at(0));
        QVERIFY(qAbs(size.width() - 210) < 1 && qAbs(size.height() - 297) < 1);

        const QString text = printedTexts(wd).value(0);
        VERIFY_CONTAINS(text, "Bestand am 08.12.2026 14:05:09");
        VERIFY_CONTAINS(text, "Musterhausen, den " + today());
        // Contract cells open a run of the same contract; each article has its own number.
        VERIFY_CONTAINS(text,
            "Summe 12 2 Vase 3 2.50 € 6.99 € 7.50 € 20.97 € "
            "3 Buch -1 1.00 € 2.00 € -1.00 € -2.00 € "
            "Ank. 15 1 Radio 2 5.00 € 10.00 € 10.00 € 20.00 € "
            "12 5 Tasse 1 1.00 € 3.00 € 1.00 € 3.00 €");
        // Verträge counts runs of one contract in printed order, 12, 15, 12, giving 3 though only
        // two contracts occur. Stück is 3 - 1 + 2 + 1 = 5, EK is 7.50 - 1.00 + 10.00 + 1.00 =
        // 17.50, and VK is 20.97 - 2.00 + 20.00 + 3.00 = 41.97.
        VERIFY_CONTAINS(text, "Verträge 3 Artikel 4 Stück 5 Summe EK 17.50 € Summe VK 41.97 €");
        VERIFY_LACKS(text, "$(");
    }

    // A list that runs over several pages shows its column headings on every page it fills.
    void longListsRepeatTheirHeadings_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("heading");
        QTest::newRow("contract and copy") << "vertrag"
                                           << "je Stück";
        QTest::newRow("payout") << "auszahlung"
                                << "Ausgezahlt";
        QTest::newRow("expired contracts") << "offeneVertraege"
                                           << "Vertragsende";
        QTest::newRow("stock list") << "inventur"
                                    << "EK Summe";
    }
    void longListsRepeatTheirHeadings()
    {
        QFETCH(QString, document);
        QFETCH(QString, heading);
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ReportPrinter printer;
        // 80 rows must fill more than one page for every document type, which the loop over files
        // checks.
        const int rows = 80;
        if (document == "vertrag") {
            Vertragsdaten v;
            v.vertragNr = 42;
            v.laufzeit = 90;
            for (int i = 0; i < rows; ++i) {
                Vertragsartikel a;
                a.bezeichnung = QStringLiteral("Teil %1").arg(i);
                a.menge = 1;
                v.artikel << a;
            }
            QVERIFY(printer.printVertrag(v, false));
        } else if (document == "auszahlung") {
            AuszahlungsVertrag v = auszahlungsVertrag();
            v.artikel.clear();
            for (int i = 0; i < rows; ++i)
                v.artikel << abrechnung(QStringLiteral("Teil %1").arg(i), 1, 1, 1, 1, 0, 1);
            QVERIFY(printer.printAuszahlung(v, true, false));
        } else if (document == "offeneVertraege") {
            QList<AbgelaufenerVertrag> liste;
            for (int i = 0; i < rows; ++i) {
                AbgelaufenerVertrag v;
                v.id = i + 1;
                v.name = QStringLiteral("Teil %1").arg(i);
                liste << v;
            }
            QVERIFY(printer.printOffeneVertraege(liste));
        } else {
            InventurListe liste;
            for (int i = 0; i < rows; ++i) {
                liste.artikel.insert(
                    i, inventurArtikel(i / 3, 90, QStringLiteral("Teil %1").arg(i), 1, 1, 2));
                liste.artikelIds << QString::number(i);
            }
            QVERIFY(printer.printInventur(liste));
        }
        const QStringList files = wd.printedFiles();
        QVERIFY(!files.isEmpty());
        // Every printed file must have more than one page, and its page texts must match the PDF's
        // page count.
        for (const QString &file : files) {
            const QString pdf = wd.printDir() + '/' + file;
            const int pages = pdfPageCount(pdf);
            QVERIFY2(pages > 1, qPrintable(file));
            const QStringList pageTexts = printedPages(pdf);
            QCOMPARE(pageTexts.size(), pages);
            // Pages without any row, such as a last page holding only sums, need no heading.
            for (const QString &text : pageTexts) {
                if (text.contains(QLatin1String("Teil ")))
                    VERIFY_CONTAINS(text, heading);
            }
        }
    }

    // Lists of many pages: every row once and in order, the headings on every page with
    // rows, the sums after the last row. Some names wrap, so that rows also meet page ends with two
    // lines.
    void longListsPrintEveryRowOnce_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("sums");
        // 450 rows of two pieces each, in contracts 100 + i / 3, give 150 contracts and 900
        // pieces.
        QTest::newRow("stock list") << "inventur" << 450 << "EK Summe VK Summe"
                                    << "Verträge 150 Artikel 450 Stück 900";
        QTest::newRow("expired contracts")
            << "offeneVertraege" << 300 << "Vertragsende Offen" << QString();
    }
    void longListsPrintEveryRowOnce()
    {
        QFETCH(QString, document);
        QFETCH(int, rows);
        QFETCH(QString, heading);
        QFETCH(QString, sums);
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        // The number last: a row cut by a page end also leaves its first line, clipped, in
        // the text of the page before.
        auto name = [](int i) {
            // Every seventh name, where i % 7 == 3, carries a long lead text that must wrap. The
            // number is padded to four digits, so i = 3 gives Posten0003.
            return (i % 7 == 3 ? QStringLiteral("Beschreibung, die in ihrer Spalte über mehrere "
                                                "Zeilen umbrechen muss, ")
                               : QString())
                + QStringLiteral("Posten%1").arg(i, 4, 10, QLatin1Char('0'));
        };
        ReportPrinter printer;
        if (document == "inventur") {
            InventurListe liste;
            for (int i = 0; i < rows; ++i) {
                liste.artikel.insert(1000 + i, inventurArtikel(100 + i / 3, 90, name(i), 2, 1, 2));
                liste.artikelIds << QString::number(1000 + i);
            }
            QVERIFY(printer.printInventur(liste));
        } else {
            QList<AbgelaufenerVertrag> liste;
            for (int i = 0; i < rows; ++i) {
                AbgelaufenerVertrag v;
                v.id = i + 1;
                v.kunde = 7;
                v.name = name(i);
                v.ende = QDateTime(QDate(2021, 5, 30), QTime(10, 15));
                liste << v;
            }
            QVERIFY(printer.printOffeneVertraege(liste));
        }
        const QString pdf = wd.printDir() + '/' + wd.printedFiles().value(0);
        const QStringList pages = printedPages(pdf);
        // More than five pages means many rows meet a page end.
        QVERIFY2(pages.size() > 5, qPrintable(QString::number(pages.size())));
        QCOMPARE(pages.size(), pdfPageCount(pdf));

        QList<int> printed;
        static const QRegularExpression posten(QStringLiteral("Posten(\\d{4})"));
        for (int p = 0; p < pages.size(); ++p) {
            const QString &text = pages.at(p);
            // Only the last page may hold the sums. The expired list has no sums to check.
            if (!sums.isEmpty()) {
                if (p == pages.size() - 1)
                    VERIFY_CONTAINS(text, sums);
                else
                    VERIFY_LACKS(text, sums);
            }
            const qsizetype before = printed.size();
            // A row printed twice, lost or out of order makes the collected list differ from 0 up
            // to rows - 1 below.
            for (auto it = posten.globalMatch(text); it.hasNext();)
                printed << it.next().captured(1).toInt();
            // The sums may stand on a page of their own.
            if (printed.size() > before)
                VERIFY_CONTAINS(text, heading);
        }
        QList<int> expected(rows);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(printed, expected);
    }

    // A long list that cannot be written whole: one box with the system's reason, nothing
    // half-written, the earlier job untouched, not printed.
    void failedLongListIsReportedOnce()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        // The print folder is created first so that an earlier job's file can be placed in it.
        QDir().mkpath(wd.printDir());
        const QString earlier = QDir(wd.printDir()).filePath("0001-Buero-dokument.pdf");
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A finished earlier job that must survive the failed one unchanged.
            file.write("earlier");
        }
        InventurListe liste;
        for (int i = 0; i < 400; ++i) {
            liste.artikel.insert(
                i, inventurArtikel(i / 4, 90, QStringLiteral("Teil %1").arg(i), 1, 1, 2));
            liste.artikelIds << QString::number(i);
        }
        ReportPrinter printer;
        bool printed = true;
        {
            // Inside this scope the file size is limited to 16 * 1024 bytes, which the 400-row
            // list outgrows. The box then gives strerror(EFBIG) as the reason.
            FileSizeLimit limit(16 * 1024);
            printed = printer.printInventur(liste);
        }
        QVERIFY(!printed);
        // Only the earlier file remains, so the failed job leaves no partial PDF behind.
        QCOMPARE(
            QDir(wd.printDir()).entryList(QDir::Files), QStringList("0001-Buero-dokument.pdf"));
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier"));
        // The job's number goes on from the jobs before it in this run.
        const QStringList log = dialogLog();
        // There are two boxes: the A4 paper warning before the print, then one error that names
        // the job's file with a four-digit number.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0), QString("Warning|Warnung|Bitte A4 Papier einlegen."));
        const QRegularExpression box("^Critical\\|Fehler\\|Der Druck auf Buero ist "
                                     "fehlgeschlagen!\nDie Datei "
            + QRegularExpression::escape(wd.printDir())
            + "/\\d{4}-Buero-dokument\\.pdf konnte nicht geschrieben werden:\n"
            + QRegularExpression::escape(QString::fromLocal8Bit(strerror(EFBIG))) + "$");
        QVERIFY2(box.match(log.at(1)).hasMatch(), qPrintable(log.at(1)));
    }

    void emptyStockList()
    {
        TestWorkdir wd;
        TestWorkdir::setSetting("Vertragsdrucker", "Buero");
        ReportPrinter printer;
        // A default InventurListe with no articles still prints, with every count and sum at zero.
        QVERIFY(printer.printInventur(InventurListe()));
        QCOMPARE(dialogLog(), QStringList { "Warning|Warnung|Bitte A4 Papier einlegen." });
        const QString text = printedTexts(wd).value(0);
        VERIFY_CONTAINS(text,
            "Summe Verträge 0 Artikel 0 Stück 0 Summe EK 0.00 € Summe VK "
            "0.00 €");
    }
};

// QTEST_MAIN builds the application object and runs each private slot in turn. The moc include
// supplies the meta-object for the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
