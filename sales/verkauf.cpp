#include "sales/verkauf.h"

#include "app/database.h"
#include "app/dialogs.h"
#include "app/imagedialog.h"
#include "app/livefile.h"
#include "app/numbers.h"
#include "app/paths.h"
#include "app/sql.h"
#include "app/tablecell.h"
#include "app/textcodec.h"
#include "app/waitcursor.h"
#include "printing/artikelbarcode.h"
#include "sales/kassenimport.h"
#include "ui_verkauf.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QShortcutEvent>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace {

// Positions come with the list: one statement for all listed sales, not one per row.
const QString kRecentSales = QStringLiteral(R"(
SELECT V.DateTime, A.Bezeichnung, A.Vertrag, V.VerkaufsMenge, V.VerkaufsPreis,
       (SELECT COUNT(*) FROM Artikel AS B WHERE B.Vertrag = A.Vertrag AND B.ID <= A.ID)
FROM Verkauf AS V LEFT JOIN Artikel AS A ON V.Artikel = A.ID
WHERE %1
ORDER BY V.DateTime DESC)");

// The article at a position of a contract, with what has left the shop of it.
const QString kArticleAt = QStringLiteral(R"(
SELECT A.ID, A.Bezeichnung, A.EinkaufsMenge, A.EinkaufsPreis, A.VerkaufsPreis, A.Images,
       (SELECT SUM(VerkaufsMenge) FROM Verkauf WHERE Artikel = A.ID),
       (SELECT SUM(Anzahl) FROM Zurueckgegeben WHERE Artikel = A.ID)
FROM Artikel AS A
WHERE A.Vertrag = ?
ORDER BY A.ID
LIMIT 1 OFFSET ?)");

const QString kContract = QStringLiteral(R"(
SELECT Vertragsende, Laufzeit, (SELECT COUNT(ID) FROM Artikel WHERE Vertrag = Vertrag.ID)
FROM Vertrag
WHERE ID = ?)");

// "Bestätigen" by its key books at once, where a button's shortcut clicks a moment later: the
// scanner types the next code right after the Return of the last one, and that code must find
// the field the booking empties, not be added to the code still in it.
class ClickAtOnce : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (event->type() != QEvent::Shortcut || !button)
            return false;
        // Return held down books once: HeldKeys (app/) keeps its repeats away.
        if (static_cast<QShortcutEvent *>(event)->isAmbiguous())
            return false;
        button->click();
        return true;
    }
};

// The till's words when what it was about to book is no longer what the page shows.
const QString kChanged = QStringLiteral("Bestand oder Artikel wurden inzwischen geändert, es "
                                        "wurde nichts gebucht.\nBitte die neuen Angaben prüfen "
                                        "und erneut bestätigen.");

// A contract as the till reads it.
struct ContractRead
{
    bool found = false;
    bool ended = false;
    bool barkauf = false; // Laufzeit -1
    int articles = 0;
};

// Shows nothing: a read inside a transaction must not show its box before the end.
bool readContract(qint64 id, ContractRead *out, QSqlError *error)
{
    QSqlQuery query;
    query.prepare(kContract);
    query.addBindValue(id);
    if (!execQuietly(query, error))
        return false;
    *out = ContractRead();
    if (query.next())
        *out = { true, !contractRunning(query.value(0)), query.value(1).toInt() == -1,
            query.value(2).toInt() };
    return true;
}

// The article at a position (from 1) of a contract, with its stock.
struct ArticleRead
{
    bool found = false;
    int id = 0;
    QString bezeichnung;
    double einkaufsPreis = 0.0;
    double verkaufsPreis = 0.0;
    QString images;
    int bestand = 0;
};

bool readArticleAt(qint64 vertrag, int position, ArticleRead *out, QSqlError *error)
{
    *out = ArticleRead();
    if (position < 1)
        return true;
    QSqlQuery query;
    query.prepare(kArticleAt);
    query.addBindValue(vertrag);
    query.addBindValue(position - 1);
    if (!execQuietly(query, error))
        return false;
    if (query.next())
        *out = { true, query.value(0).toInt(), query.value(1).toString(), query.value(3).toDouble(),
            query.value(4).toDouble(), query.value(5).toString(),
            query.value(2).toInt() - query.value(6).toInt() - query.value(7).toInt() };
    return true;
}

// A stored time stamp as the list shows it, "yyyy-MM-dd hh:mm:ss.zzz". The bookings store
// exactly that form: such a text is shown as it is, 10,000 times without parsing.
QString timestampText(const QString &stored)
{
    static const QLatin1String pattern("dddd-dd-dd dd:dd:dd.ddd");
    bool canonical = stored.size() == pattern.size();
    for (int i = 0; canonical && i < pattern.size(); ++i)
        canonical = pattern[i] == QLatin1Char('d') ? stored[i].isDigit() : stored[i] == pattern[i];
    if (canonical) {
        const auto number = [&stored](int from, int length) {
            return QStringView(stored).mid(from, length).toInt();
        };
        if (QDate::isValid(number(0, 4), number(5, 2), number(8, 2))
            && QTime::isValid(number(11, 2), number(14, 2), number(17, 2), number(20, 3)))
            return stored;
    }
    QDate date;
    QTime time;
    if (!readTimestamp(stored, &date, &time))
        return QString();
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = {})
{
    return new TableCell(text, alignment);
}

constexpr int kNameColumn = 3;

} // namespace

Verkauf::Verkauf(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Verkauf)
{
    ui->setupUi(this);
    // The newest sales decide the column widths: measuring every text of a week would cost
    // more than the rest of the page entry.
    ui->tableWidgetVerkauf->horizontalHeader()->setResizeContentsPrecision(200);

    connect(ui->label_16, &MenuLabel::clicked, this, &Verkauf::openMenuSlot);
    connect(ui->spinBoxVertrag, &QSpinBox::valueChanged, this, &Verkauf::vertrChanged,
        Qt::DirectConnection);
    connect(ui->spinBoxArtikel, &QSpinBox::valueChanged, this, &Verkauf::artChanged,
        Qt::DirectConnection);
    connect(ui->spinBoxAnzahl, &QSpinBox::valueChanged, this, &Verkauf::valueChanged,
        Qt::DirectConnection);
    connect(ui->pushButtonLoeschen, &QPushButton::clicked, this, &Verkauf::loeschen);
    // sell() has default arguments: clicked(bool) must not become its dateTime.
    connect(
        ui->pushButton, &QPushButton::clicked, this, [this] { sell(); }, Qt::DirectConnection);
    ui->pushButton->installEventFilter(new ClickAtOnce(ui->pushButton));
    connect(ui->pushButtonImageDialog, &QPushButton::clicked, this, &Verkauf::showImagesBig);
    connect(ui->pushButtonNextImage, &QPushButton::clicked, this, &Verkauf::showNextImage);
    connect(ui->toolButtonImport, &QToolButton::clicked, this, &Verkauf::importFromFile);
}

Verkauf::~Verkauf()
{
    delete ui;
}

void Verkauf::openMenuSlot()
{
    emit openMenu();
}

void Verkauf::setAustragen(bool on)
{
    // Write-offs carry no price, and a journal is imported on the sale page only.
    if (on) {
        ui->label_6->hide();
        ui->doubleSpinBoxPreis->hide();
        ui->label_15->setText(QStringLiteral("Austragen"));
        ui->toolButtonImport->hide();
    }
    austragen = on;
}

void Verkauf::refreshPage(bool resetCounter)
{
    refresh(resetCounter);
}

void Verkauf::refresh(bool resetCounter, const QString &booked)
{
    images.clear();
    imageIndex = 0;
    ui->pushButtonImageDialog->setEnabled(false);
    ui->pushButtonNextImage->setEnabled(false);
    ui->labelImage->clear();

    QSqlQuery query;
    if (execOrWarn(query, QStringLiteral("SELECT MAX(ID) FROM Vertrag;"), this) && query.next()) {
        const int last = query.value(0).toInt();
        query.finish(); // not left stepping under the boxes of the reads below
        ui->labelVertr->setText(QStringLiteral("Letzter Vertrag: ") + QString::number(last));
        ui->spinBoxVertrag->setMaximum(last);
        qDebug() << last;
    } else {
        // Not the limit of an earlier visit: a contract since concluded would be cut to 0 and
        // sold as an unknown article. Each typed number is looked up anyway.
        ui->labelVertr->clear();
        ui->spinBoxVertrag->setMaximum(std::numeric_limits<int>::max());
    }

    // Each change runs its selection slot: afterwards no article is selected.
    ui->spinBoxVertrag->setValue(0);
    ui->spinBoxArtikel->setValue(0);
    ui->spinBoxAnzahl->setValue(0);
    ui->doubleSpinBoxPreis->setValue(0.0);
    ui->labelBestand->clear();
    ui->labelNeuBestand->clear();
    if (resetCounter)
        verkaufZaehler = 1;
    // Empty boxes, so that the clerk types over nothing; the values stay 0.
    for (QAbstractSpinBox *box : { static_cast<QAbstractSpinBox *>(ui->spinBoxVertrag),
             static_cast<QAbstractSpinBox *>(ui->spinBoxArtikel),
             static_cast<QAbstractSpinBox *>(ui->spinBoxAnzahl),
             static_cast<QAbstractSpinBox *>(ui->doubleSpinBoxPreis) })
        box->clear();

    bool daysRead = false;
    const int days = readSetting(QStringLiteral("AnzahlVerkauf"), this, nullptr, &daysRead).toInt();

    // A code left in the field would decide the next booking, whether the field is shown
    // or not: it goes on every entry.
    ui->lineEditBarcode->clear();
    ui->labelBarcodeStatus->clear();
    bool printerRead = false;
    const bool codeInput
        = !readSetting(QStringLiteral("Etikettendrucker"), this, nullptr, &printerRead).isEmpty();
    // An unread printer is no missing one: the code input stays as it was.
    if (printerRead) {
        ui->labelBarcodeStatus->setVisible(codeInput);
        ui->lineEditBarcode->setVisible(codeInput);
        ui->labelBarcode->setVisible(codeInput);
    }
    if (ui->lineEditBarcode->isVisibleTo(this))
        ui->lineEditBarcode->setFocus();
    else
        ui->spinBoxVertrag->setFocus();

    vertragBeendet = false;
    bestand = -1;
    artikelGefunden = false;
    vertragUngelesen = false;
    artikelUngelesen = false;

    // After one booking on the same list the new row alone is read: the list then holds what
    // reading it anew would give, without reading a week of sales at every scan.
    if (!daysRead) {
        // Without the number of days the list would show some other span as the recent sales.
        ui->tableWidgetVerkauf->setRowCount(0);
        listedCutOff.clear();
        return;
    }
    const QString cutOff
        = QDate::currentDate().addDays(-days).toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(" 00:00:00.000");
    if (booked.isNull() || cutOff != listedCutOff || !addListedSale(booked))
        loadRecentSales(cutOff);
}

namespace {

// One row of kRecentSales.
struct ListedSale
{
    QString key;
    QString bezeichnung;
    int vertrag;
    int menge;
    double preis;
    int position;
};

ListedSale listedSale(const QSqlQuery &query)
{
    return { query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
        query.value(3).toInt(), query.value(4).toDouble(), query.value(5).toInt() };
}

// Column 0 keeps the stored key for deleting.
void fillRow(QTableWidget *table, int row, const ListedSale &sale)
{
    const Qt::Alignment centred = Qt::AlignCenter;
    QTableWidgetItem *datum = cell(timestampText(sale.key), centred);
    datum->setData(Qt::UserRole, sale.key);
    table->setItem(row, 0, datum);
    table->setItem(row, 1, cell(QString::number(sale.vertrag), centred));
    table->setItem(row, 2, cell(QString::number(sale.position), centred));
    table->setItem(row, kNameColumn, new NameCell(sale.bezeichnung));
    table->setItem(row, 4, cell(QString::number(sale.menge), centred));
    table->setItem(row, 5, cell(euroText(sale.preis), Qt::AlignRight | Qt::AlignVCenter));
}

} // namespace

void Verkauf::loadRecentSales(const QString &cutOff)
{
    QTableWidget *table = ui->tableWidgetVerkauf;
    table->setRowCount(0);
    listedCutOff.clear();

    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QString(kRecentSales).arg(QStringLiteral("V.DateTime > ?")));
    query.addBindValue(cutOff);
    if (!execOrWarn(query, this))
        return;
    QList<ListedSale> sales;
    while (query.next())
        sales.append(listedSale(query));
    table->setRowCount(int(sales.size()));
    // The widest figures are found as the cells are made, not looked for among 10,000 rows.
    ExtremeRows widest(table->columnCount());
    fillCells(table, [&] {
        for (int row = 0; row < sales.size(); ++row) {
            const ListedSale &sale = sales.at(row);
            fillRow(table, row, sale);
            widest.note(1, sale.vertrag, row);
            widest.note(2, sale.position, row);
            widest.note(4, sale.menge, row);
            widest.note(5, sale.preis, row);
        }
    });
    fitColumns(table, kNameColumn, widest.rows());
    listedCutOff = cutOff;
}

bool Verkauf::addListedSale(const QString &key)
{
    QSqlQuery query;
    query.prepare(QString(kRecentSales).arg(QStringLiteral("V.DateTime = ?")));
    query.addBindValue(key);
    if (!query.exec())
        return false; // read the whole list, which reports the failure
    if (!query.next() || key <= listedCutOff)
        return true; // not listed
    // Newest first: the row goes before the first older one.
    QTableWidget *table = ui->tableWidgetVerkauf;
    int low = 0, high = table->rowCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (table->item(middle, 0)->data(Qt::UserRole).toString() > key)
            low = middle + 1;
        else
            high = middle;
    }
    table->insertRow(low);
    fillRow(table, low, listedSale(query));
    // A column grows for a longer text; measuring the others again would cost more than the
    // booking. The names take what room is left.
    for (int column = 0; column < table->columnCount(); ++column) {
        if (column == kNameColumn)
            continue;
        const int width = table->sizeHintForIndex(table->model()->index(low, column)).width()
            + (table->showGrid() ? 1 : 0);
        if (width > table->columnWidth(column))
            table->setColumnWidth(column, width);
    }
    return true;
}

// ---- selection ------------------------------------------------------------------------

void Verkauf::selectNoArticle()
{
    if (ui->spinBoxArtikel->value() != 0)
        ui->spinBoxArtikel->setValue(0);
    else
        artChanged(0);
}

void Verkauf::vertrChanged(int i)
{
    ContractRead contract;
    QSqlError error;
    if (!readContract(i, &contract, &error)) {
        showSqlError(error, this);
        ++failedReads;
        // Not read is not "no such contract": nothing is booked until it has been read.
        vertragUngelesen = true;
        vertragBeendet = false;
        selectNoArticle();
        ui->spinBoxArtikel->setRange(0, 9999999);
        return;
    }
    vertragUngelesen = false;
    // What a contract shown before has ended must not carry over to a missing one.
    vertragBeendet = contract.ended;
    selectNoArticle();
    ui->spinBoxArtikel->setRange(0, contract.found ? contract.articles : 9999999);
}

void Verkauf::showNoArticle()
{
    // The pictures of the last article found stay.
    artikelGefunden = false;
    bestand = -1;
    ui->spinBoxAnzahl->setValue(0);
    valueChanged(0);
    ui->spinBoxAnzahl->setRange(0, 9999);
    ui->spinBoxAnzahl->setValue(1);
    ui->labelBezeichnung->clear();
    ui->doubleSpinBoxPreis->setValue(0.0);
}

void Verkauf::artChanged(int i)
{
    ArticleRead article;
    QSqlError error;
    if (!readArticleAt(ui->spinBoxVertrag->value(), i, &article, &error)) {
        showSqlError(error, this);
        ++failedReads;
        artikelUngelesen = true;
        showNoArticle();
        return;
    }
    artikelUngelesen = false;
    if (!article.found) {
        showNoArticle();
        return;
    }

    artikelGefunden = true;
    artikelId = article.id;
    verkaufsPreis = article.verkaufsPreis;
    einkaufsPreis = article.einkaufsPreis;
    images = article.images.split(QLatin1Char(','), Qt::KeepEmptyParts);
    imageIndex = -1;
    if (!images.isEmpty()) {
        ui->pushButtonImageDialog->setEnabled(true);
        ui->pushButtonNextImage->setEnabled(true);
    }
    showNextImage();
    ui->doubleSpinBoxPreis->setValue(verkaufsPreis);

    bestand = article.bestand;
    ui->spinBoxAnzahl->setValue(0);
    valueChanged(0);
    ui->labelBezeichnung->setText(article.bezeichnung);
    // Qt would lower the minimum with a negative maximum: the box stays at 0 then.
    ui->spinBoxAnzahl->setRange(0, qMax(0, bestand));
    ui->spinBoxAnzahl->setValue(1);
}

void Verkauf::valueChanged(int i)
{
    qDebug() << bestand;
    if (vertragUngelesen || artikelUngelesen) {
        // A stock of 0 would be an answer the database never gave.
        ui->labelBestand->clear();
        ui->labelNeuBestand->clear();
    } else if (!artikelGefunden) {
        ui->labelBestand->setText(QStringLiteral("0"));
        ui->labelNeuBestand->setText(QStringLiteral("0"));
    } else {
        ui->labelBestand->setText(QString::number(bestand));
        ui->labelNeuBestand->setText(QString::number(bestand - i));
    }
}

bool Verkauf::readSelectionAgain()
{
    const int failed = failedReads;
    const int position = ui->spinBoxArtikel->value();
    vertrChanged(ui->spinBoxVertrag->value()); // back to position 0
    if (failedReads == failed)
        ui->spinBoxArtikel->setValue(position);
    return failedReads == failed;
}

// ---- booking -------------------------------------------------------------------------

bool Verkauf::insertSale(const QDateTime &when, double einkaufsPreis, double verkaufsPreis,
    int menge, int artikel, QString *key, QSqlError *error)
{
    *key = freeTimestampKey(QStringLiteral("Verkauf"), when, error);
    if (key->isNull())
        return false;
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO Verkauf (DateTime, Einkaufspreis, Verkaufspreis, "
                                  "Verkaufsmenge, Artikel) VALUES (?, ?, ?, ?, ?);"));
    insert.addBindValue(*key);
    insert.addBindValue(einkaufsPreis);
    insert.addBindValue(verkaufsPreis);
    insert.addBindValue(menge);
    insert.addBindValue(artikel);
    return execQuietly(insert, error);
}

void Verkauf::sell(QDateTime dateTime, int count, double sellPrice, bool *returnValue)
{
    if (returnValue)
        *returnValue = false;
    const QDateTime when = dateTime.isValid() ? dateTime : QDateTime::currentDateTime();
    const int failed = failedReads;

    // A code wins over typed numbers. It must name an article that is there: the boxes would
    // clamp any other number to some other article.
    const QString code = ui->lineEditBarcode->text();
    if (!code.isEmpty()) {
        int vertragNr = 0;
        int artikelNr = 0;
        ContractRead contract;
        QSqlError error;
        const bool decoded = ArtikelBarcode::decode(code, &vertragNr, &artikelNr);
        if (decoded && !readContract(vertragNr, &contract, &error)) {
            showSqlError(error, this);
            return; // not read is no refused code: the code stays for another try
        }
        if (!decoded || !contract.found || artikelNr < 1 || artikelNr > contract.articles) {
            Dialogs::critical(this, QStringLiteral("Fehler"),
                QStringLiteral(
                    "Barcode konnte nicht eingelesen werden,\nbitte Artikel eintippen!"));
            refreshPage(false);
            return;
        }
        if (vertragNr > ui->spinBoxVertrag->maximum()) // stored since the page was entered
            ui->spinBoxVertrag->setMaximum(vertragNr);
        ui->spinBoxVertrag->setValue(vertragNr);
        ui->spinBoxArtikel->setValue(artikelNr);
    }

    // A selection whose read failed is read now and shown, and booked only once the clerk has
    // seen it: the price or quantity typed meanwhile may be for another article.
    if (vertragUngelesen || artikelUngelesen) {
        if (failedReads == failed && readSelectionAgain())
            Dialogs::warning(this, QStringLiteral("Warnung"),
                QStringLiteral("Der Artikel konnte vorher nicht gelesen werden und wird jetzt "
                               "angezeigt. Es wurde nichts gebucht.\nBitte Anzahl und Preis "
                               "prüfen und erneut bestätigen."));
        return;
    }

    if (count != -1)
        ui->spinBoxAnzahl->setValue(count); // at most the stock
    if (sellPrice > 0)
        ui->doubleSpinBoxPreis->setValue(sellPrice);

    // "Bestätigen" is a window shortcut and comes before the box has read its text: an empty
    // box still holds its last value, which it must not book.
    const bool priceShown = austragen || ui->doubleSpinBoxPreis->hasAcceptableInput();
    QString refusal;
    if (artikelGefunden && bestand == 0)
        refusal = QStringLiteral("Kein Bestand!");
    else if (ui->spinBoxVertrag->value() == 0 || ui->spinBoxArtikel->value() == 0
        || ui->spinBoxAnzahl->value() < 1 || !ui->spinBoxAnzahl->hasAcceptableInput()
        || !priceShown)
        refusal = QStringLiteral("Bitte alle Felder ausfüllen!");
    else if (austragen && (!vertragBeendet || !artikelGefunden))
        refusal
            = QStringLiteral("Artikel aus laufenden Verträgen können nicht ausgetragen werden!");
    if (!refusal.isEmpty()) {
        Dialogs::warning(this, QStringLiteral("Warnung"), refusal);
        ui->spinBoxArtikel->setFocus(Qt::OtherFocusReason);
        return;
    }

    // The sale is stored on what the database holds under the lock of its commit: another
    // program may have sold the last piece, or ended the contract, since the page read them.
    Transaction transaction(this);
    if (!transaction.beginExclusive())
        return; // shown; the entry stays for another try
    const int vertragNr = ui->spinBoxVertrag->value();
    ContractRead contract;
    ArticleRead article;
    QSqlError error;
    if (!readContract(vertragNr, &contract, &error)
        || !readArticleAt(vertragNr, ui->spinBoxArtikel->value(), &article, &error)) {
        transaction.rollback();
        showSqlError(error, this);
        return;
    }
    if (article.found != artikelGefunden || contract.ended != vertragBeendet
        || (article.found && (article.id != artikelId || article.bestand != bestand))) {
        transaction.rollback();
        if (readSelectionAgain())
            Dialogs::warning(this, QStringLiteral("Warnung"), kChanged);
        return;
    }

    // Nothing is owed for a cash purchase, an ended contract, a write-off or a sale without
    // article.
    const bool owed = article.found && !(contract.ended || contract.barkauf || austragen);
    QString key;
    if (!insertSale(when, owed ? article.einkaufsPreis : 0.0,
            austragen ? 0.0 : ui->doubleSpinBoxPreis->amount(), ui->spinBoxAnzahl->value(),
            article.found ? article.id : -1, &key, &error)) {
        transaction.rollback();
        showSqlError(error, this);
        return; // not booked: the entry stays for another try
    }
    if (!transaction.commit())
        return;

    const int n = verkaufZaehler;
    refresh(false, key);
    verkaufZaehler = n + 1;
    ui->labelBarcodeStatus->setText(QStringLiteral("Barcode Ok ") + QString::number(n));
    if (returnValue)
        *returnValue = true;
}

void Verkauf::loeschen()
{
    QTableWidgetItem *current = ui->tableWidgetVerkauf->currentItem();
    if (!current)
        return;
    const QTableWidgetItem *datum = ui->tableWidgetVerkauf->item(current->row(), 0);
    if (!datum)
        return;
    // The stored key: a time stamp stored in another form is shown differently.
    const QString key = datum->data(Qt::UserRole).toString();

    // Without a readable payout date nothing is deleted: it may have been paid out. The date
    // is read under the lock of the deletion, so that a payout cannot come in between.
    Transaction transaction(this);
    if (!transaction.beginExclusive())
        return;
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Auszahldatum FROM Verkauf WHERE DateTime = ?;"));
    query.addBindValue(key);
    QSqlQuery remove;
    remove.prepare(QStringLiteral("DELETE FROM Verkauf WHERE DateTime = ?;"));
    remove.addBindValue(key);
    QSqlError error;
    if (!execQuietly(query, &error)) {
        transaction.rollback();
        showSqlError(error, this);
        return;
    }
    const bool paid = query.next() && !query.isNull(0);
    query.finish();
    if (paid) {
        transaction.rollback();
        Dialogs::critical(this, QStringLiteral("Fehler"),
            QStringLiteral("Bereits ausgezahlt, löschen nicht möglich!"));
        return;
    }
    if (!execQuietly(remove, &error)) {
        transaction.rollback();
        showSqlError(error, this);
        return; // nothing deleted: the list stays as it is
    }
    if (!transaction.commit())
        return;
    refreshPage(false);
}

// ---- cash-register journal ------------------------------------------------------------

namespace {

// A price as the price box holds it: to the cent, at most 1e9.
double boxPrice(double price)
{
    return roundCents(qBound(0.0, price, 1e9));
}

} // namespace

bool Verkauf::readJournal(QFile &file, QList<Booking> *bookings)
{
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber; // skipped lines count: the number is the line an editor shows
        const QString text = fromCp1252(file.readLine());
        if (Kassenimport::kind(text) != Kassenimport::LineKind::Data)
            continue;
        Kassenimport::Line line;
        const bool read = Kassenimport::parse(text, &line);
        if (line.menge == -1)
            line.menge = 1; // the register's mark for a quantity not given
        if (!read || line.menge < 1) {
            // The file goes in whole or not at all: the lines before this one are not booked
            // either, which the clerk must know before importing a corrected file.
            Dialogs::critical(this, QStringLiteral("Fehler"),
                QStringLiteral("Fehler beim lesen der Datei in Zeile: %1.\nVorgang wird "
                               "abgebrochen. Aus der Datei wurde nichts gebucht.")
                    .arg(lineNumber));
            return false;
        }
        // The journal's minute with the seconds of the import: sales of one minute mostly get
        // keys of their own, the free key does the rest.
        const QTime now = QTime::currentTime();
        const QDateTime when(
            line.date, QTime(line.time.hour(), line.time.minute(), now.second(), now.msec()));
        bookings->append({ lineNumber, when, line.vertrag, line.artikel, line.menge, line.preis });
    }
    return true;
}

bool Verkauf::bookJournal(const QList<Booking> &bookings, QString *refusal, QSqlError *error)
{
    // What a line books of an article; `left` counts the earlier lines of the file down.
    struct Article
    {
        int id;
        double einkaufsPreis;
        double verkaufsPreis;
        int left;
        bool owed;
    };
    QHash<QPair<qint64, int>, Article> known; // by contract and position

    for (const Booking &b : bookings) {
        const auto at = qMakePair(b.vertrag, b.position);
        auto it = known.find(at);
        if (it == known.end()) {
            ContractRead contract;
            ArticleRead article;
            if (!readContract(b.vertrag, &contract, error))
                return false;
            if (!contract.found) {
                *refusal = QStringLiteral("Zeile %1: Den Vertrag %2 gibt es nicht.")
                               .arg(b.lineNumber)
                               .arg(b.vertrag);
                return false;
            }
            if (!readArticleAt(b.vertrag, b.position, &article, error))
                return false;
            if (!article.found) {
                *refusal = QStringLiteral("Zeile %1: Der Vertrag %2 hat keinen Artikel %3.")
                               .arg(b.lineNumber)
                               .arg(b.vertrag)
                               .arg(b.position);
                return false;
            }
            it = known.insert(at,
                { article.id, article.einkaufsPreis, article.verkaufsPreis, article.bestand,
                    !contract.ended && !contract.barkauf });
        }
        if (b.menge > it->left) {
            *refusal = QStringLiteral("Zeile %1: Kein Bestand! Vertrag %2, Artikel %3 hat noch "
                                      "%4 Stück, die Zeile verkauft %5.")
                           .arg(b.lineNumber)
                           .arg(b.vertrag)
                           .arg(b.position)
                           .arg(qMax(0, it->left))
                           .arg(b.menge);
            return false;
        }
        it->left -= b.menge;
        QString key;
        if (!insertSale(b.when, it->owed ? it->einkaufsPreis : 0.0,
                boxPrice(b.preis > 0 ? b.preis : it->verkaufsPreis), b.menge, it->id, &key, error))
            return false;
    }
    return true;
}

void Verkauf::importFromFile()
{
    if (austragen)
        return; // write-offs carry no price: the button is hidden there
    const QString path = Dialogs::getOpenFileName(this, QStringLiteral("Import Datei wählen"),
        desktopFolder(), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    QFile file;
    QString unreadable;
    if (!openUserFile(path, file, &unreadable)) {
        Dialogs::critical(this, QStringLiteral("Fehler"), unreadable);
        return;
    }
    QList<Booking> bookings;
    if (!readJournal(file, &bookings))
        return;
    file.close();

    // A journal goes in whole or not at all, so that a corrected file can be imported again
    // without booking its first lines twice. Its lines are checked against the stock under
    // the lock that stores them.
    Transaction transaction(this);
    if (!transaction.beginExclusive())
        return;
    QString refusal;
    QSqlError error;
    if (!bookJournal(bookings, &refusal, &error)) {
        transaction.rollback();
        if (refusal.isEmpty())
            showSqlError(error, this);
        else
            Dialogs::critical(this, QStringLiteral("Fehler"),
                refusal
                    + QStringLiteral("\nVorgang wird abgebrochen, aus der Datei wurde nichts "
                                     "gebucht."));
        return;
    }
    if (!transaction.commit())
        return;

    const int booked = int(bookings.size());
    if (booked > 0) {
        refresh(false);
        // Counted as bookings one by one would have counted them.
        ui->labelBarcodeStatus->setText(
            QStringLiteral("Barcode Ok ") + QString::number(verkaufZaehler + booked - 1));
        verkaufZaehler += booked;
    }
    Dialogs::information(this, QStringLiteral("Erfolgreich"),
        QStringLiteral("Es wurden %1 Verkäufe eingetragen.").arg(booked));
}

// ---- pictures -------------------------------------------------------------------------

void Verkauf::showNextImage()
{
    showNextPicture(ui->labelImage, images, imageIndex);
}

void Verkauf::showImagesBig()
{
    showPicturesBig(images, imageIndex); // opens on the picture shown here
}
