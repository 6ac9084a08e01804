#include "payout/abgelaufene.h"

#include "app/database.h"
#include "app/numbers.h"
#include "app/progresspanel.h"
#include "app/sql.h"
#include "app/tablecell.h"
#include "app/waitcursor.h"
#include "payout/abrechnung.h"
#include "printing/reportprinter.h"
#include "ui_abgelaufene.h"

#include <QDateTime>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

enum Column { ColVertrag, ColName, ColKunde, ColTelefon, ColAbgelaufen, ColOffen, ColBeenden };

// Running commission contracts ("" and a prepared end "-1" run too), with their customer.
// Which of them have expired is decided on the clock, to the millisecond. Read straight
// through the contracts in number order: through idx_Vertrag_Vertragsende each of the 17,000
// running ones would be a look-up of its own and the list sorted afterwards.
const QString kLaufende = QStringLiteral(R"(
SELECT V.ID, V.Kunde, V.DateTime, V.Laufzeit, K.Name, K.Vorname, K.Telefon
FROM Vertrag AS V NOT INDEXED LEFT JOIN Kunde AS K ON V.Kunde = K.ID
WHERE (V.Vertragsende IS NULL OR V.Vertragsende = '' OR V.Vertragsende = '-1')
  AND V.Laufzeit <> -1
ORDER BY V.ID)");

} // namespace

Abgelaufene::Abgelaufene(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Abgelaufene)
{
    ui->setupUi(this);
    fortschritt = new ProgressPanel(this);
    // The contract number names a row; row numbers would take the room the names need.
    ui->tableWidget->verticalHeader()->hide();
    connect(ui->label_16, &MenuLabel::clicked, this, &Abgelaufene::openMenuSlot);
    connect(ui->pushButtonPrint, &QPushButton::clicked, this, &Abgelaufene::print);
    connect(ui->pushButton_beenden, &QPushButton::clicked, this, &Abgelaufene::selbstBeenden);
}

Abgelaufene::~Abgelaufene()
{
    delete ui;
}

void Abgelaufene::openMenuSlot()
{
    emit openMenu();
}

void Abgelaufene::refreshPage()
{
    QTableWidget *table = ui->tableWidget;
    table->setRowCount(0);
    vertraege.clear();
    termine.clear();
    gelesen = false;

    // The contracts first, then the open amounts of the expired ones in one statement.
    QSqlQuery query;
    query.setForwardOnly(true);
    QList<qint64> nummern;
    const QDateTime now = QDateTime::currentDateTime();
    const bool ran = execOrWarn(query, kLaufende, this);
    if (ran) {
        while (query.next()) {
            Termin termin;
            const QVariant stored = query.value(2);
            if (!readTimestamp(stored.toString(), &termin.datum, &termin.zeit)) {
                const QDateTime other = stored.toDateTime();
                termin.datum = other.date();
                termin.zeit = other.time();
            }
            termin.ende = termin.datum.addDays(query.value(3).toInt());
            // Expired when the end is not after now, to the millisecond, on the clock as shown.
            if (termin.ende > now.date() || (termin.ende == now.date() && termin.zeit > now.time()))
                continue;
            AbgelaufenerVertrag v;
            v.id = query.value(0).toLongLong();
            v.kunde = query.value(1).toInt();
            v.name = query.value(4).toString() + QStringLiteral(", ") + query.value(5).toString();
            v.telefon = query.value(6).toString();
            vertraege.append(v);
            termine.append(termin);
            nummern.append(v.id);
        }
    }
    // A step that failed ends the rows as their end would.
    const bool listed = ran && !query.lastError().isValid();
    if (ran && !listed)
        showSqlError(query.lastError(), this);
    bool read = false;
    const QHash<qint64, double> offen
        = listed ? readOffen(nummern, this, &read) : QHash<qint64, double>();
    // A list without its open amounts would show 0.00 € for each: none at all.
    if (!listed || !read) {
        vertraege.clear();
        termine.clear();
        return;
    }
    gelesen = true;

    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    table->setRowCount(vertraege.size());
    // The widest figures are found as the cells are made; the dates and telephone numbers
    // are looked through.
    ExtremeRows widest(table->columnCount());
    widest.add(ColBeenden, 0);
    fillCells(table, [&] {
        for (int row = 0; row < vertraege.size(); ++row) {
            AbgelaufenerVertrag &v = vertraege[row];
            const Termin &termin = termine.at(row);
            v.offen = offen.value(v.id);
            table->setItem(row, ColVertrag, new TableCell(QString::number(v.id), centred));
            table->setItem(row, ColName, new NameCell(v.name, centred));
            table->setItem(row, ColKunde, new TableCell(QString::number(v.kunde), centred));
            table->setItem(row, ColTelefon, new NameCell(v.telefon, centred));
            table->setItem(row, ColAbgelaufen,
                new TableCell(termin.ende.toString(QStringLiteral("dd.MM.yyyy "))
                        + termin.zeit.toString(QStringLiteral("hh:mm:ss")),
                    centred));
            table->setItem(row, ColOffen, new TableCell(euroText(v.offen), right));
            auto *box = new QTableWidgetItem;
            box->setCheckState(Qt::Unchecked);
            table->setItem(row, ColBeenden, box);
            widest.note(ColVertrag, v.id, row);
            widest.note(ColKunde, v.kunde, row);
            widest.note(ColOffen, v.offen, row);
        }
    });
    fitColumns(table, ColName, widest.rows());
    // In the list's 16 pt a number of twenty characters shows whole beside a name of 25 at
    // 1280 pixels; a longer entry (two numbers, a note) is cut and leaves the name its room.
    limitColumn(table, ColTelefon, QLatin1Char('+') + QString(19, QLatin1Char('0')));
}

AbgelaufenerVertrag Abgelaufene::vertrag(int row) const
{
    AbgelaufenerVertrag v = vertraege.at(row);
    const Termin &termin = termine.at(row);
    // As the clock showed them: in local time an hour skipped in spring would be no date at
    // all, and print empty.
    v.datum = QDateTime(termin.datum, termin.zeit, Qt::UTC);
    v.ende = QDateTime(termin.ende, termin.zeit, Qt::UTC);
    return v;
}

void Abgelaufene::print()
{
    // A list that could not be read is no empty one: read again, and print only what was read.
    if (!gelesen)
        refreshPage();
    if (!gelesen)
        return;
    const WaitCursor wait;
    QList<AbgelaufenerVertrag> liste;
    liste.reserve(vertraege.size());
    for (int row = 0; row < vertraege.size(); ++row)
        liste.append(vertrag(row));
    ReportPrinter printer;
    printer.parent = this;
    printer.progress = [this](int done, int all) { fortschritt->step(done, all); };
    printer.printOffeneVertraege(liste);
    fortschritt->finish();
}

void Abgelaufene::selbstBeenden()
{
    // Row i is contract i: the table can be neither edited nor sorted.
    QList<int> ticked;
    for (int row = 0; row < vertraege.size(); ++row) {
        const QTableWidgetItem *box = ui->tableWidget->item(row, ColBeenden);
        if (box && box->checkState() == Qt::Checked)
            ticked.append(row);
    }
    const WaitCursor wait;
    QList<qint64> geaendert;
    if (!ticked.isEmpty()) {
        // Each contract is ended with its document or not at all: without a printer, none.
        ReportPrinter printer;
        printer.parent = this;
        if (!printer.checkDocumentPrinter())
            return;
        for (const int row : qAsConst(ticked)) {
            if (beenden(vertrag(row), printer, &geaendert) == WriteOutcome::Refused)
                break;
        }
    }
    refreshPage();
    if (!geaendert.isEmpty())
        showFiguresChanged(geaendert, this);
}

WriteOutcome Abgelaufene::beenden(
    AbgelaufenerVertrag vertrag, ReportPrinter &printer, QList<qint64> *geaendert)
{
    // The document is printed before the commit, under the lock the commit needs: no other
    // program can then refuse the end it announces. No box opens while it is held.
    Transaction transaction(this);
    if (!transaction.beginExclusive())
        return WriteOutcome::Refused;
    QSqlError error;
    const auto failed = [&] {
        transaction.rollback();
        showSqlError(error, this);
        return WriteOutcome::Failed;
    };
    // The articles' figures as they stand, their purchase prices before they go: the end
    // happens only on the open amount the list showed.
    VertragsStand stand;
    if (!readStand(vertrag.id, &stand, &error))
        return failed();
    if (!stand.laeuft || !sameAmount(stand.summeOffen, vertrag.offen)) {
        transaction.rollback();
        geaendert->append(vertrag.id);
        return WriteOutcome::Failed;
    }
    vertrag.artikel = stand.artikel;
    vertrag.summeOffen = stand.summeOffen;
    vertrag.summeAusgezahlt = stand.summeAusgezahlt;
    // The consignor's claim to what is sold and not yet paid out is forfeited: those sales
    // count as paid out now, with a share of 0. What was paid out before stays.
    const QString artikel = QStringLiteral("SELECT ID FROM Artikel WHERE Vertrag = ?");
    QSqlQuery query;
    if (!execInWrite(query,
            QStringLiteral(
                "UPDATE Verkauf SET EinkaufsPreis = 0, Auszahldatum = ? "
                "WHERE Artikel IN (%1) AND (Auszahldatum IS NULL OR Auszahldatum = '-1')")
                .arg(artikel),
            { currentTimestamp(), vertrag.id }, &error)
        || !execInWrite(query,
            QStringLiteral("UPDATE Artikel SET EinkaufsPreis = 0 WHERE Vertrag = ?"),
            { vertrag.id }, &error)
        || !execInWrite(query, QStringLiteral("UPDATE Vertrag SET Vertragsende = ? WHERE ID = ?"),
            { currentTimestamp(), vertrag.id }, &error))
        return failed();
    if (!printer.printSelbstBeenden(vertrag))
        return WriteOutcome::Failed;
    return transaction.commit(voidReceiptNote(vertrag.id, true)) ? WriteOutcome::Stored
                                                                 : WriteOutcome::Refused;
}
