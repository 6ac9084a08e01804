/*
 * Shows one row of the Kunde table at a time, chosen by the number in the spin box, in six line
 * edits, and writes that row back or deletes it. refreshPage sets the spin box range from the
 * highest ID and shows customer 1; each later change of the number reads that customer through
 * kundeChanged, which enables the change button only for a row it found. accept and remove both
 * ask first, and remove refuses a customer that Vertrag rows refer to, checking again inside its
 * DELETE.
 */
#include "admin/kunden.h"

#include "app/dialogs.h"
#include "app/sql.h"
#include "app/textclean.h"
#include "app/textwidgets.h"
#include "ui_kunden.h"

#include <QSignalBlocker>
#include <QSqlQuery>

namespace {

const QString kInformation = QStringLiteral("Information");
const QString kKeinKunde = QStringLiteral("Kunde existiert nicht.");

} // namespace

Kunden::Kunden(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Kunden)
{
    ui->setupUi(this);
    widenForText(ui->lineEdit_Name, kKeinKunde);
    showFromStart({ ui->lineEdit_Name, ui->lineEdit_Vorname, ui->lineEdit_Telefon, ui->lineEdit_Ort,
        ui->lineEdit_Str });
    connect(ui->label_16, &MenuLabel::clicked, this, &Kunden::openMenuSlot);
    connect(ui->spinBox_KundeNr, &QSpinBox::valueChanged, this, &Kunden::kundeChanged);
    connect(ui->pushButton, &QPushButton::clicked, this, &Kunden::accept);
    connect(ui->pushButton_remove, &QPushButton::clicked, this, &Kunden::remove);
}

Kunden::~Kunden()
{
    delete ui;
}

void Kunden::refreshPage()
{
    QSqlQuery query;
    if (execOrWarn(query, QStringLiteral("SELECT MAX(ID) FROM Kunde"), this) && query.next()) {
        const int hoechste = query.value(0).toInt(); // NULL of an empty table: 0
        // Finished first: a lower maximum shows another customer, whose read may fail with a
        // box, and a read left stepping keeps other programs from writing while it is open.
        query.finish();
        ui->spinBox_KundeNr->setMaximum(hoechste);
    }
    for (QLineEdit *edit : fields())
        edit->clear();
    {
        // One lookup for customer 1 below, not one for every step the range takes.
        const QSignalBlocker quiet(ui->spinBox_KundeNr);
        // With an empty table the maximum is 0; a minimum of 1 then lifts the maximum to 1 as
        // well, because QSpinBox keeps minimum ≤ maximum, so the page shows customer 1 as not
        // existing.
        ui->spinBox_KundeNr->setMinimum(1);
        ui->spinBox_KundeNr->setValue(1);
    }
    // Called directly because the blocker kept valueChanged from firing, even when the value did
    // not change.
    kundeChanged(1);
    ui->spinBox_KundeNr->setFocus();
    ui->spinBox_KundeNr->selectAll();
}

QList<QLineEdit *> Kunden::fields() const
{
    // The order matches the columns of the SELECT in kundeChanged and of the SET list in accept,
    // which both go by index.
    return { ui->lineEdit_Name, ui->lineEdit_Vorname, ui->lineEdit_Telefon, ui->lineEdit_PLZ,
        ui->lineEdit_Ort, ui->lineEdit_Str };
}

void Kunden::openMenuSlot()
{
    emit openMenu();
}

void Kunden::kundeChanged(int nummer)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT Name, Vorname, Telefon, PLZ, Ort, Strasse FROM Kunde WHERE ID = ?;"));
    query.addBindValue(nummer);
    const bool read = execOrWarn(query, this);
    const bool found = read && query.next();
    const QList<QLineEdit *> edits = fields();
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(found ? query.value(i).toString() : QString());
    // A customer that could not be read is not one that does not exist.
    if (read && !found)
        ui->lineEdit_Name->setText(kKeinKunde);
    // After a failed read the fields stay empty and the button stays off, so nothing unread can be
    // written back.
    ui->pushButton->setEnabled(found);
}

void Kunden::accept()
{
    if (Dialogs::question(this, QStringLiteral("Warnung"),
            QStringLiteral("Ein geänderter Kunde kann nicht wiederhergestellt werden.\n"
                           "Wollen Sie fortfahren?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE Kunde SET Name = ?, Vorname = ?, Telefon = ?, PLZ = ?, "
                                 "Ort = ?, Strasse = ? WHERE ID = ?;"));
    // Bound in the order of fields(), and the ID last for the WHERE clause.
    for (QLineEdit *edit : fields())
        query.addBindValue(cleanedText(edit->text()));
    query.addBindValue(ui->spinBox_KundeNr->value());
    if (!execOrWarn(query, this))
        return;
    if (query.numRowsAffected() < 1) {
        // Deleted meanwhile: nothing was changed.
        Dialogs::information(this, kInformation, kKeinKunde);
        // Reread so the page shows the customer as missing and the button is turned off.
        kundeChanged(ui->spinBox_KundeNr->value());
        return;
    }
    Dialogs::warning(this, QStringLiteral("Erfolgreich"),
        QStringLiteral("Kundendaten wurden erfolgreich geändert."));
}

void Kunden::remove()
{
    // Read once, so both checks and the delete use the same ID even if the spin box changes during
    // a box.
    const int nummer = ui->spinBox_KundeNr->value();
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Vertrag WHERE Kunde = ?), "
                                 "EXISTS (SELECT 1 FROM Kunde WHERE ID = ?);"));
    query.addBindValue(nummer);
    query.addBindValue(nummer);
    // Without an answer on the contracts nothing may be deleted.
    if (!execOrWarn(query, this) || !query.next())
        return;
    const bool vertraege = query.value(0).toBool();
    const bool vorhanden = query.value(1).toBool();
    // Finished before any box is shown, for the same reason as in refreshPage.
    query.finish();
    if (vertraege) {
        Dialogs::critical(this, QStringLiteral("Fehler"),
            QStringLiteral("Kunde kann nicht gelöscht werden,\nweil Verträge bestehen!"));
        return;
    }
    if (!vorhanden) {
        Dialogs::information(this, kInformation, kKeinKunde);
        // The customer went meanwhile, so the highest ID may have dropped; the page starts again
        // at customer 1.
        refreshPage();
        return;
    }
    if (Dialogs::question(this, QStringLiteral("Warnung"),
            QStringLiteral("Wollen Sie den Kunden wirklich löschen?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The contract check again in the same statement: a customer with contracts never goes.
    query.prepare(QStringLiteral("DELETE FROM Kunde WHERE ID = ? AND NOT EXISTS "
                                 "(SELECT 1 FROM Vertrag WHERE Kunde = ?);"));
    query.addBindValue(nummer);
    query.addBindValue(nummer);
    // No row is affected when the customer went or gained a contract after the check above; both
    // cases show kKeinKunde.
    if (execOrWarn(query, this))
        Dialogs::information(this, kInformation,
            query.numRowsAffected() > 0 ? QStringLiteral("Kunde wurde erfolgreich gelöscht.")
                                        : kKeinKunde);
    // Runs after a failed statement too, so the range and the fields match the table again.
    refreshPage();
}
