#include "app/numbers.h"
#include "app/textcodec.h"
#include "printing/csvwriter.h"
#include "support/threedecimalshares.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::AnyTerritory)); }

    void cp1252RoundTrip()
    {
        const QString text = QStringLiteral("Möbel € „Zitat“ – ß");
        const QByteArray bytes = toCp1252(text);
        QCOMPARE(bytes,
            QByteArray("M\xf6"
                       "bel \x80 \x84Zitat\x93 \x96 \xdf"));
        QCOMPARE(fromCp1252(bytes), text);
        QCOMPARE(toCp1252(QStringLiteral("Ω😀x")), QByteArray("??x"));
    }

    void readNumberGermanThenC_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("german") << "1,5" << 1.5;
        QTest::newRow("c") << "2.25" << 2.25;
        QTest::newRow("integer") << "90" << 90.0;
        QTest::newRow("garbage") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void readNumberGermanThenC()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(readNumber(text), value);
    }

    void roundTenthHalvesUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half") << 2.25 << 2.3;
        QTest::newRow("below") << 2.24 << 2.2;
        QTest::newRow("product") << 1.15 * 2.5 << 2.9;
        QTest::newRow("negative half") << -2.25 << -2.2;
        QTest::newRow("exact") << 7.0 << 7.0;
    }
    void roundTenthHalvesUp()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(roundTenth(value), rounded);
    }

    // Differences that are zero in cents but not in doubles never show a minus sign; real
    // negative amounts keep it.
    void moneyShowsNoNegativeZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("till: 0 + (0.1 + 0.7) - 0.8") << 0.0 + (0.1 + 0.7) - 0.8 << "0.00";
        QTest::newRow("turnover: 0.3 - 0.1 - 0.2") << 0.3 - 0.1 - 0.2 << "0.00";
        QTest::newRow("stock: -1 x 0.001") << -1 * 0.001 << "0.00";
        QTest::newRow("minus zero") << -0.0 << "0.00";
        QTest::newRow("below half a cent") << -0.0049 << "0.00";
        QTest::newRow("a cent short") << 0.1 + 0.7 - 0.81 << "-0.01";
        QTest::newRow("negative stock value") << -2.5 << "-2.50";
        QTest::newRow("plain") << 12.5 << "12.50";
    }
    void moneyShowsNoNegativeZero()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(moneyText(value), text);
        QCOMPARE(euroText(value), text + " €");
    }

    // Amounts round to the cent as they are written, not as the double holds them (1.005 is
    // 1.00499...): on the pages, on paper and in the CSV files alike. A negative amount
    // mirrors its positive.
    void moneyRoundsAsWritten_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("csv");
        QTest::newRow("1.005") << 1.005 << "1.01"
                               << "1.01";
        QTest::newRow("2.675") << 2.675 << "2.68"
                               << "2.68";
        QTest::newRow("1.115") << 1.115 << "1.12"
                               << "1.12";
        QTest::newRow("sum 2.675 + 3.57 (6.2449999...)") << 2.675 + 3.57 << "6.25"
                                                         << "6.25";
        QTest::newRow("sum 1.005 + 5.24") << 1.005 + 5.24 << "6.25"
                                          << "6.25";
        QTest::newRow("just below half a cent") << 1.00499 << "1.00"
                                                << "1";
        QTest::newRow("-1.005") << -1.005 << "-1.01"
                                << "-1.01";
        QTest::newRow("large") << 1234567.125 << "1234567.13"
                               << "1234567.13";
        QTest::newRow("2.995 to the next euro") << 2.995 << "3.00"
                                                << "3";
        // Large amounts and long sums: a double holds them a little below the half, further
        // below the larger they are, and the cent still goes up.
        QTest::newRow("sum held below the half") << 69215.57499999998 << "69215.58"
                                                 << "69215.58";
        QTest::newRow("2,000 shares summed by SQLite") << 31975.96499999996 << "31975.97"
                                                       << "31975.97";
        QTest::newRow("the till of that day") << 2000 - 31975.96499999996 << "-29975.97"
                                              << "-29975.97";
        QTest::newRow("99 sales of a contract") << 16086.045 << "16086.05"
                                                << "16086.05";
        QTest::newRow("first single amount that went wrong") << 262144.035 << "262144.04"
                                                             << "262144.04";
        QTest::newRow("a single share") << 545482.945 << "545482.95"
                                        << "545482.95";
        QTest::newRow("a month's till") << 5032762.845 << "5032762.85"
                                        << "5032762.85";
        QTest::newRow("below half a cent") << 0.004 << "0.00"
                                           << "0";
    }
    void moneyRoundsAsWritten()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QString, csv);
        QCOMPARE(moneyText(value), text);
        QCOMPARE(euroText(value), text + " €");
        QCOMPARE(csvPreis(value), csv);
        QCOMPARE(roundCents(value), text.toDouble());
    }

    // At every size and for any double, the cent is the one of the amount written to the 15
    // digits a double holds, rounded half up on those digits: checked here against that writing
    // done apart, for amounts with three decimals and for arbitrary doubles, of every size
    // from a tenth of a cent to ten billion euros.
    void centsAsWrittenAtEverySize()
    {
        const auto written = [](double value) {
            // "d.dddddddddddddde±x": 15 digits, then the power of the first.
            const QString text = QString::number(std::fabs(value), 'e', 14);
            const qsizetype e = text.indexOf(QLatin1Char('e'));
            QString digits = text.left(e);
            digits.remove(QLatin1Char('.'));
            const int exponent = text.mid(e + 1).toInt();
            // Cents: the digits count in units of 10^(exponent - 14); those below a cent go.
            const int below = 14 - exponent - 2;
            qint64 cents = digits.toLongLong();
            if (below > 0) {
                qint64 unit = 1;
                for (int i = 0; i < below && i < 18; ++i)
                    unit *= 10;
                cents = below > 17 ? 0 : (cents + unit / 2) / unit;
            } else {
                for (int i = 0; i < -below; ++i)
                    cents *= 10;
            }
            return QStringLiteral("%1%2.%3")
                .arg(value < 0 && cents ? QStringLiteral("-") : QString())
                .arg(cents / 100)
                .arg(cents % 100, 2, 10, QLatin1Char('0'));
        };
        QRandomGenerator random(20261212);
        int checked = 0;
        for (double top = 1.0; top <= 1e10; top *= 10) {
            for (int i = 0; i < 20000; ++i) {
                // Three decimals, as shares are: every third one a half cent.
                qint64 thousandths = qint64(random.bounded(top)) * 1000 + random.bounded(1000);
                if (i % 3 == 0)
                    thousandths = thousandths / 10 * 10 + 5;
                const double share = double(thousandths) / 1000.0;
                const double any = random.bounded(top) * (i % 2 ? 1 : -1);
                for (const double value : { share, -share, any, share + any / 1e9 }) {
                    QCOMPARE(moneyText(value), written(value));
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 500000);
    }

    // Amounts added one by one do not drift: 2,000 shares with three decimals come to the cent
    // of their exact sum, and so does the till after it, where a plain sum of doubles misses.
    void moneySumKeepsToTheDecimalSum()
    {
        MoneySum sum;
        for (const ThreeDecimalShares::Artikel &a : ThreeDecimalShares::artikel) {
            for (int i = 0; i < a.pieces; ++i)
                sum += double(a.thousandths) / 1000.0;
        }
        const qint64 total = ThreeDecimalShares::totalThousandths();
        QCOMPARE(euroText(sum.value()), euroOfThousandths(total));
        sum -= 2005.0;
        QCOMPARE(euroText(sum.value()), euroOfThousandths(total - 2005000));
    }
};

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
