/*
 * Tests the stock CSV that the statistics page exports and that the menu uploads to a web server,
 * comparing the results byte for byte. Each test seeds the database in a working folder, then
 * drives either a StatisticsPage or a whole Shell, with a local UploadServer recording what
 * arrives. Dialogs answers the save dialog from a queued value and records every box shown. Tests
 * call Dialogs::takeRecords just before the action they check, so that dialogLog holds only that
 * action's boxes. The expected texts show that the file writes each non-ASCII character as a
 * single byte.
 */
#include "support/pictures.h"
#include "support/sqlitetool.h"
#include "support/statisticsdriver.h"
#include "support/testsupport.h"
#include "support/uploadserver.h"
#include "support/windowdriver.h"

#include "app/paths.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using pages::child;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison later rather than failing here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first. QVERIFY needs a void function, and a failure there returns only
// from this helper, so the calling test carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The second field of every data line: the article names a shop file holds.
QStringList names(const QByteArray &csv)
{
    QStringList found;
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            found << QString::fromLatin1(lines.at(i).split(';').value(1));
    }
    return found;
}

// Chooses the file in the save dialog, then "CSV Exportieren".
void exportTo(StatisticsPage &p, const QString &path)
{
    // The answer must be queued before the click, because the dialog opened by the click takes it.
    Dialogs::setNextAnswer(path);
    p.click("pushButtonExport");
}

// Appears both in the expected multipart body and in the Content-Type header check, so it must
// match the upload's boundary exactly.
const QByteArray kBoundary = "---------------------------193971182219750";

// One contract of two articles, concluded yesterday, and the upload's settings.
void uploadShop()
{
    // Uses the same text format, with milliseconds, as the fixed dates the other tests store.
    const QString gestern
        = QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd hh:mm:ss.zzz");
    TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                      "VALUES (7, 1, '"
        + gestern + "', 5, 90)");
    TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                      "VerkaufsPreis, EinkaufsMenge, Kategorie) VALUES "
                      "(70, 7, 'Vase', 2, 6, 1, 4), (71, 7, 'Krug', 1, 2.5, 3, 4)");
    // The non-ASCII character lets uploadSendsTheForm check how the password is encoded: it must
    // arrive as the single byte \xe4.
    TestWorkdir::setSetting("MasterPasswort", "geheim ä");
    // Points the upload at the local UploadServer.
    TestWorkdir::setSetting("UploadPath", "127.0.0.1");
}

// Lagerplatz holds "Vertr:" plus the contract ID and the article's position within that contract,
// so articles 70 and 71 become 7/1 and 7/2. Prices have two decimals and a point even under the
// German locale.
const QByteArray kUploadCsv
    = "Verkaufsart;Kurzbeschreibung;St\xfc"
      "ck;Zahlungsart;Versandart;Versandkosten;Preis;Zustand;EAN;ISBN;Lagerplatz;Gewicht;"
      "Bild1;Bild2;Bild3;Bild4;Bild5;Beschreibung;Kategorie\r\n"
      "shop;Vase;1;\xdc"
      "berweisung/Paypal;;;6.00;gebraucht;;;Vertr:7/1;;;;;;;;4\r\n"
      "shop;Krug;3;\xdc"
      "berweisung/Paypal;;;2.50;gebraucht;;;Vertr:7/2;;;;;;;;4\r\n";

} // namespace

class TestStockExport : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so number formatting and parsing never depend on the
    // machine's locale.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // --- the shop file ------------------------------------------------------------------------

    void shopCsvBytes()
    {
        TestWorkdir wd;
        // Small pictures of their own sizes, so that each file's bytes differ; their Base64.
        QDir().mkpath(wd.path("bilder"));
        // Saves a PNG under a .jpg name and returns the Base64 of the bytes actually saved. Each
        // width gives different bytes, so a picture put in the wrong column fails the comparison.
        const auto picture = [&wd](const QString &name, int width) {
            QImage image(width, 1, QImage::Format_RGB32);
            image.fill(Qt::blue);
            const QString path = wd.path("bilder/" + name);
            image.save(path, "PNG");
            return readFile(path).toBase64();
        };
        QStringList sieben;
        QList<QByteArray> base64;
        // Seven pictures for five Bild columns: the expected line takes only the first five, so
        // the extra ones must be dropped.
        for (int i = 1; i <= 7; ++i) {
            base64 << picture(QStringLiteral("bild%1.jpg").arg(i), i);
            sieben << wd.path(QStringLiteral("bilder/bild%1.jpg").arg(i));
        }
        const QString a = wd.path("bilder/a.jpg"), b = wd.path("bilder/b.jpg");
        const QByteArray aa = picture("a.jpg", 8), bb = picture("b.jpg", 9);
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (1234, 1, '2026-03-01 09:00:00.000', 5, 90)");
        QSqlQuery insert;
        insert.prepare("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                       "VerkaufsPreis, EinkaufsMenge, EAN, ISBN, Images, Kategorie, "
                       "Beschreibung) VALUES (?, 1234, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
        // Values bind in placeholder order: ID, name, price, quantity, EAN, ISBN, Images,
        // category, description. Row 1 has ';', '\n' and "\r\n" in its texts. Row 2 has an empty
        // entry between two pictures. Row 3 starts with a path that does not exist, and its price
        // of 9.999 must print as "10.00".
        const QVariantList rows[] = {
            { 5001, "Damen;jacke\nrot", 3, 1, "4006381333931", "", sieben.join(','), 0,
                "Zeile 1\r\nZeile 2;x" },
            { 5002, "Stück Öl", 12.5, 2, "a;b", "978-3-16-148410-0", a + ",," + b, 7, "" },
            { 5003, "Buch", 9.999, 1, "", "", "/nicht/da.jpg," + a, 3, "Roman" },
        };
        // Bound values are positional, so each row must list exactly the nine values of the
        // placeholders.
        for (const QVariantList &row : rows) {
            for (const QVariant &value : row)
                insert.addBindValue(value);
            QVERIFY(insert.exec());
        }
        // More pieces sold than delivered: a stock of -2.
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                          "VerkaufsMenge, Artikel) VALUES ('2026-03-05 10:00:00.000', 2, 12.5, "
                          "4, 5002)");
        StatisticsPage p;
        p.calculate(at("2026-03-09 00:00:00"), at("2026-03-10 00:00:00"));
        exportTo(p, wd.path("bestand.csv"));
        // Exactly one box appears, the save dialog, so no warning was shown.
        QCOMPARE(dialogLog(), QStringList("SaveFile|Export Datei wählen|"));
        // Worked cases: "Damen;jacke\nrot" becomes "Damen jacke rot", and "Zeile 1\r\nZeile 2;x"
        // becomes "Zeile 1 Zeile 2 x", so a CRLF turns into one space. "a,,b" keeps Bild2 empty
        // between aa and bb. The missing file leaves Bild1 empty and moves nothing up. Category 0
        // is still written.
        const QByteArray expected
            = "Verkaufsart;Kurzbeschreibung;St\xfc"
              "ck;Zahlungsart;Versandart;Versandkosten;Preis;Zustand;EAN;ISBN;Lagerplatz;Gewicht;"
              "Bild1;Bild2;Bild3;Bild4;Bild5;Beschreibung;Kategorie\r\n"
              "shop;Damen jacke rot;1;\xdc"
              "berweisung/Paypal;;;3.00;gebraucht;4006381333931;;Vertr:1234/1;;"
            + base64.mid(0, 5).join(';')
            + ";Zeile 1 Zeile 2 x;0\r\n"
              "shop;St\xfc"
              "ck \xd6l;-2;\xdc"
              "berweisung/Paypal;;;12.50;gebraucht;a b;978-3-16-148410-0;Vertr:1234/2;;"
            + aa + ";;" + bb
            + ";;;;7\r\n"
              "shop;Buch;1;\xdc"
              "berweisung/Paypal;;;10.00;gebraucht;;;Vertr:1234/3;;;"
            + aa + ";;;;Roman;3\r\n";
        QCOMPARE(readFile(wd.path("bestand.csv")), expected);
        // The page still prints its names as stored.
        QCOMPARE(p.row(p.stock(), 1).at(2), QString("Damen;jacke\nrot"));
    }

    // --- the export ---------------------------------------------------------------------------

    void exportFilters_data()
    {
        // The combo index 0 is for ended contracts, 1 for all and 2 for running ones. The minimum
        // is typed as text, and the expected names follow article ID order.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QStringList>("written");
        const QStringList all
            = { "laufend", "billig", "leer", "vorbereitet", "beendet", "verwaist" };
        QTest::newRow("ended contracts") << 0 << "0" << QStringList { "beendet" };
        QTest::newRow("all contracts") << 1 << "0" << all;
        QTest::newRow("running contracts")
            << 2 << "0" << QStringList { "laufend", "billig", "leer", "vorbereitet", "verwaist" };
        QTest::newRow("from 10 euros")
            << 1 << "10" << QStringList { "laufend", "leer", "vorbereitet", "beendet", "verwaist" };
        // Whole euros: "9.99" rounds to 10, and is never 999.
        QTest::newRow("from 9.99 euros")
            << 1 << "9.99"
            << QStringList { "laufend", "leer", "vorbereitet", "beendet", "verwaist" };
    }

    // Running: Vertragsende NULL, '' or -1, and an article whose contract row is gone.
    void exportFilters()
    {
        QFETCH(int, choice);
        QFETCH(QString, minimum);
        QFETCH(QStringList, written);
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Laufzeit, Vertragsende) "
                          "VALUES (1, 1, '2026-03-01 09:00:00.000', 90, NULL), "
                          "(2, 1, '2026-03-01 10:00:00.000', 90, ''), "
                          "(3, 1, '2026-03-01 11:00:00.000', 90, '-1'), "
                          "(4, 1, '2026-03-01 12:00:00.000', 90, '2026-03-05 12:00:00.000'), "
                          "(5, 1, '2026-03-01 13:00:00.000', 90, '2026-03-06 12:00:00.000')");
        // Only 'billig' costs less than 10, so it is the single name a minimum of 10 drops.
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, VerkaufsPreis, "
                          "EinkaufsMenge) VALUES (1, 1, 'laufend', 10, 1), "
                          "(2, 1, 'billig', 9.99, 1), (3, 2, 'leer', 10, 1), "
                          "(4, 3, 'vorbereitet', 10, 1), (5, 4, 'beendet', 10, 1), "
                          "(6, 5, 'verwaist', 10, 1)");
        StatisticsPage p;
        p.calculate(at("2026-03-09 00:00:00"), at("2026-03-10 00:00:00"));
        // The contract is deleted after calculate, so article 6 still exists but has no contract.
        // The expected rows show it counts as running, not as ended.
        TestWorkdir::exec("DELETE FROM Vertrag WHERE ID = 5");
        pages::type(pages::money(p.page, "spinBoxAbPreis"), minimum);
        // The price is typed before the contract filter is chosen. Both take effect at the export
        // click.
        child<QComboBox>(p.page, "comboBoxVertraege")->setCurrentIndex(choice);
        exportTo(p, wd.path("bestand.csv"));
        QCOMPARE(names(readFile(wd.path("bestand.csv"))), written);
        QCOMPARE(dialogLog(), QStringList("SaveFile|Export Datei wählen|"));
    }

    void exportDialogAndFailures()
    {
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Laufzeit) VALUES "
                          "(1, 1, '2026-03-01 09:00:00.000', 90)");
        TestWorkdir::exec("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, VerkaufsPreis, "
                          "EinkaufsMenge) VALUES (1, 1, 'Vase', 10, 1)");
        StatisticsPage p;
        // Drops the boxes recorded while the page was built.
        Dialogs::takeRecords();

        // The proposal: today's date on the desktop, the shop's filter; cancelled: no file.
        const QStringList before = QDir(desktopFolder()).entryList(QDir::Files);
        // A null answer stands for the user cancelling the dialog.
        Dialogs::setNextAnswer(QVariant());
        p.click("pushButtonExport");
        const QVariantMap call = Dialogs::lastCall();
        QCOMPARE(call.value("dir").toString(),
            QDir(desktopFolder()).filePath(QDate::currentDate().toString("yyyy-MM-dd") + ".csv"));
        QCOMPARE(call.value("filter").toString(), QString("CSV (*.csv)"));
        QCOMPARE(QDir(desktopFolder()).entryList(QDir::Files), before);
        QCOMPARE(dialogLog(), QStringList("SaveFile|Export Datei wählen|"));
        Dialogs::takeRecords();

        // A folder that cannot be written: the warning with the path, and no file.
        writeBytes(wd.path("datei"), "kein Ordner");
        const QString path = wd.path("datei/bestand.csv");
        exportTo(p, path);
        const QStringList log = dialogLog();
        // The save dialog is first and the warning is second.
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.at(1).startsWith("Warning|Fehler|") && log.at(1).contains(path),
            qPrintable(log.at(1)));
        QVERIFY(!QFile::exists(path));

        // An old file is replaced whole.
        writeBytes(wd.path("bestand.csv"), QByteArray(10000, 'x'));
        exportTo(p, wd.path("bestand.csv"));
        QCOMPARE(names(readFile(wd.path("bestand.csv"))), QStringList("Vase"));

        // A full disk keeps the old file; the one box names the system's reason.
        Dialogs::takeRecords();
        const QByteArray old = readFile(wd.path("bestand.csv"));
        {
            // The limit applies only inside this block, so the checks after it read and list files
            // normally. The expected message carries EFBIG's text, the error for writing past a
            // file-size limit.
            FileSizeLimit full(64);
            exportTo(p, wd.path("bestand.csv"));
        }
        QCOMPARE(readFile(wd.path("bestand.csv")), old);
        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Export Datei wählen|",
                "Warning|Fehler|Die Datei " + wd.path("bestand.csv")
                    + " konnte nicht geschrieben werden:\n"
                    + QString::fromLocal8Bit(strerror(EFBIG)) }));
        // No other file starting with "bestand" is left in the folder after the failed write.
        QCOMPARE(
            QDir(wd.path()).entryList({ "bestand*" }, QDir::Files), QStringList("bestand.csv"));
    }

    // A picture path is whatever was typed or chosen. Only a regular file whose bytes are a
    // picture goes into the shop file and to the web server; the shop's database (its whole
    // customer list and the master password) never does under any name, nor does a backup of
    // it, and a device or a pipe never holds up the export. Anything else is an empty column,
    // as for a missing picture.
    void pictureFiles_data()
    {
        // "WORKDIR" is replaced by the working folder's path before use.
        QTest::addColumn<QString>("picture"); // in the working folder
        QTest::addColumn<bool>("embedded"); // the bytes of "bild.png"
        QTest::newRow("a picture") << "bild.png" << true;
        QTest::newRow("a link to a picture") << "link.jpg" << true;
        QTest::newRow("a backup of the database") << "sicherung.jpg" << false;
        QTest::newRow("a text under a picture's name") << "text.jpg" << false;
        QTest::newRow("the live file by name") << "db.sqlite" << false;
        QTest::newRow("the live file by its whole path") << "WORKDIR/db.sqlite" << false;
        QTest::newRow("the live file through a link") << "foto.jpg" << false;
        QTest::newRow("its journal, while another program writes") << "db.sqlite-journal" << false;
        QTest::newRow("a device") << "/dev/zero" << false;
        QTest::newRow("a pipe") << "pipe.jpg" << false;
        QTest::newRow("a folder") << "WORKDIR" << false;
    }
    void pictureFiles()
    {
        QFETCH(QString, picture);
        QFETCH(bool, embedded);
        Shell s;
        uploadShop();
        UploadServer server;
        QVERIFY(s.start());
        // Returns the written path, or an empty string when writing failed.
        const QString png = writePicture(s.dir, "bild.png", Qt::red, QSize(4, 3));
        QVERIFY(!png.isEmpty());
        // A full copy of the live database, with its settings and customers, under a picture's
        // name.
        QVERIFY(QFile::copy(s.dir.path("db.sqlite"), s.dir.path("sicherung.jpg")));
        writeBytes(s.dir.path("text.jpg"), "bild");
        QVERIFY(QFile::link(png, s.dir.path("link.jpg")));
        QVERIFY(QFile::link(s.dir.path("db.sqlite"), s.dir.path("foto.jpg")));
        // Opening a FIFO for reading blocks until a writer appears, so an export that opened it
        // would hang.
        QVERIFY(::mkfifo(QFile::encodeName(s.dir.path("pipe.jpg")).constData(), 0600) == 0);
        picture.replace("WORKDIR", s.dir.path());
        // Article 70 is the vase. The two trailing commas give empty entries, which must stay
        // empty columns.
        QVERIFY(setImages(70, picture + ",,"));
        SqliteTool other(s.dir.path("db.sqlite"));
        // The open transaction with a write creates the journal file, and it stays while the other
        // connection lives, so the upload meets it in use.
        if (picture.endsWith("-journal")) {
            QVERIFY(other.run("BEGIN; INSERT INTO Systemdaten (Name, Wert) VALUES ('x', 'y');"));
            QVERIFY(QFile::exists(s.dir.path("db.sqlite-journal")));
        }
        // The vase's picture columns, from its line in a shop file.
        const auto pictures = [](const QByteArray &csv) {
            const qsizetype line = csv.indexOf("\r\nshop;Vase;");
            return csv.mid(line + 2, csv.indexOf("\r\n", line + 2) - line - 2)
                .split(';')
                .mid(12, 5);
        };
        // Bild1 holds data only when the path leads to the picture's bytes. All other columns stay
        // empty in every row.
        const QList<QByteArray> columns
            = { embedded ? readFile(png).toBase64() : QByteArray(), "", "", "", "" };

        Dialogs::takeRecords();
        s.click("pushButtonUpload");
        // Polls the event loop until the server has recorded the request.
        QTRY_COMPARE(server.requests.size(), 1);
        QCOMPARE(pictures(server.requests.at(0)), columns);
        QTRY_COMPARE(
            dialogLog(), QStringList("Information|Erfolg|Bestand wurde erfolgreich hochgeladen."));

        // The page export must give the same picture columns as the upload.
        StatisticsPage p;
        exportTo(p, s.dir.path("bestand.csv"));
        QCOMPARE(pictures(readFile(s.dir.path("bestand.csv"))), columns);
    }

    // --- the upload ---------------------------------------------------------------------------

    // The menu button sends the stock as of now, byte for byte, and reports the answer.
    void uploadSendsTheForm()
    {
        Shell s;
        uploadShop();
        UploadServer server;
        QVERIFY(s.start());
        Dialogs::takeRecords();
        // Captures debug output from here on, for the checks at the end.
        DebugLines debug;
        s.click("pushButtonUpload");
        QTRY_COMPARE(
            dialogLog(), QStringList("Information|Erfolg|Bestand wurde erfolgreich hochgeladen."));
        QCOMPARE(server.requests.size(), 1);
        const QByteArray request = server.requests.at(0);
        // The head ends at the first empty line. Its lines still end in '\r', which trimmed()
        // removes later.
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        const QList<QByteArray> head = request.left(headEnd).split('\n');
        const QByteArray body = request.mid(headEnd + 4);
        // Three parts in order: the file as "test1.csv", the password, and the submit button. The
        // final boundary carries the closing "--".
        const QByteArray expected = "--" + kBoundary
            + "\r\nContent-Disposition: form-data; name=\"uploaddatei\"; filename=\"test1.csv\""
              "\r\nContent-Type: application/octet-stream\r\n\r\n"
            + kUploadCsv + "\r\n--" + kBoundary
            + "\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\ngeheim \xe4\r\n--"
            + kBoundary
            + "\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nDatei hochladen\r\n--"
            + kBoundary + "--\r\n";
        QCOMPARE(body, expected);
        QCOMPARE(head.at(0).trimmed(), QByteArray("POST /upload.php HTTP/1.1"));
        QStringList fields;
        for (const QByteArray &line : head.mid(1))
            fields << QString::fromLatin1(line.trimmed());
        // Each of the three fields once, as set; the others are the network library's.
        const auto field = [&fields](const char *name) {
            return fields.filter(QRegularExpression(
                QStringLiteral("^%1:").arg(name), QRegularExpression::CaseInsensitiveOption));
        };
        QCOMPARE(field("host"), QStringList("Host: 127.0.0.1"));
        QCOMPARE(field("content-type"),
            QStringList("Content-Type: multipart/form-data; boundary=" + kBoundary));
        QCOMPARE(field("content-length"),
            QStringList("Content-Length: " + QString::number(expected.size())));

        // The debug output names the body's length, never its content.
        QVERIFY(debug.lines().filter(QString::number(expected.size())).size() == 1);
        for (const QString &line : debug.lines())
            QVERIFY2(!line.contains("geheim") && !line.contains("Verkaufsart"), qPrintable(line));
    }

    void uploadFailures_data()
    {
        // Any other value makes the UploadServer answer with that HTTP status, and a 301 counts as
        // a failure too.
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::newRow("refused connection") << 0;
        QTest::newRow("server error") << 500;
        QTest::newRow("moved") << 301;
    }

    void uploadFailures()
    {
        QFETCH(int, status);
        Shell s;
        uploadShop();
        std::unique_ptr<UploadServer> server;
        if (status) {
            server = std::make_unique<UploadServer>(status);
        } else {
            // A port that was free a moment ago.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            Inventur::setUploadPort(probe.serverPort());
        }
        QVERIFY(s.start());
        Dialogs::takeRecords();
        s.click("pushButtonUpload");
        QTRY_COMPARE(dialogLog().size(), 1);
        QVERIFY2(dialogLog().at(0).startsWith(
                     "Information|Problem|Bestand konnte nicht hochgeladen werden.\n"),
            qPrintable(dialogLog().at(0)));
        // Puts port 80 back for the tests that follow.
        Inventur::setUploadPort(80);
    }

    void uploadNeedsBothSettings_data()
    {
        QTest::addColumn<QString>("passwort");
        QTest::addColumn<QString>("server");
        QTest::newRow("no password") << ""
                                     << "127.0.0.1";
        QTest::newRow("no server") << "geheim"
                                   << "";
        QTest::newRow("neither") << ""
                                 << "";
    }

    void uploadNeedsBothSettings()
    {
        QFETCH(QString, passwort);
        QFETCH(QString, server);
        Shell s;
        uploadShop();
        // Overrides the values uploadShop just stored.
        TestWorkdir::setSetting("MasterPasswort", passwort);
        TestWorkdir::setSetting("UploadPath", server);
        // Listens only to show, through its connection count, that nothing is sent.
        UploadServer listening;
        QVERIFY(s.start());
        Dialogs::takeRecords();
        s.click("pushButtonUpload");
        // A fixed wait, because QTRY cannot prove that something never happens.
        QTest::qWait(300);
        QCOMPARE(dialogLog(),
            QStringList("Critical|Fehler|Bitte erstellen sie ein MasterPasswort und geben Sie "
                        "den Server ein."));
        QCOMPARE(listening.connections, 0);
    }

    // Another program holds the database: one short wait and one box about it, nothing sent,
    // and no settings taken for missing because they could not be read.
    void uploadUnderAnotherProgramsLock()
    {
        Shell s;
        uploadShop();
        UploadServer listening;
        QVERIFY(s.start());
        SqliteTool other(s.dir.path("db.sqlite"));
        // The other connection holds the exclusive lock until it is destroyed at the end of the
        // test.
        QVERIFY(other.run("BEGIN EXCLUSIVE;"));
        Dialogs::takeRecords();
        s.click("pushButtonUpload");
        QTest::qWait(300);
        // Takes and clears the records, keeping the fields that the checks below use.
        const QList<Dialogs::Record> shown = Dialogs::takeRecords();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QString("SQL-Fehler"));
        QVERIFY2(shown[0].busy
                && shown[0].text.startsWith(
                    "Ein anderes Programm greift gerade auf die Datenbank zu.\n"),
            qPrintable(shown[0].text));
        QCOMPARE(listening.connections, 0);
    }

    // Whatever period the statistics page shows, the menu sends the stock as of now.
    void uploadSendsTheStockOfNow()
    {
        Shell s;
        uploadShop();
        UploadServer server;
        QVERIFY(s.start());
        // Queued before the keys, for any dialog the Inventur page opens on the way.
        Dialogs::setNextAnswer(QString());
        s.key("9");
        QCOMPARE(s.page(), QString("swInventur"));
        // Sets the page's period to yesterday, which ends before the sale below.
        s.field<QPushButton>("swInventur", "pushButtonGestern")->click();
        s.key("Esc");
        // The vase is sold today, after the end of the period the page shows.
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                          "VerkaufsMenge, Artikel) VALUES ('"
            + QDateTime::currentDateTime().addSecs(-2).toString("yyyy-MM-dd hh:mm:ss.zzz")
            + "', 2, 6, 1, 70)");
        Dialogs::takeRecords();
        s.click("pushButtonUpload");
        QTRY_COMPARE(server.requests.size(), 1);
        QVERIFY(server.requests.at(0).contains("shop;Krug;3;"));
        QVERIFY(!server.requests.at(0).contains("Vase"));
        // Waits for the result box, so the upload has finished before the test ends.
        QTRY_COMPARE(dialogLog().size(), 1);
    }
};

// Builds the application and runs each private slot in turn, with init before each. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStockExport)
#include "tst_stockexport.moc"
