// Every statement of every clerk action fails once. Each action of the table runs first without
// a fault, on a fresh copy of a small shop, in a fresh main window driven by its keys: that run
// counts its statements K and leaves the reference (the database, every table, with the time
// stamps the clock makes normalised; the files it wrote; the upload's request). Then K runs, one
// per statement, each on a fresh copy with that statement failing (support/readfault.h). The
// clerk answers every box with its default, and the questions that are the action itself with
// Yes, and goes on typing. After each run:
//   - the database is as before the action or as after the run without a fault;
//   - every file written is one the run without a fault wrote, the same;
//   - a box that reports success only with the database as after the run without a fault;
//   - no box while a transaction is open, and none left open at the end;
//   - no box while a read of any connection still steps (it holds the file's shared lock).
// The run without a fault must reach what its row names (its last write, or for an action that
// writes nothing the last statement it needs): a row that stops short, at a question answered
// No or at a refusal, would sweep nothing of its write and pass.
// Every violation is listed with the action, k, the failing statement and what was wrong.

#include "support/printhelpers.h"
#include "support/readfault.h"
#include "support/shopfixture.h"
#include "support/tilldriver.h"
#include "support/uploadserver.h"
#include "support/windowdriver.h"

#include "app/database.h"
#include "app/textcodec.h"
#include "statistics/inventur.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace pages;

namespace {

const char *const kBase = "base.sqlite"; // the shop every run starts from
const char *const kSource = "quelle.sqlite"; // the backup a restore brings back
const char *const kJournal = "journal.csv";
const char *const kOut = "out"; // where the clerk saves exports and backups
constexpr qint64 kExpired = 104; // Beispiel's contract, run out months ago

// ---- what a run leaves ------------------------------------------------------------------------

// Time stamps of today are the clock's; earlier ones are the shop's data.
QString normalised(QString text)
{
    const QDate now = QDate::currentDate();
    static const QRegularExpression iso(
        QStringLiteral("(\\d{4}-\\d{2}-\\d{2})[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?"));
    static const QRegularExpression german(
        QStringLiteral("(\\d{2}\\.\\d{2}\\.\\d{4}),? \\d{2}:\\d{2}(:\\d{2})?"));
    for (const auto *pattern : { &iso, &german }) {
        const QString today = now.toString(pattern == &iso ? "yyyy-MM-dd" : "dd.MM.yyyy");
        QString out;
        qsizetype from = 0;
        auto it = pattern->globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(from, m.capturedStart() - from);
            // Earlier days keep their minute: an imported sale's seconds are the clock's.
            out += m.captured(1) == today ? QStringLiteral("<jetzt>")
                                          : m.captured(0).left(m.captured(1).size() + 6);
            from = m.capturedEnd();
        }
        text = out + text.mid(from);
    }
    return text;
}

// Every row of every table (and the schema), one sorted line each.
QStringList dump(const QString &file)
{
    static int serial = 0;
    QStringList lines;
    if (!QFile::exists(file))
        return { QStringLiteral("<no file>") };
    ScopedConnection connection(QStringLiteral("dump%1").arg(++serial), file, true);
    QSqlQuery tables(connection.db());
    if (!tables.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
        return { QStringLiteral("<unreadable: %1>").arg(tables.lastError().text()) };
    QStringList names;
    while (tables.next()) {
        lines << QStringLiteral("schema|%1|%2|%3")
                     .arg(tables.value(0).toString(), tables.value(1).toString(),
                         tables.value(2).toString());
        if (tables.value(0).toString() == QLatin1String("table"))
            names << tables.value(1).toString();
    }
    for (const QString &name : names) {
        QSqlQuery rows(connection.db());
        if (!rows.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(name)))
            return { QStringLiteral("<unreadable %1: %2>").arg(name, rows.lastError().text()) };
        QStringList tableLines;
        while (rows.next()) {
            QStringList values { name };
            for (int i = 0; i < rows.record().count(); ++i)
                values << (rows.isNull(i) ? QStringLiteral("NULL")
                                          : normalised(rows.value(i).toString()));
            tableLines << values.join(QLatin1Char('|'));
        }
        tableLines.sort();
        lines += tableLines;
    }
    return lines;
}

// The first line where two dumps part, for the report.
QString firstDifference(const QStringList &a, const QStringList &b)
{
    for (int i = 0; i < qMax(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("\"%1\" where the run without the fault has \"%2\"")
                .arg(a.value(i, "<end>"), b.value(i, "<end>"));
    return QString();
}

// A written file as it is compared: a database by its rows, a PDF by its text, the rest as
// text, each with the clock's time stamps normalised.
QString content(const QString &path)
{
    if (path.endsWith(QLatin1String(".sqlite")))
        return dump(path).join(QLatin1Char('\n'));
    if (path.endsWith(QLatin1String(".pdf"))) {
        // The same job gives the same bytes but for the moment it was written: read once.
        static QHash<QByteArray, QString> texts;
        static const QRegularExpression created(QStringLiteral("/CreationDate \\([^)]*\\)"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray key = QCryptographicHash::hash(
            QString::fromLatin1(file.readAll()).remove(created).toLatin1(),
            QCryptographicHash::Sha1);
        if (!texts.contains(key)) {
            static const QRegularExpression clock(
                QStringLiteral("\\b\\d{1,2}:\\d{2}(:\\d{2})?\\b"));
            texts.insert(
                key, collapsed(normalised(pdfText(path))).replace(clock, QStringLiteral("<zeit>")));
        }
        return texts.value(key);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? normalised(fromCp1252(file.readAll())) : QString();
}

struct Outcome
{
    QStringList db;
    // Written files by name; printed PDFs by their text alone, as their numbers follow the
    // order of the jobs.
    QMap<QString, QString> files;
    QStringList printed;
    QList<Dialogs::Record> boxes;
    QStringList boxesUnderTransaction;
    QStringList boxesUnderStatement;
    bool leftOpen = false;
    int statements = 0;
    QStringList texts;
    bool struck = false;
};

// ---- the clerk ----------------------------------------------------------------------------

struct Run
{
    WindowDriver &w;
    const QString folder;
    QString path(const QString &name) const { return QDir(folder).filePath(name); }
    template <class T = QWidget> T *field(const char *page, const char *name)
    {
        return w.field<T>(page, name);
    }
    // Into the field, as the clerk clicks into it and types.
    void typeInto(const char *page, const char *name, const QString &text)
    {
        QWidget *f = field(page, name);
        if (!f)
            return;
        f->setFocus();
        type(f, text);
    }
    void press(const char *page, const char *name)
    {
        if (auto *b = field<QAbstractButton>(page, name))
            click(b);
    }
    void returnKey()
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w.window.get(), Qt::Key_Return);
    }
    // A tick in the row of the contract; a row that is not listed is left alone.
    void tick(const char *page, qint64 vertrag, int column)
    {
        auto *table = field<QTableWidget>(page, "tableWidget");
        const auto found = table ? table->findItems(QString::number(vertrag), Qt::MatchExactly)
                                 : QList<QTableWidgetItem *>();
        if (!found.isEmpty())
            clickCheckBox(table, found.first()->row(), column);
    }
};

// The clerk's answer to a box or dialog: an invalid value leaves the default.
using Answer = std::function<QVariant(const Dialogs::Record &)>;

struct Action
{
    const char *name;
    // What the run without a fault reaches, in this order: a part of each statement's SQL, the
    // last write and, inside a transaction, its COMMIT.
    QStringList reaches;
    std::function<void(Run &)> keys;
    Answer answer = nullptr;
    // Another action whose state after it is a stage of this one (the restore's backup first).
    const char *stage = nullptr;
};

QVariant yesTo(const Dialogs::Record &r, const char *question)
{
    return r.kind == Dialogs::Kind::Question && r.text.contains(QString::fromUtf8(question))
        ? QVariant(int(QMessageBox::Yes))
        : QVariant();
}

// Where the clerk saves a backup, the restore's and the reset's first.
QVariant backupTarget(const Dialogs::Record &box)
{
    return box.kind == Dialogs::Kind::SaveFile
        ? QVariant(QDir::current().filePath("out/sicherung.sqlite"))
        : QVariant();
}

void sell(Run &r, const char *page, int vertrag, int artikel, const QString &preis = QString())
{
    r.typeInto(page, "spinBoxVertrag", QString::number(vertrag));
    r.typeInto(page, "spinBoxArtikel", QString::number(artikel));
    if (!preis.isEmpty())
        r.typeInto(page, "doubleSpinBoxPreis", preis);
    r.returnKey();
    // "Bestätigen" by its key clicks the button animated: the click comes from the event loop.
    if (auto *ok = r.field<QPushButton>(page, "pushButton"))
        if (!QTest::qWaitFor([ok] { return !ok->isDown(); }))
            qWarning("the sale's button stays down");
}

void services(Run &r, int vertrag, int position)
{
    if (!r.w.enter(Qt::Key_2, "swService"))
        return;
    r.typeInto("swService", "spinBox_vertr", QString::number(vertrag));
    if (position != 1)
        r.typeInto("swService", "spinBox_art", QString::number(position));
}

// A services action: the lamp (102/3), one field typed, its button.
Action serviceChange(const char *name, const QStringList &reaches, const char *fieldName,
    const QString &text, const char *button, int vertrag = ShopFixture::vertragLaufend,
    int position = ShopFixture::lampe.nr, Answer answer = nullptr)
{
    const QByteArray f(fieldName ? fieldName : ""), b(button);
    return { name, reaches,
        [=](Run &r) {
            services(r, vertrag, position);
            if (!f.isEmpty())
                r.typeInto("swService", f.constData(), text);
            r.press("swService", b.constData());
        },
        answer };
}

void payout(Run &r, int column)
{
    if (!r.w.enter(Qt::Key_4, "swSellout"))
        return;
    r.typeInto("swSellout", "lineEditKNR", QString::number(ShopFixture::kundeMuster));
    r.tick("swSellout", ShopFixture::vertragLaufend, column);
    r.press("swSellout", "pushButtonPrint");
}

void intake(Run &r, const char *finish)
{
    if (!r.w.enter(Qt::Key_1, "swArrive"))
        return;
    r.typeInto("swArrive", "lineEditNA", "Krause");
    r.typeInto("swArrive", "lineEditVNA", "Lena");
    auto &page = *r.w.page<QWidget>("swArrive");
    for (const char *article : { "Teller", "Vase" }) {
        type(edit(page, "lineEditBZ"), article);
        type(spin(page, "spinBoxME"), "2");
        type(money(page, "doubleSpinBoxEk"), "10");
        click(button(page, "pushButtonNeuArt"));
    }
    r.press("swArrive", finish);
}

const QList<Action> &actions()
{
    enum { Auszahlen = 5, Vorbereiten = 6, Beenden = 7, AbgelaufenBeenden = 6 };
    static const QList<Action> list = {
        { "sale", { "INSERT INTO Verkauf", "COMMIT" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_3, "swSell"))
                    sell(r, "swSell", ShopFixture::vertragLaufend, ShopFixture::lampe.nr, "12,50");
            } },
        { "sale of a bought article", { "INSERT INTO Verkauf", "COMMIT" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_3, "swSell"))
                    sell(r, "swSell", ShopFixture::vertragAnkauf, ShopFixture::jeans.nr);
            } },
        { "write-off", { "INSERT INTO Verkauf", "COMMIT" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_A, "swAustragen"))
                    sell(r, "swAustragen", ShopFixture::vertragBeendet, ShopFixture::wollschal.nr);
            } },
        { "sale's deletion", { "DELETE FROM Verkauf", "COMMIT" },
            [](Run &r) {
                if (!r.w.enter(Qt::Key_3, "swSell"))
                    return;
                auto *table = r.field<QTableWidget>("swSell", "tableWidgetVerkauf");
                // The boots' sale, unpaid, yesterday (the fixture's key).
                const QString key
                    = QDateTime(QDate::currentDate().addDays(-1), QTime(11, 45, 10, 500))
                          .toString("yyyy-MM-dd hh:mm:ss.zzz");
                const auto found = table->findItems(key, Qt::MatchExactly);
                if (!found.isEmpty()) {
                    table->scrollToItem(found.first());
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                        table->visualItemRect(found.first()).center());
                }
                r.press("swSell", "pushButtonLoeschen");
            } },
        { "journal import", { "INSERT INTO Verkauf", "INSERT INTO Verkauf", "COMMIT" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_3, "swSell"))
                    r.press("swSell", "toolButtonImport");
            },
            [](const Dialogs::Record &box) {
                return box.kind == Dialogs::Kind::OpenFile
                    ? QVariant(QDir::current().filePath(QLatin1String(kJournal)))
                    : QVariant();
            } },
        { "intake and conclusion", { "INSERT INTO Artikel", "INSERT INTO Artikel", "COMMIT" },
            [](Run &r) { intake(r, "pushButtonVertrAbsch"); } },
        { "cash purchase", { "INSERT INTO Artikel", "INSERT INTO Artikel", "COMMIT" },
            [](Run &r) { intake(r, "pushButton_einkauf"); } },
        serviceChange("services: price", { "UPDATE Artikel SET EinkaufsPreis" }, "doubleSpinBoxVk",
            "30", "pushButtonChangePrice"),
        serviceChange("services: quantity", { "UPDATE Artikel SET EinkaufsMenge" }, "spinBox_lm",
            "4", "pushButtonChangeStock"),
        serviceChange("services: name", { "UPDATE Artikel SET Bezeichnung" }, "lineEdit_bz",
            "Stehlampe", "pushButton_bz"),
        serviceChange("services: description", { "UPDATE Artikel SET Beschreibung" },
            "textEditBeschreibung", "Messing, poliert", "pushButtonBeschreibung"),
        serviceChange("services: EAN", { "UPDATE Artikel SET EAN" }, "lineEditEAN", "4012345678901",
            "pushButtonEAN"),
        serviceChange("services: category", { "UPDATE Artikel SET Kategorie" }, "spinBoxKategorie",
            "5", "pushButtonKategorie"),
        serviceChange("services: pictures", { "UPDATE Artikel SET Images" }, "lineEditImages",
            "/bilder/lampe.png", "pushButtonImages"),
        serviceChange("services: return", { "INSERT INTO Zurueckgegeben" }, "spinBox_given_back",
            "1", "pushButton_given_back"),
        // The contract's articles for the paper, then the printer's settings.
        serviceChange("services: reprint",
            { "FROM Artikel WHERE Vertrag = :0 ORDER BY ID", "FROM Systemdaten" }, nullptr,
            QString(), "pushButton_print", ShopFixture::vertragLaufend, 1),
        serviceChange("services: deletion", { "DELETE FROM Vertrag", "COMMIT" }, nullptr, QString(),
            "pushButtonDelete", ShopFixture::vertragAnkauf, 1,
            [](const Dialogs::Record &box) { return yesTo(box, "Wollen Sie fortfahren"); }),
        // The articles with their sales, for the file.
        serviceChange("services: export", { "SUM(V.VerkaufsMenge" }, nullptr, QString(),
            "pushButtonExport", ShopFixture::vertragLaufend, 1,
            [](const Dialogs::Record &box) {
                return box.kind == Dialogs::Kind::SaveFile ? QVariant(QStringList {
                           QDir::current().filePath("out/vertrag.csv"), "Kassenexport (*.csv)" })
                                                           : QVariant();
            }),
        { "payout", { "UPDATE Verkauf SET Auszahldatum", "COMMIT" },
            [](Run &r) { payout(r, Auszahlen); } },
        { "payout, end prepared", { "UPDATE Vertrag SET Vertragsende", "COMMIT" },
            [](Run &r) { payout(r, Vorbereiten); } },
        { "payout, contract ended", { "UPDATE Artikel SET EinkaufsPreis = 0", "COMMIT" },
            [](Run &r) { payout(r, Beenden); } },
        { "ending expired contracts", { "UPDATE Vertrag SET Vertragsende", "COMMIT" },
            [](Run &r) {
                if (!r.w.enter(Qt::Key_8, "swAbgelaufene"))
                    return;
                r.tick("swAbgelaufene", kExpired, AbgelaufenBeenden);
                r.press("swAbgelaufene", "pushButton_beenden");
            } },
        { "settings save", { "INSERT INTO Verkaufspreis", "COMMIT" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_0, "swSettings"))
                    r.press("swSettings", "pushButton_save");
            } },
        { "customer edit", { "UPDATE Kunde SET" },
            [](Run &r) {
                if (!r.w.enter(Qt::Key_5, "swKunden"))
                    return;
                r.typeInto(
                    "swKunden", "spinBox_KundeNr", QString::number(ShopFixture::kundeBeispiel));
                r.typeInto("swKunden", "lineEdit_Name", "Beispiel-Berg");
                r.press("swKunden", "pushButton");
            },
            [](const Dialogs::Record &box) { return yesTo(box, "Wollen Sie fortfahren"); } },
        { "customer deletion", { "DELETE FROM Kunde" },
            [](Run &r) {
                if (!r.w.enter(Qt::Key_5, "swKunden"))
                    return;
                r.typeInto("swKunden", "spinBox_KundeNr", "3");
                r.press("swKunden", "pushButton_remove");
            },
            [](const Dialogs::Record &box) { return yesTo(box, "wirklich löschen"); } },
        // The stock list, then the printer's settings for the two documents.
        { "statistics, stock list printed and exported",
            { "SELECT count(*) FROM Artikel", "FROM Systemdaten" },
            [](Run &r) {
                if (!r.w.enter(Qt::Key_9, "swInventur"))
                    return;
                for (const char *button : { "pushButtonCalculate", "pushButtonPrintStat",
                         "pushButtonPrintInv", "pushButtonExport" })
                    r.press("swInventur", button);
            },
            [](const Dialogs::Record &box) {
                return box.kind == Dialogs::Kind::SaveFile
                    ? QVariant(QDir::current().filePath("out/bestand.csv"))
                    : QVariant();
            } },
        // The stock list, then the master password and the server it is sent with.
        { "upload", { "SELECT count(*) FROM Artikel", "FROM Systemdaten", "FROM Systemdaten" },
            [](Run &r) {
                if (!r.w.toMenu())
                    return;
                r.w.click("pushButtonUpload");
                // The reply comes through the event loop.
                const bool answered = QTest::qWaitFor(
                    [&r] {
                        for (auto *reply : r.w.window->findChildren<QNetworkReply *>())
                            if (!reply->isFinished())
                                return false;
                        return true;
                    },
                    20000);
                if (!answered)
                    qWarning("the upload had no answer");
                QTest::qWait(10);
            } },
        // The copy checked, then the live file's date.
        { "backup", { "PRAGMA quick_check", "UPDATE Systemdaten SET Wert" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_6, "swBackup"))
                    r.press("swBackup", "pushButtonSichern");
            },
            backupTarget },
        // The live file out of WAL mode, then, under the write lock of the backup's pages, the
        // safety copy dated and checked.
        { "restore",
            { "PRAGMA journal_mode = DELETE", "UPDATE Systemdaten SET Wert", "PRAGMA quick_check" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_6, "swBackup"))
                    r.press("swBackup", "pushButtonWiederherstellen");
            },
            [](const Dialogs::Record &box) {
                if (box.kind == Dialogs::Kind::OpenFile)
                    return QVariant(QDir::current().filePath(QLatin1String(kSource)));
                return backupTarget(box);
            },
            "backup" },
        // The master password, the backup first, then the five tables made anew, with the
        // backup's date.
        { "reset", { "CREATE TABLE Zurueckgegeben", "UPDATE Systemdaten SET Wert", "COMMIT" },
            [](Run &r) {
                if (r.w.enter(Qt::Key_6, "swBackup"))
                    r.press("swBackup", "pushButton");
            },
            backupTarget, "backup" },
    };
    return list;
}

// The passwords the clerk knows: the shop has no Passwort and the MasterPasswort "Chef".
QVariant knownPassword(const Dialogs::Record &box)
{
    if (box.kind != Dialogs::Kind::Text)
        return QVariant();
    if (box.title == QLatin1String("Passwort"))
        return QString("");
    if (box.title == QLatin1String("MasterPasswort"))
        return QString("Chef");
    return QVariant();
}

bool reportsSuccess(const Dialogs::Record &box)
{
    return box.text.contains(QLatin1String("erfolgreich"), Qt::CaseInsensitive)
        || box.title.startsWith(QLatin1String("Erfolg"));
}

// The first of what a row names that the statements do not reach in its order; empty when
// they reach all.
QString notReached(const QStringList &reaches, const QStringList &statements)
{
    qsizetype next = 0;
    for (const QString &sql : statements)
        if (next < reaches.size() && sql.contains(reaches.at(next)))
            ++next;
    return reaches.value(next);
}

QString boxText(const Dialogs::Record &box)
{
    return QStringLiteral("%1|%2|%3")
        .arg(Dialogs::kindName(box.kind), box.title, box.text)
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

class TestReadFault : public QObject
{
    Q_OBJECT

    static inline QtMessageHandler s_previous = nullptr;
    std::unique_ptr<TestWorkdir> m_dir;
    std::unique_ptr<UploadServer> m_server;
    QStringList m_before;
    QMap<QString, Outcome> m_references;

    void removeFolder(const QString &name)
    {
        QDir(m_dir->path(name)).removeRecursively();
        QDir().mkpath(m_dir->path(name));
    }

    // The shop, the files the actions read, and the backup the restore brings back.
    void prepareShop()
    {
        const ShopFixture shop;
        TestWorkdir::setPrinters();
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        TestWorkdir::setSetting("UploadPath", "127.0.0.1");
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        // A shop whose settings page was opened before: its entry adds missing rows on its own,
        // apart from any save.
        TestWorkdir::setSetting("PrintFormat", "false");
        TestWorkdir::setSetting("LabelSize", "0");
        TestWorkdir::setSetting("AutoExportPath", "");
        TestWorkdir::exec("INSERT INTO Kunde (ID, Name, Vorname) VALUES (3, 'Ohne', 'Vertrag')");
        TestWorkdir::exec(QStringLiteral("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, "
                                         "Laufzeit) VALUES (%1, %2, '%3', 5, 90)")
                              .arg(kExpired)
                              .arg(ShopFixture::kundeBeispiel)
                              .arg(shop.stamp(200, QTime(10, 0))));
        TestWorkdir::exec(QStringLiteral("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, "
                                         "EinkaufsPreis, VerkaufsPreis, EinkaufsMenge) VALUES "
                                         "(9, %1, 'Teller', 2.5, 6, 4)")
                              .arg(kExpired));
        TestWorkdir::exec(QStringLiteral("INSERT INTO Verkauf (DateTime, EinkaufsPreis, "
                                         "VerkaufsPreis, VerkaufsMenge, Artikel) VALUES "
                                         "('%1', 2.5, 6, 1, 9)")
                              .arg(shop.stamp(150, QTime(11, 0))));
        const QString yesterday = QDate::currentDate().addDays(-1).toString("dd.MM.yy");
        QFile journal(m_dir->path(kJournal));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(toCp1252(QStringList { kJournalHeader,
                                   journalLine(yesterday, "09:00", "1", "Vertr:102/3", "24,00"),
                                   journalLine(yesterday, "09:30", "1", "Vertr:103/3", "") }
                                   .join("\r\n")
            + "\r\n"));
        journal.close();
        QVERIFY(upgradeSchema());
        QSqlDatabase::database().close();
        QVERIFY(QFile::copy(m_dir->path("db.sqlite"), m_dir->path(kBase)));
        QVERIFY(QFile::copy(m_dir->path("db.sqlite"), m_dir->path(kSource)));
        {
            ScopedConnection source(QStringLiteral("source"), m_dir->path(kSource));
            QSqlQuery query(source.db());
            QVERIFY(query.exec("INSERT INTO Kunde (ID, Name, Vorname) VALUES (9, 'Aus', "
                               "'Sicherung')"));
        }
        m_before = dump(m_dir->path(kBase));
    }

    // One run of the action on a fresh copy of the shop, statement k failing (none for 0).
    Outcome runOnce(const Action &action, int k)
    {
        Outcome o;
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        for (const char *name :
            { "db.sqlite", "db.sqlite-journal", "db.sqlite-wal", "db.sqlite-shm" })
            QFile::remove(m_dir->path(name));
        QFile::copy(m_dir->path(kBase), m_dir->path("db.sqlite"));
        removeFolder("print");
        removeFolder(kOut);
        m_server->requests.clear();
        openDatabase();
        ReadFault::install();
        upgradeSchema(); // forgets a postponed upgrade of the run before

        WindowDriver w;
        if (!w.start())
            qWarning("the main window did not become active");
        Run run { w, m_dir->path() };
        Dialogs::takeRecords();
        Dialogs::clearAnswers();
        Dialogs::setRecordHook([&](const Dialogs::Record &box) {
            if (ReadFault::transactionOpen())
                o.boxesUnderTransaction << boxText(box);
            if (box.statementStepping)
                o.boxesUnderStatement << boxText(box);
            QVariant answer = knownPassword(box);
            if (!answer.isValid() && action.answer)
                answer = action.answer(box);
            if (answer.isValid())
                Dialogs::setNextAnswer(answer);
        });
        ReadFault::arm(k);
        action.keys(run);
        ReadFault::disarm();
        Dialogs::setRecordHook({});
        o.boxes = Dialogs::takeRecords();
        o.statements = ReadFault::count();
        o.texts = ReadFault::statements();
        o.struck = ReadFault::struck();
        o.leftOpen = ReadFault::transactionOpen();
        w.window.reset();
        // Closing rolls back whatever was left open.
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();

        o.db = dump(m_dir->path("db.sqlite"));
        for (const char *folder : { "print", kOut }) {
            QDirIterator it(m_dir->path(folder), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (file.endsWith(QLatin1String(".pdf")))
                    o.printed << content(file);
                else
                    o.files.insert(QDir(m_dir->path()).relativeFilePath(file), content(file));
            }
        }
        o.printed.sort();
        for (int i = 0; i < m_server->requests.size(); ++i)
            o.files.insert(QStringLiteral("upload request %1").arg(i + 1),
                normalised(fromCp1252(m_server->requests.at(i))));
        return o;
    }

    // What is wrong with a run against the run without a fault.
    QStringList violations(const Outcome &run, const Outcome &reference, const Action &action)
    {
        QStringList found;
        QList<QStringList> after { reference.db };
        if (action.stage)
            after << m_references.value(QLatin1String(action.stage)).db;
        const bool asAfter = after.contains(run.db);
        if (run.db != m_before && !asAfter)
            found << QStringLiteral("the database is neither as before nor as without the "
                                    "fault: %1")
                         .arg(firstDifference(run.db, reference.db));
        for (auto it = run.files.cbegin(); it != run.files.cend(); ++it) {
            if (!reference.files.contains(it.key()))
                found << QStringLiteral("%1 written, which the run without the fault does not "
                                        "write")
                             .arg(it.key());
            else if (reference.files.value(it.key()) != it.value())
                found << QStringLiteral("%1 differs from the run without the fault").arg(it.key());
        }
        QStringList printed = reference.printed;
        for (const QString &text : run.printed) {
            if (!printed.removeOne(text))
                found << QStringLiteral("a document printed that the run without the fault does "
                                        "not print: %1")
                             .arg(text.left(300));
        }
        for (const Dialogs::Record &box : run.boxes)
            if (reportsSuccess(box) && !asAfter)
                found << QStringLiteral("success reported, the database not as without the "
                                        "fault: %1")
                             .arg(boxText(box));
        for (const QString &box : run.boxesUnderTransaction)
            found << QStringLiteral("a box while a transaction is open: %1").arg(box);
        for (const QString &box : run.boxesUnderStatement)
            found << QStringLiteral("a box while a statement is stepping: %1").arg(box);
        if (run.leftOpen)
            found << QStringLiteral("a transaction left open after the action");
        return found;
    }

    // The whole sweep of one action: its violations, one line each.
    QStringList sweep(const Action &action, int *runs)
    {
        QStringList report;
        for (const Action &stage : actions())
            if (action.stage && !m_references.contains(QLatin1String(action.stage))
                && QLatin1String(stage.name) == QLatin1String(action.stage))
                m_references.insert(QLatin1String(stage.name), runOnce(stage, 0));
        const Outcome reference = runOnce(action, 0);
        m_references.insert(QLatin1String(action.name), reference);
        // The harness itself: a run without a fault is its own reference, and must pass.
        const Outcome again = runOnce(action, 0);
        const auto name = [&](int k, const Outcome &o) {
            return QStringLiteral("%1, statement %2 of %3")
                .arg(action.name)
                .arg(k)
                .arg(o.statements);
        };
        for (const QString &v : violations(reference, reference, action))
            report << QStringLiteral("%1 (no fault): %2").arg(action.name, v);
        const QString missed = notReached(action.reaches, reference.texts);
        if (action.reaches.isEmpty())
            report << QStringLiteral("%1: names nothing it must reach").arg(action.name);
        else if (!missed.isEmpty())
            report << QStringLiteral("%1 (no fault): stops short of [%2] after %3 statements, "
                                     "the last [%4]")
                          .arg(action.name, missed)
                          .arg(reference.statements)
                          .arg(reference.texts.value(reference.statements - 1));
        if (again.db != reference.db || again.files != reference.files
            || again.printed != reference.printed || again.statements != reference.statements)
            report << QStringLiteral("%1: two runs without a fault differ (%2 and %3 statements; "
                                     "%4)")
                          .arg(action.name)
                          .arg(reference.statements)
                          .arg(again.statements)
                          .arg(firstDifference(again.db, reference.db));
        *runs = 2;
        for (int k = 1; k <= reference.statements; ++k) {
            const Outcome run = runOnce(action, k);
            ++*runs;
            const QString sql = run.texts.value(k - 1);
            if (!run.struck)
                report << QStringLiteral("%1 [%2]: the statement did not fail (harness)")
                              .arg(name(k, reference), sql);
            for (const QString &v : violations(run, reference, action))
                report << QStringLiteral("%1 [%2]: %3").arg(name(k, reference), sql, v);
        }
        return report;
    }

private slots:
    void initTestCase()
    {
        // Hundreds of runs: the program's debug lines would crowd out the report.
        s_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (type != QtDebugMsg && !message.contains(QLatin1String("propagateSizeHints")))
                    s_previous(type, context, message);
            });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_dir = std::make_unique<TestWorkdir>();
        m_server = std::make_unique<UploadServer>();
        prepareShop();
        ReadFault::install();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_dir.reset();
    }

    // The harness sees a page that takes a failed read for "none": the fault shows.
    void harnessCatchesAnUncheckedRead()
    {
        const Action careless { "careless", { "UPDATE Artikel SET EinkaufsMenge" },
            [](Run &) {
                QSqlQuery read;
                read.exec("SELECT COUNT(*) FROM Verkauf WHERE Artikel = 2");
                const int sold = read.next() ? read.value(0).toInt() : 0;
                QSqlQuery write;
                write.exec(QStringLiteral("UPDATE Artikel SET EinkaufsMenge = %1 WHERE ID = 2")
                               .arg(10 - sold));
            } };
        int runs = 0;
        const QStringList report = sweep(careless, &runs);
        QCOMPARE(runs, 4);
        QCOMPARE(report.size(), 1);
        QVERIFY2(report.first().contains("statement 1 of 2 [SELECT COUNT(*)")
                && report.first().contains("neither as before"),
            qPrintable(report.first()));
    }

    // A row that stops short of what it names fails: its question answered No, or a write
    // named that the action never reaches.
    void harnessCatchesARowThatStopsShort_data()
    {
        QTest::addColumn<QStringList>("reaches");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("missed");
        const QStringList update { "UPDATE Artikel SET EinkaufsMenge" };
        QTest::newRow("reaches its write") << update << true << QString();
        QTest::newRow("question answered No") << update << false << update.first();
        QTest::newRow("a commit never reached")
            << QStringList { update.first(), "COMMIT" } << true << "COMMIT";
    }
    void harnessCatchesARowThatStopsShort()
    {
        QFETCH(QStringList, reaches);
        QFETCH(bool, yes);
        QFETCH(QString, missed);
        const Action asking { "asking", reaches,
            [](Run &r) {
                if (Dialogs::question(r.w.window.get(), "Frage", "Menge wirklich ändern?")
                    != QMessageBox::Yes)
                    return;
                QSqlQuery write;
                write.exec("UPDATE Artikel SET EinkaufsMenge = 9 WHERE ID = 2");
            },
            [yes](const Dialogs::Record &box) {
                return yes ? yesTo(box, "wirklich ändern") : QVariant();
            } };
        int runs = 0;
        const QStringList report = sweep(asking, &runs);
        if (missed.isEmpty()) {
            QCOMPARE(report, QStringList());
            return;
        }
        QCOMPARE(report.size(), 1);
        QVERIFY2(report.first().contains(QStringLiteral("stops short of [%1]").arg(missed)),
            qPrintable(report.first()));
    }

    void everyStatementFailsOnce_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < actions().size(); ++i)
            QTest::newRow(actions().at(i).name) << i;
    }
    void everyStatementFailsOnce()
    {
        QFETCH(int, index);
        const Action &action = actions().at(index);
        QElapsedTimer timer;
        timer.start();
        int runs = 0;
        const QStringList report = sweep(action, &runs);
        qInfo().noquote() << QStringLiteral("%1: %2 runs, %3 statements without a fault, %4 ms")
                                 .arg(action.name)
                                 .arg(runs)
                                 .arg(m_references.value(QLatin1String(action.name)).statements)
                                 .arg(timer.elapsed());
        // Whole, beside QtTest's message, which cuts long ones short.
        for (const QString &line : report)
            std::fprintf(stderr, "violation: %s\n", qPrintable(line));
        QVERIFY2(report.isEmpty(),
            qPrintable(
                QStringLiteral("%1 violations:\n%2").arg(report.size()).arg(report.join('\n'))));
    }
};

QTEST_MAIN(TestReadFault)
#include "tst_readfault.moc"
