/*
 * Fills the dialog's table with one row per article of each given contract and, after each
 * contract's articles, a bold sum row. The contract number shows only on a contract's first
 * article row, and the running position in column 1 restarts at 1 for each contract. The name
 * column gets a NameCell and every other column a TableCell, and fitColumns sizes the columns with
 * the name column singled out.
 */
#include "payout/detailauszahlung.h"

#include "app/numbers.h"
#include "app/tablecell.h"
#include "ui_detailauszahlung.h"

DetailAuszahlung::DetailAuszahlung(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_DetailAuszahlung)
{
    ui->setupUi(this);
}

DetailAuszahlung::~DetailAuszahlung()
{
    delete ui;
}

void DetailAuszahlung::showDetails(const QList<AuszahlungsVertrag> &vertraege)
{
    QTableWidget *table = ui->tableWidget;
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QFont bold = table->font();
    bold.setBold(true);
    constexpr int nameColumn = 2;
    const auto put = [table](int row, int column, const QString &text, Qt::Alignment alignment,
                         const QFont *font = nullptr) {
        auto *item
            = column == nameColumn ? new NameCell(text, alignment) : new TableCell(text, alignment);
        if (font)
            item->setFont(*font);
        table->setItem(row, column, item);
    };

    // New rows go after any already in the table, so a second call adds below the first call's
    // rows instead of replacing them.
    int row = table->rowCount();
    for (const AuszahlungsVertrag &v : vertraege) {
        int menge = 0, verkauft = 0, bestand = 0;
        MoneySum ausgezahlt, offen;
        int nummer = 1;
        for (const ArtikelAbrechnung &a : v.artikel) {
            // Set inside the article loop, so the label ends up with the name of the last contract
            // that has articles; a contract without articles adds only a sum row of zeros.
            ui->label_name->setText(QStringLiteral("Kunde: ") + v.name);
            // Pieces still in stock: for example 10 bought in, 3 sold and 2 given back leave 5 in
            // column 7 and 5 added to the sum.
            const int stueck = a.einkaufsMenge - a.verkauft - a.zurueckgegeben;
            table->insertRow(row);
            if (nummer == 1)
                put(row, 0, QString::number(v.vertragNr), centred);
            put(row, 1, QString::number(nummer), centred);
            put(row, nameColumn, a.bezeichnung, centred);
            put(row, 3, euroText(a.einkaufsPreis), right);
            put(row, 4, euroText(a.verkaufsPreis), right);
            put(row, 5, QString::number(a.einkaufsMenge), right);
            put(row, 6, QString::number(a.verkauft), right);
            put(row, 7, QString::number(stueck), centred);
            put(row, 8, euroText(a.ausgezahlt), right);
            put(row, 9, euroText(a.offen), right);
            menge += a.einkaufsMenge;
            verkauft += a.verkauft;
            bestand += stueck;
            // The money columns are totalled through MoneySum and read back with value() for the
            // sum row.
            ausgezahlt += a.ausgezahlt;
            offen += a.offen;
            ++row;
            ++nummer;
        }
        table->insertRow(row);
        put(row, nameColumn, QStringLiteral("Summe:"), centred, &bold);
        put(row, 5, QString::number(menge), right, &bold);
        put(row, 6, QString::number(verkauft), right, &bold);
        put(row, 7, QString::number(bestand), centred, &bold);
        put(row, 8, euroText(ausgezahlt.value()), right, &bold);
        put(row, 9, euroText(offen.value()), right, &bold);
        ++row;
    }
    fitColumns(table, nameColumn);
}
