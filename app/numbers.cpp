#include "app/numbers.h"

#include <QLocale>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Powers of ten up to the digits a double holds, exact as integers and as doubles.
constexpr std::uint64_t kPowers[] = { 1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull };

// A magnitude rounded to so many decimal places as it is written: its DBL_DIG significant
// digits, rounded on those digits, so no sum's last bits and no size decide the cent. A half
// goes up when halfUp, else down.
double roundWritten(double magnitude, int places, bool halfUp)
{
    if (magnitude == 0.0)
        return 0.0; // also -0.0, which would be written with its sign
    if (!std::isfinite(magnitude) || places < 0 || places >= DBL_DIG)
        return magnitude;
    // Most amounts are far from a half of the last place: there the double itself decides as
    // its writing would, and the digits need not be written. The margin is more than the
    // writing's 15 digits and the multiplication can move it.
    const double scale = double(kPowers[places]);
    const double scaled = magnitude * scale;
    if (scaled < 1e15) {
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > scaled * 1e-14 + 1e-12)
            return (fraction > 0.5 ? whole + 1.0 : whole) / scale;
    }
    char text[40];
    const auto written = std::to_chars(
        text, text + sizeof text, magnitude, std::chars_format::scientific, DBL_DIG - 1);
    // "d.dddddddddddddde-xx": the digits, then the power of ten of the first one.
    std::uint64_t digits = 0;
    const char *c = text;
    for (; c < written.ptr && *c != 'e'; ++c) {
        if (*c != '.')
            digits = digits * 10 + std::uint64_t(*c - '0');
    }
    int exponent = 0;
    if (c < written.ptr && c + 1 < written.ptr)
        std::from_chars(c + 1 + (c[1] == '+' ? 1 : 0), written.ptr, exponent);

    // The digits count in units of 10^(exponent - DBL_DIG + 1); so many of them fall below
    // the last place kept.
    const int dropped = DBL_DIG - 1 - exponent - places;
    if (dropped <= 0)
        return magnitude; // written without anything below that place
    if (dropped > DBL_DIG)
        return 0.0; // less than a tenth of the last place
    const std::uint64_t unit = kPowers[dropped];
    std::uint64_t kept = digits / unit;
    const std::uint64_t rest = digits % unit;
    if (2 * rest > unit || (2 * rest == unit && halfUp))
        ++kept;
    return double(kept) / double(kPowers[places]);
}

} // namespace

double readNumber(const QString &text, bool *ok)
{
    bool parsed = false;
    double value = QLocale().toDouble(text, &parsed);
    if (!parsed)
        value = QLocale::c().toDouble(text, &parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

double storedNumber(const QVariant &value)
{
    return value.userType() == QMetaType::QString ? readNumber(value.toString()) : value.toDouble();
}

double roundHalfUp(double value, int decimals)
{
    return value < 0 ? -roundWritten(-value, decimals, false) : roundWritten(value, decimals, true);
}

double roundTenth(double value)
{
    return roundHalfUp(value, 1);
}

double roundCents(double value)
{
    return value < 0 ? -roundWritten(-value, 2, true) : roundWritten(value, 2, true);
}

QString moneyText(double value)
{
    const QString text = QString::number(roundCents(value), 'f', 2);
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

QString euroText(double value)
{
    return moneyText(value) + QStringLiteral(" €");
}
