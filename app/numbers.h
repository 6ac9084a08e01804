#pragma once

#include <QString>
#include <QVariant>

#include <cmath>

// A number typed or stored as text: German form first ("1,5"), then C form ("1.5"), else 0.
double readNumber(const QString &text, bool *ok = nullptr);
// A number read from a column: stored text is read as typed text, anything else as a number.
double storedNumber(const QVariant &value);

// Rounds to one decimal place, halves away from zero upwards (2.25 -> 2.3, -2.25 -> -2.2).
double roundTenth(double value);

// An amount with two decimals ("12.50"), as pages and documents show money, rounded to the cent
// as the amount is written (roundCents). A difference that is zero in cents but not in doubles
// (0.1 + 0.7 - 0.8) shows "0.00", never "-0.00".
QString moneyText(double value);
// An amount as the pages show it: moneyText and " €" ("12.50 €").
QString euroText(double value);

// Rounds to the given number of decimals as the value is written with the 15 significant digits
// a double holds, halves upwards (2.25 is 2.3, -2.25 is -2.2), exactly on those digits: the
// last bits of a double (2.675 is held as 2.67499...) and its size never decide.
double roundHalfUp(double value, int decimals);
// Rounds an amount to the cent in the same way, halves away from zero: 1.005 is 1.01, -1.005
// is -1.01, 545482.945 is 545482.95, and a sum that a double holds as 31975.96499999996 is
// 31975.97. Every amount booked, shown, printed or written is rounded here.
double roundCents(double value);

// A running sum of amounts that does not drift, however many it adds: what each addition
// loses is carried along (compensated summation), so that thousands of shares with three
// decimals add up to their decimal sum as far as a double holds it.
class MoneySum
{
public:
    MoneySum &operator+=(double amount)
    {
        const double sum = m_sum + amount;
        m_carry += std::fabs(m_sum) >= std::fabs(amount) ? (m_sum - sum) + amount
                                                         : (amount - sum) + m_sum;
        m_sum = sum;
        return *this;
    }
    MoneySum &operator-=(double amount) { return *this += -amount; }
    double value() const { return m_sum + m_carry; }

private:
    double m_sum = 0.0;
    double m_carry = 0.0;
};
