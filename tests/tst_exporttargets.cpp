// No file the program saves for the user is ever the shop's database or one SQLite keeps
// beside it, whatever name the clerk chose or a folder holds.

#include "printing/csvexport.h"
#include "support/servicesdriver.h"
#include "support/statisticsdriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <unistd.h>

namespace {

enum class Export { Contract, Stock, AutomaticContract, PrintFolder };
enum class Target { LiveFile, Journal, Link };

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder, links and hidden files included, with where a link points.
QStringList entriesOf(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        entries << info.fileName() + (info.isSymLink() ? " -> " + info.symLinkTarget() : "");
    return entries;
}

// At a name of the program's own choosing: the live file under that name (a second hard
// link), a link to the journal's name, or a link to the live file.
void placeAt(const QString &path, Target target, const QString &live)
{
    switch (target) {
    case Target::LiveFile:
        QVERIFY(
            ::link(QFile::encodeName(live).constData(), QFile::encodeName(path).constData()) == 0);
        break;
    case Target::Journal:
        QVERIFY(QFile::link(live + "-journal", path));
        break;
    case Target::Link:
        QVERIFY(QFile::link(live, path));
        break;
    }
}

QString refusal(const QString &path, Target target)
{
    return "Die Datei " + path
        + (target == Target::Journal ? " gehört zur Datenbank des Programms: SQLite hält sie "
                                       "für deren Journal oder Protokoll."
                                     : " ist die Datenbank des Programms selbst.")
        + "\nBitte wählen Sie einen anderen Namen oder einen anderen Ordner.";
}

// The file a refusal box names.
QString pathIn(const QString &box)
{
    static const QRegularExpression named("Die Datei (.*) (ist|gehört) ");
    return named.match(box).captured(1);
}

// The automatic export names its file after the moment: links wait at every name of the next
// seconds. A machine so slow that the export comes later finds none, writes its file, and
// tries again.
QString exportOverLinks(const QString &folder, Target target, const QString &live)
{
    for (int round = 0; round < 20; ++round) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QDateTime start = QDateTime::currentDateTime();
        for (int ms = 0; ms < 3000; ++ms) {
            placeAt(QDir(folder).filePath(start.addMSecs(ms).toString("yyyy-MM-dd_hh-mm-ss-zzz_")
                        + QString::number(ShopFixture::vertragLaufend) + ".csv"),
                target, live);
        }
        Dialogs::takeRecords();
        if (!exportVertrag(ShopFixture::vertragLaufend, folder)) {
            return pathIn(dialogLog().value(0));
        }
        if (QDir(folder).entryList(QDir::Files | QDir::System).size() == 3000)
            return QString(); // written through one of them
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Export)
Q_DECLARE_METATYPE(Target)

class TestExportTargets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // The clerk's choice in the save dialog, a configured folder, the print folder: the live
    // file, its journal's name and a link to it under another name are refused with one box,
    // nothing is written and the shop's data stay as they were. The print folder never takes
    // a name that is there, so there only the link to the journal's free name is refused.
    void theShopsDatabaseIsNoTarget_data()
    {
        QTest::addColumn<Export>("kind");
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("refused");
        const std::pair<Export, const char *> exports[]
            = { { Export::Contract, "contract CSV through the dialog" },
                  { Export::Stock, "stock CSV" },
                  { Export::AutomaticContract, "contract CSV into the export folder" },
                  { Export::PrintFolder, "print folder" } };
        const std::pair<Target, const char *> targets[] = { { Target::LiveFile, "the live file" },
            { Target::Journal, "its journal" }, { Target::Link, "a link to it" } };
        for (const auto &[kind, exportName] : exports) {
            for (const auto &[target, targetName] : targets) {
                QTest::addRow("%s, %s", exportName, targetName)
                    << kind << target << (kind != Export::PrintFolder || target == Target::Journal);
            }
        }
    }
    void theShopsDatabaseIsNoTarget()
    {
        QFETCH(Export, kind);
        QFETCH(Target, target);
        QFETCH(bool, refused);
        ServiceDesk desk;
        TestWorkdir::setPrinters();
        StatisticsPage stock;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend);
        const QString live = desk.dir.path("db.sqlite");
        // What the clerk types into the save dialog.
        QString chosen = target == Target::LiveFile ? live
            : target == Target::Journal             ? live + "-journal"
                                                    : desk.dir.path("kasse.csv");
        if (target == Target::Link && (kind == Export::Contract || kind == Export::Stock))
            QVERIFY(QFile::link(live, chosen));
        const QDir printDir(desk.dir.printDir());
        // The print folder's numbers count on across the run: a first print shows where they
        // stand, and the next two names are taken.
        if (kind == Export::PrintFolder) {
            desk.click("pushButton_print");
            const QStringList first = desk.dir.printedFiles();
            QCOMPARE(first.size(), 2);
            for (const QString &file : first)
                QVERIFY(QFile::remove(printDir.filePath(file)));
            const int last = first.last().section('-', 0, 0).toInt();
            for (int job = last + 1; job <= last + 2; ++job) {
                placeAt(
                    printDir.filePath(QString("%1-Buero-dokument.pdf").arg(job, 4, 10, QChar('0'))),
                    target, live);
            }
        }
        QDir().mkpath(desk.dir.path("export"));
        const QByteArray before = readFile(live);
        const QStringList files = entriesOf(desk.dir.path());
        const QStringList printFiles = entriesOf(desk.dir.printDir());
        Dialogs::takeRecords();

        const QString saveDialog = "SaveFile|Export Datei wählen|";
        QStringList expected;
        switch (kind) {
        case Export::Contract:
            Dialogs::setNextAnswer(QStringList { chosen, "Kassenexport (*.csv)" });
            desk.click("pushButtonExport");
            expected = QStringList { saveDialog, "Warning|Fehler|" + refusal(chosen, target) };
            break;
        case Export::Stock:
            Dialogs::setNextAnswer(chosen);
            stock.click("pushButtonExport");
            expected = QStringList { saveDialog, "Warning|Fehler|" + refusal(chosen, target) };
            break;
        case Export::AutomaticContract:
            chosen = exportOverLinks(desk.dir.path("export"), target, live);
            QVERIFY2(!chosen.isEmpty(), qPrintable(dialogLog().join('\n')));
            expected = QStringList { "Warning|Fehler|" + refusal(chosen, target) };
            break;
        case Export::PrintFolder:
            desk.click("pushButton_print");
            chosen = pathIn(dialogLog().value(0));
            QVERIFY(!refused || QFileInfo(chosen).dir() == printDir);
            if (refused)
                expected = QStringList { "Critical|Fehler|Der Druck auf Buero ist "
                                         "fehlgeschlagen!\n"
                    + refusal(chosen, target) };
            break;
        }

        QCOMPARE(dialogLog(), expected);
        if (!refused) {
            // The contract and its copy under the next free names.
            QStringList printed = entriesOf(printDir.path());
            for (const QString &entry : printFiles)
                printed.removeOne(entry);
            QCOMPARE(printed.size(), 2);
            for (const QString &file : printed)
                QVERIFY(readFile(printDir.filePath(file)).startsWith("%PDF"));
        }
        // The database as it was, in its place, still taking writes; no file beside it.
        QCOMPARE(readFile(live), before);
        QCOMPARE(entriesOf(desk.dir.path()), files);
        if (refused)
            QCOMPARE(entriesOf(printDir.path()), printFiles);
        QVERIFY(!QFileInfo::exists(live + "-journal"));
        TestWorkdir::exec("UPDATE Kunde SET Name = 'Neu' WHERE ID = 1");
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
    }

    // Nor a name SQLite takes for the journal or log of another database, there or not yet:
    // the next program to open that database would overwrite or delete the file.
    void companionNameOfAnotherDatabaseIsNoTarget_data()
    {
        QTest::addColumn<Export>("kind");
        QTest::addColumn<QString>("name"); // in the archive folder
        QTest::newRow("contract CSV named as a backup's journal")
            << Export::Contract << "montag.sqlite-journal";
        QTest::newRow("stock CSV named as a log, in capitals") << Export::Stock << "bestand-WAL";
    }
    void companionNameOfAnotherDatabaseIsNoTarget()
    {
        QFETCH(Export, kind);
        QFETCH(QString, name);
        ServiceDesk desk;
        StatisticsPage stock;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend);
        QVERIFY(QDir(desk.dir.path()).mkdir("archiv"));
        const QString chosen = desk.dir.path("archiv/" + name);
        const QString database = chosen.chopped(name.size() - name.lastIndexOf('-'));
        Dialogs::takeRecords();
        if (kind == Export::Contract) {
            Dialogs::setNextAnswer(QStringList { chosen, "Kassenexport (*.csv)" });
            desk.click("pushButtonExport");
        } else {
            Dialogs::setNextAnswer(chosen);
            stock.click("pushButtonExport");
        }

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Export Datei wählen|",
                "Warning|Fehler|SQLite hielte die Datei " + chosen
                    + " für das Journal oder Protokoll der Datenbank " + database
                    + " und würde sie überschreiben oder löschen, sobald jemand diese Datenbank "
                      "öffnet.\nBitte wählen Sie einen anderen Namen." }));
        QCOMPARE(entriesOf(desk.dir.path("archiv")), QStringList());
    }
};

QTEST_MAIN(TestExportTargets)
#include "tst_exporttargets.moc"
