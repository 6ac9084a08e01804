#pragma once

#include "printing/records/auszahlung.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

class QSqlError;
class QSqlQuery;
class QWidget;

// What each article of some contracts has brought the consignor: his share of the sales paid
// out and of those still open (the sale's EinkaufsPreis times its VerkaufsMenge, unpaid while
// Auszahldatum IS NULL), the pieces sold and given back, and the article's prices. One
// statement for all the contracts, however many: the payout page reads a customer's contracts
// with it, and a payout or an end reads its one contract again (readStand).
//
// The result holds, per contract number, its articles in the order they were stored; a
// contract without articles has no entry. ok is false when the read failed: the box
// "SQL-Fehler" has been shown and the result is empty.
QHash<qint64, QList<ArtikelAbrechnung>> readAbrechnung(
    const QList<qint64> &vertraege, QWidget *parent, bool *ok = nullptr);

// Per contract number the consignor's share of its unpaid sales, the sum of its articles'
// offen; a contract without such sales has no entry. Cheaper than the whole settlement, for a
// list of many contracts. ok as above.
QHash<qint64, double> readOffen(
    const QList<qint64> &vertraege, QWidget *parent, bool *ok = nullptr);

// A contract as a write finds it inside its own transaction, where no box may open: whether it
// still runs (a commission contract not ended; a prepared end runs) and its articles' figures.
struct VertragsStand
{
    bool laeuft = false;
    bool endeVorbereitet = false; // Vertragsende is "-1"
    QList<ArtikelAbrechnung> artikel;
    double summeOffen = 0.0;
    double summeAusgezahlt = 0.0;
};

// Reads the contract's state quietly: false, with the driver's error in *error, when a read
// failed. The caller ends its transaction first and then shows the error.
bool readStand(qint64 vertragNr, VertragsStand *stand, QSqlError *error);

// Whether two readings of a contract's articles give the same figures (pieces and amounts), the
// ones its page shows and its document prints; a text changed meanwhile is printed as it is.
bool sameFigures(const QList<ArtikelAbrechnung> &a, const QList<ArtikelAbrechnung> &b);
bool sameAmount(double a, double b);

// Runs one statement of a write inside its transaction without a box: false, with the error
// in *error, for the caller to show once the transaction has ended.
bool execInWrite(
    QSqlQuery &query, const QString &statement, const QVariantList &values, QSqlError *error);

// The one box after writes that found other figures in the database than their page showed:
// nothing was stored or printed for these contracts, and the page now shows the new figures.
void showFiguresChanged(const QList<qint64> &vertraege, QWidget *parent);

// What the box of a failed commit says about a contract's document printed before it: the
// receipt is void, nothing was paid out (and, for an end, the contract runs on).
QString voidReceiptNote(qint64 vertragNr, bool endsContract);
