// Concluding the intake: a commission contract or a cash purchase.

#include "intake/anlieferung.h"

#include "app/database.h"
#include "app/dialogs.h"
#include "app/numbers.h"
#include "app/sql.h"
#include "app/textclean.h"
#include "printing/csvexport.h"
#include "printing/printoutput.h"
#include "printing/reportprinter.h"
#include "ui_anlieferung.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kWarnung = QStringLiteral("Warnung");

// Told with every failure after the commit, lest the clerk enter the contract twice.
QString storedNote(qint64 nr)
{
    return QStringLiteral("Der Vertrag %1 ist gespeichert: bitte nicht noch einmal eingeben.\n")
        .arg(nr);
}

// Runs a statement of the conclusion's transaction without a box: the caller ends the
// transaction first. The prepare's own error is the one worth telling.
bool run(QSqlQuery &query, QSqlError *error)
{
    const QSqlError prepared = query.lastError();
    if (query.exec())
        return true;
    *error = prepared.isValid() ? prepared : query.lastError();
    return false;
}

bool insertArticle(const Vertragsartikel &a, qint64 vertrag, QSqlError *error)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO Artikel (Vertrag, Bezeichnung, EinkaufsPreis, VerkaufsPreis, "
                       "EinkaufsMenge, EAN, ISBN, Kategorie, Images, Beschreibung) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    query.addBindValue(vertrag);
    query.addBindValue(a.bezeichnung);
    query.addBindValue(a.einkaufsPreis);
    query.addBindValue(a.verkaufsPreis);
    query.addBindValue(a.menge);
    query.addBindValue(a.ean);
    query.addBindValue(a.isbn);
    query.addBindValue(a.kategorie);
    query.addBindValue(a.images);
    query.addBindValue(a.beschreibung);
    return run(query, error);
}

} // namespace

void Anlieferung::vertrAbschl()
{
    conclude(false);
}

void Anlieferung::einkauf()
{
    conclude(true);
}

bool Anlieferung::findCustomer(const QStringList &fields, std::optional<int> &kunde)
{
    kunde.reset();
    QSqlQuery query;
    const QString knr = ui->lineEditKNR->text();
    if (!knr.isEmpty()) {
        // Chosen by number: that customer, or none if it was deleted meanwhile.
        query.prepare(QStringLiteral("SELECT ID FROM Kunde WHERE ID = ?;"));
        query.addBindValue(knr.toLongLong());
        if (!execOrWarn(query, this))
            return false;
        if (!query.next()) {
            Dialogs::warning(this, kWarnung,
                QStringLiteral("Der Kunde Nr. %1 ist nicht mehr gespeichert.\n"
                               "Bitte wählen Sie den Kunden neu aus.")
                    .arg(knr));
            return false;
        }
        kunde = query.value(0).toInt();
        return true;
    }

    // Typed in: a stored customer with the same data (letters in any case) is reused only
    // after asking; "%" and "_" are letters here.
    query.prepare(QStringLiteral(
        "SELECT ID FROM Kunde WHERE Name = ? COLLATE NOCASE AND Vorname = ? COLLATE NOCASE "
        "AND Telefon = ? COLLATE NOCASE AND PLZ = ? COLLATE NOCASE AND Ort = ? COLLATE NOCASE "
        "AND Strasse = ? COLLATE NOCASE ORDER BY ID LIMIT 1;"));
    for (const QString &field : fields)
        query.addBindValue(field);
    if (!execOrWarn(query, this))
        return false;
    if (!query.next())
        return true;
    const int id = query.value(0).toInt();
    // Finished before asking: a read left stepping would keep other programs from writing
    // for as long as the question is open.
    query.finish();
    if (Dialogs::question(this, kWarnung,
            QStringLiteral("Der eingegebene Kunde existiert bereits,\n"
                           "soll mit dem angelegten Kunden fortgesetzt werden?"),
            QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::No) {
        Dialogs::critical(this, QStringLiteral("Fehler"),
            QStringLiteral("Kunden können nicht doppelt angelegt werden!\n"
                           "Bitte ändern Sie die Kundendaten."));
        return false;
    }
    kunde = id;
    return true;
}

void Anlieferung::conclude(bool barkauf)
{
    const int listedBefore = artikel.size();
    const double feeBefore = ui->doubleSpinBoxStand->value();
    const bool feeKnownBefore = standFeeKnown, feeTypedBefore = standFeeTyped;
    if (!checkPendingArticle())
        return;
    // An article the question added leaves the list again when the conclusion stops, so a
    // second attempt cannot store it twice; the fee worked out with it goes with it.
    auto stop = [&] {
        while (artikel.size() > listedBefore)
            artikel.removeLast();
        if (ui->doubleSpinBoxStand->value() != feeBefore || standFeeKnown != feeKnownBefore) {
            fillingFee = true;
            ui->doubleSpinBoxStand->setValue(feeBefore);
            fillingFee = false;
            if (!feeKnownBefore)
                ui->doubleSpinBoxStand->clear();
            standFeeKnown = feeKnownBefore;
            standFeeTyped = feeTypedBefore;
        }
    };

    // The printed name keeps the cleaned texts; the stored ones are simplified once more.
    QStringList printed, fields;
    for (QLineEdit *edit : { ui->lineEditNA, ui->lineEditVNA, ui->lineEditTEL, ui->lineEditPLZ,
             ui->lineEditORT, ui->lineEditSTR }) {
        printed << cleanedText(edit->text());
        fields << printed.last().simplified();
    }
    // Checked on the stored form: a name of only "'" would otherwise be stored empty.
    if (fields.at(0).isEmpty() || fields.at(1).isEmpty()) {
        Dialogs::warning(this, kWarnung, QStringLiteral("Bitte geben Sie Name und Vorname ein."));
        return stop();
    }

    Vertragsdaten vertrag;
    vertrag.datum = QDateTime::currentDateTime();
    vertrag.vertragNr = vertragNr;
    vertrag.name = printed.at(0) + QStringLiteral(", ") + printed.at(1) + QStringLiteral(" (")
        + printed.at(2) + QLatin1Char(')');
    if (barkauf) {
        MoneySum total;
        for (const Vertragsartikel &a : qAsConst(artikel))
            total += a.einkaufsPreis * a.menge;
        vertrag.laufzeit = -1;
        vertrag.standgebuehr = -total.value();
    } else {
        bool read = false;
        vertrag.laufzeit = readSetting(QStringLiteral("Laufzeit"), this, nullptr, &read).toInt();
        if (!read)
            return stop(); // a term of 0 would be stored, printed and exported
        // The fee is the one for all the articles: one left unread under another program's
        // lock, or worked out before the question added the last article, is worked out now.
        // A fee the clerk typed stays as typed.
        const bool added = artikel.size() > listedBefore;
        if ((!standFeeKnown || (added && !standFeeTyped)) && !computeStandFee())
            return stop();
        vertrag.standgebuehr = ui->doubleSpinBoxStand->value();
    }

    std::optional<int> kunde;
    if (!findCustomer(fields, kunde))
        return stop();

    // Customer, contract and articles are stored together or not at all. A statement that
    // fails ends the transaction before its box: an open box must not hold the database.
    Transaction transaction(this);
    if (!transaction.begin())
        return stop();
    QSqlQuery query;
    auto failed = [&](const QSqlError &error) {
        transaction.rollback();
        showSqlError(error, this);
        stop();
    };
    const bool newKunde = !kunde;
    if (newKunde) {
        query.prepare(QStringLiteral("INSERT INTO Kunde (Name, Vorname, Telefon, PLZ, Ort, "
                                     "Strasse) VALUES (?, ?, ?, ?, ?, ?);"));
        for (const QString &field : qAsConst(fields))
            query.addBindValue(field);
        QSqlError error;
        if (!run(query, &error))
            return failed(error);
        kunde = query.lastInsertId().toInt();
    }
    vertrag.kundeNr = *kunde;

    query.prepare(QStringLiteral(
        "INSERT INTO Vertrag (Kunde, DateTime, Standgebuehr, Laufzeit) VALUES (?, ?, ?, ?);"));
    query.addBindValue(*kunde);
    query.addBindValue(vertrag.datum.toString(QLatin1String(kTimestampFormat)));
    query.addBindValue(vertrag.standgebuehr);
    query.addBindValue(vertrag.laufzeit);
    QSqlError error;
    if (!run(query, &error))
        return failed(error);
    const qint64 neuerVertrag = query.lastInsertId().toLongLong();

    for (const Vertragsartikel &a : qAsConst(artikel)) {
        if (!insertArticle(a, neuerVertrag, &error))
            return failed(error);
    }
    vertrag.vertragNr = neuerVertrag;
    vertrag.artikel = artikel;

    // The contract and its labels carry the new numbers: printed only once they are stored,
    // or a crash while printing would hand the same numbers out again. A printout that fails
    // does not undo the contract: it is stored and can be printed again.
    if (!transaction.commit())
        return stop();
    // Stored: nothing on the page is lost by leaving it now.
    artikel.clear();
    if (newKunde) {
        kunden.added({ *kunde, fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4),
            fields.at(5) });
    }
    vertragNr = vertrag.vertragNr;
    if (!barkauf)
        emit openMenu();

    // A printer the print system lacks is named in the one box that also says the contract is
    // stored; printing would name it alone, and a clerk who reads only that enters the
    // contract again.
    bool found = false, read = false;
    const QString documentPrinter
        = readSettingQuietly(QStringLiteral("Vertragsdrucker"), nullptr, &read);
    const bool documentMissing
        = read && !documentPrinter.isEmpty() && !PrintOutput::isInstalled(documentPrinter);
    const QString labelPrinter
        = readSettingQuietly(QStringLiteral("Etikettendrucker"), &found, &read);
    const bool labelsOff = read && found && labelPrinter.isEmpty();
    const bool labelMissing
        = read && !labelPrinter.isEmpty() && !PrintOutput::isInstalled(labelPrinter);
    QStringList unavailable;
    if (documentMissing)
        unavailable << documentPrinter;
    if (labelMissing && !unavailable.contains(labelPrinter))
        unavailable << labelPrinter;

    ReportPrinter printer;
    printer.parent = this;
    bool paper = !documentMissing && printer.printVertrag(vertrag, false);
    if (!labelsOff)
        paper = !labelMissing && printer.printEtiketten(vertrag) && paper;
    if (!paper) {
        QString text;
        for (const QString &name : qAsConst(unavailable))
            text += QStringLiteral("Der Drucker %1 ist nicht verfügbar!\n").arg(name);
        const QString stored = storedNote(vertrag.vertragNr)
            + QStringLiteral("Unter „Drucken Ändern Exportieren“ können Sie ihn und seine "
                             "Etiketten erneut drucken.");
        if (unavailable.isEmpty())
            Dialogs::warning(this, kWarnung, stored);
        else
            Dialogs::critical(this, QStringLiteral("Fehler"), text + QLatin1Char('\n') + stored);
    }

    if (barkauf) {
        emit openMenu();
        return;
    }
    // The automatic export is optional: a folder that could not be read means no export, and
    // the clerk is told so.
    const QString folder = readSettingQuietly(QStringLiteral("AutoExportPath"), nullptr, &read);
    if (!read)
        Dialogs::warning(this, kWarnung,
            storedNote(vertrag.vertragNr)
                + QStringLiteral("Ob er exportiert werden soll, konnte nicht gelesen werden; "
                                 "unter „Drucken Ändern Exportieren“ können Sie ihn exportieren."));
    else if (!folder.isEmpty())
        exportVertrag(vertrag.vertragNr, folder);
}
