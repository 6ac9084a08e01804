#include "payout/abrechnung.h"

#include "app/dialogs.h"
#include "app/numbers.h"
#include "app/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The contract numbers come as one JSON array: one statement for any number of contracts.
// The sales are read from idx_Verkauf_Summen alone, which holds every column the sums need:
// the sales rows of an old contract lie scattered over ten years of the table.
const QString kAbrechnung = QStringLiteral(R"(
SELECT A.Vertrag, A.ID, A.Bezeichnung, A.EinkaufsMenge, A.EinkaufsPreis, A.VerkaufsPreis,
       money_sum(CASE WHEN V.Auszahldatum IS NULL THEN V.EinkaufsPreis * V.VerkaufsMenge END),
       money_sum(CASE WHEN V.Auszahldatum IS NOT NULL THEN V.EinkaufsPreis * V.VerkaufsMenge END),
       SUM(V.VerkaufsMenge),
       (SELECT SUM(Z.Anzahl) FROM Zurueckgegeben AS Z WHERE Z.Artikel = A.ID)
FROM Artikel AS A LEFT JOIN Verkauf AS V ON V.Artikel = A.ID
WHERE A.Vertrag IN (SELECT value FROM json_each(?))
GROUP BY A.Vertrag, A.ID
ORDER BY A.Vertrag, A.ID)");

// Only the unpaid sales, found in the same index by article and a NULL payout date.
const QString kOffen = QStringLiteral(R"(
SELECT A.Vertrag, money_sum(V.EinkaufsPreis * V.VerkaufsMenge)
FROM Artikel AS A JOIN Verkauf AS V ON V.Artikel = A.ID AND V.Auszahldatum IS NULL
WHERE A.Vertrag IN (SELECT value FROM json_each(?))
GROUP BY A.Vertrag)");

QString jsonArray(const QList<qint64> &numbers)
{
    QStringList texts;
    texts.reserve(numbers.size());
    for (const qint64 nr : numbers)
        texts << QString::number(nr);
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Runs the statement for the contracts, none for no contracts. A query that did not run gives
// no rows.
bool run(
    QSqlQuery &query, const QString &statement, const QList<qint64> &vertraege, QSqlError *error)
{
    query.setForwardOnly(true);
    return vertraege.isEmpty() || execInWrite(query, statement, { jsonArray(vertraege) }, error);
}

// The rows of kAbrechnung; false, with the error, when a row could not be read.
bool readArtikel(
    QSqlQuery &query, QHash<qint64, QList<ArtikelAbrechnung>> *abrechnung, QSqlError *error)
{
    QList<ArtikelAbrechnung> *artikel = nullptr;
    qint64 vertrag = 0;
    while (query.next()) {
        const qint64 nr = query.value(0).toLongLong();
        if (!artikel || nr != vertrag) {
            vertrag = nr;
            artikel = &(*abrechnung)[nr];
        }
        ArtikelAbrechnung a;
        a.id = query.value(1).toLongLong();
        a.bezeichnung = query.value(2).toString();
        a.einkaufsMenge = query.value(3).toInt();
        a.einkaufsPreis = query.value(4).toDouble();
        a.verkaufsPreis = query.value(5).toDouble();
        // A sum over no rows is NULL, which reads as 0.
        a.offen = query.value(6).toDouble();
        a.ausgezahlt = query.value(7).toDouble();
        a.verkauft = query.value(8).toInt();
        a.zurueckgegeben = query.value(9).toInt();
        artikel->append(a);
    }
    // A step that failed ends the rows as their end would.
    if (!query.lastError().isValid())
        return true;
    *error = query.lastError();
    abrechnung->clear();
    return false;
}

} // namespace

bool execInWrite(
    QSqlQuery &query, const QString &statement, const QVariantList &values, QSqlError *error)
{
    query.prepare(statement);
    // A failed prepare's own error tells more than the exec's "Parameter count mismatch".
    const QSqlError prepared = query.lastError();
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    *error = prepared.isValid() ? prepared : query.lastError();
    return false;
}

QHash<qint64, QList<ArtikelAbrechnung>> readAbrechnung(
    const QList<qint64> &vertraege, QWidget *parent, bool *ok)
{
    QHash<qint64, QList<ArtikelAbrechnung>> abrechnung;
    QSqlQuery query;
    QSqlError error;
    const bool read
        = run(query, kAbrechnung, vertraege, &error) && readArtikel(query, &abrechnung, &error);
    if (!read)
        showSqlError(error, parent);
    if (ok)
        *ok = read;
    return abrechnung;
}

QHash<qint64, double> readOffen(const QList<qint64> &vertraege, QWidget *parent, bool *ok)
{
    QHash<qint64, double> offen;
    QSqlQuery query;
    QSqlError error;
    bool read = run(query, kOffen, vertraege, &error);
    if (read) {
        offen.reserve(vertraege.size());
        while (query.next())
            offen.insert(query.value(0).toLongLong(), query.value(1).toDouble());
        read = !query.lastError().isValid();
        error = query.lastError();
    }
    if (!read) {
        offen.clear();
        showSqlError(error, parent);
    }
    if (ok)
        *ok = read;
    return offen;
}

bool readStand(qint64 vertragNr, VertragsStand *stand, QSqlError *error)
{
    *stand = VertragsStand();
    QSqlQuery query;
    if (!execInWrite(query,
            QStringLiteral("SELECT Vertragsende, Laufzeit FROM Vertrag WHERE ID = ?"),
            { vertragNr }, error))
        return false;
    if (query.next()) {
        const QVariant ende = query.value(0);
        const QString text = ende.toString();
        stand->endeVorbereitet = text == QLatin1String("-1");
        stand->laeuft = query.value(1).toInt() != -1
            && (ende.isNull() || text.isEmpty() || stand->endeVorbereitet);
    } else if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    query.finish();
    QHash<qint64, QList<ArtikelAbrechnung>> abrechnung;
    if (!run(query, kAbrechnung, { vertragNr }, error) || !readArtikel(query, &abrechnung, error))
        return false;
    stand->artikel = abrechnung.value(vertragNr);
    MoneySum offen, ausgezahlt;
    for (const ArtikelAbrechnung &a : qAsConst(stand->artikel)) {
        offen += a.offen;
        ausgezahlt += a.ausgezahlt;
    }
    stand->summeOffen = offen.value();
    stand->summeAusgezahlt = ausgezahlt.value();
    return true;
}

bool sameAmount(double a, double b)
{
    // The same rows summed in another order may differ in the last bits, never by a cent.
    return qAbs(a - b) < 0.0005;
}

bool sameFigures(const QList<ArtikelAbrechnung> &a, const QList<ArtikelAbrechnung> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const ArtikelAbrechnung &x = a.at(i);
        const ArtikelAbrechnung &y = b.at(i);
        if (x.id != y.id || x.einkaufsMenge != y.einkaufsMenge || x.verkauft != y.verkauft
            || x.zurueckgegeben != y.zurueckgegeben || !sameAmount(x.einkaufsPreis, y.einkaufsPreis)
            || !sameAmount(x.verkaufsPreis, y.verkaufsPreis) || !sameAmount(x.offen, y.offen)
            || !sameAmount(x.ausgezahlt, y.ausgezahlt))
            return false;
    }
    return true;
}

void showFiguresChanged(const QList<qint64> &vertraege, QWidget *parent)
{
    QStringList nummern;
    for (const qint64 nr : vertraege)
        nummern << QString::number(nr);
    const bool one = nummern.size() == 1;
    Dialogs::warning(parent, QStringLiteral("Beträge geändert"),
        QStringLiteral("Die Beträge %1 %2 haben sich inzwischen geändert. %3 wurde nichts "
                       "gespeichert und nichts gedruckt; die Seite zeigt jetzt die neuen Beträge. "
                       "Bitte prüfen und erneut ausführen.")
            .arg(one ? QStringLiteral("von Vertrag") : QStringLiteral("der Verträge"),
                nummern.join(QStringLiteral(", ")),
                one ? QStringLiteral("Für diesen Vertrag") : QStringLiteral("Für diese Verträge")));
}

QString voidReceiptNote(qint64 vertragNr, bool endsContract)
{
    return QStringLiteral("Der gedruckte Beleg zu Vertrag %1 ist ungültig: Es wurde nichts "
                          "gespeichert und nichts ausgezahlt%2 Bitte vernichten Sie den Beleg.")
        .arg(vertragNr)
        .arg(endsContract ? QStringLiteral(", der Vertrag läuft weiter.") : QStringLiteral("."));
}
