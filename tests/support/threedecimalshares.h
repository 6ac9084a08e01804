#pragma once

#include "support/testsupport.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtTest>

#include <array>

// A contract whose consignor's shares have three decimals, as a shop that priced in tenths of
// a cent has them: 8 articles, all sold, 2,000 sales of one piece at 1.00 € each, stored
// article by article in the order of their shares. Their exact sum is 23,998.435 €; SQLite's
// sum of them is 23,998.434999999947, and its sums per article added up 23,998.43499999993:
// both further below the half than the 15 digits of a double can carry.
struct ThreeDecimalShares
{
    struct Artikel
    {
        int pieces;
        qint64 thousandths; // the share of one piece
    };
    static constexpr std::array<Artikel, 8> artikel { { { 222, 2287 }, { 242, 2540 }, { 258, 3006 },
        { 227, 6821 }, { 227, 10888 }, { 217, 14110 }, { 212, 19940 }, { 395, 27320 } } };
    static constexpr int firstArtikelId = 1001;

    // The exact sum of the shares, in thousandths of a euro.
    static qint64 totalThousandths()
    {
        qint64 total = 0;
        for (const Artikel &a : artikel)
            total += a.pieces * a.thousandths;
        return total;
    }

    // Customer, contract (running, 90 days, fee 5 €) and the sold articles; the sales one
    // second apart from firstSale on, paid out at paidOut unless that is empty.
    static void insert(int kunde, int vertrag, const QString &contractDate,
        const QDateTime &firstSale, const QString &paidOut = QString())
    {
        QSqlDatabase db = QSqlDatabase::database();
        QVERIFY(db.transaction());
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Kunde (ID, Name, Vorname, Telefon, PLZ, Ort, "
                                      "Strasse) VALUES (%1, 'Zehntel', 'Cent', '', '', '', '')")
                           .arg(kunde)));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO Vertrag (ID, Kunde, DateTime, "
                                         "Standgebuehr, Laufzeit) VALUES (?, ?, ?, 5, 90)")));
        q.addBindValue(vertrag);
        q.addBindValue(kunde);
        q.addBindValue(contractDate);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QSqlQuery artikelInsert;
        QVERIFY(artikelInsert.prepare(
            QStringLiteral("INSERT INTO Artikel (ID, Vertrag, Bezeichnung, EinkaufsPreis, "
                           "VerkaufsPreis, EinkaufsMenge) VALUES (?, ?, ?, ?, 1, ?)")));
        QSqlQuery sale;
        QVERIFY(sale.prepare(QStringLiteral(
            "INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, VerkaufsMenge, "
            "Artikel, Auszahldatum) VALUES (?, ?, 1, 1, ?, ?)")));
        int id = firstArtikelId;
        int second = 0;
        for (const Artikel &a : artikel) {
            // Bound as doubles, the nearest to the decimal share, as the program stores them.
            const double share = double(a.thousandths) / 1000.0;
            artikelInsert.addBindValue(id);
            artikelInsert.addBindValue(vertrag);
            artikelInsert.addBindValue(QStringLiteral("Posten %1").arg(id - firstArtikelId + 1));
            artikelInsert.addBindValue(share);
            artikelInsert.addBindValue(a.pieces);
            QVERIFY2(artikelInsert.exec(), qPrintable(artikelInsert.lastError().text()));
            for (int i = 0; i < a.pieces; ++i) {
                sale.addBindValue(firstSale.addSecs(second++).toString(
                    QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
                sale.addBindValue(share);
                sale.addBindValue(id);
                sale.addBindValue(paidOut.isEmpty() ? QVariant() : QVariant(paidOut));
                QVERIFY2(sale.exec(), qPrintable(sale.lastError().text()));
            }
            ++id;
        }
        QVERIFY(db.commit());
    }
};

// An amount given in thousandths as the program must show it: to the cent, halves away from
// zero, worked out in integers.
inline QString euroOfThousandths(qint64 thousandths)
{
    const bool negative = thousandths < 0;
    const qint64 cents = ((negative ? -thousandths : thousandths) + 5) / 10;
    return QStringLiteral("%1%2.%3 €")
        .arg(negative && cents ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}
