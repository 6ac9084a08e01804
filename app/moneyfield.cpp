/*
 * Reads amounts typed the German way, with a comma before the cents and points grouping thousands,
 * for MoneyField (a QDoubleSpinBox) and for readTypedAmount. readUnsigned judges unsigned text as
 * Acceptable, Intermediate or Invalid. read adds the special value text, prefix and suffix, the
 * sign, rounding to the field's places and the field's range. validate and valueFromText both go
 * through read, and textFromValue writes the value back. showAmount remembers a stored amount with
 * its shown text, so amount() gives it back unchanged until the user edits.
 */
#include "app/moneyfield.h"

#include "app/numbers.h"

#include <QLineEdit>

namespace {

bool digitsOnly(QStringView text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Whole euros: plain digits, or a head of one to three digits and groups of three after points.
bool wholeEuros(QStringView text)
{
    if (!text.contains(QLatin1Char('.')))
        return digitsOnly(text);
    const QList<QStringView> groups = text.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype size = groups.at(i).size();
        if (!digitsOnly(groups.at(i)) || (i == 0 ? size < 1 || size > 3 : size != 3))
            return false;
    }
    return true;
}

// An amount without sign, prefix and suffix: Intermediate while it may still become one,
// Invalid when no more typing can make it one.
QValidator::State readUnsigned(QStringView text, int decimals, double *value)
{
    if (text.isEmpty())
        return QValidator::Intermediate;
    QStringView whole = text;
    QStringView fraction;
    bool thousandsToCome = false;
    // A comma always starts the fraction. Without one, the last point decides: exactly three
    // digits after it make a thousands group ("1.234" is 1234), and fewer make it a decimal point
    // ("4.5").
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        whole = text.left(comma);
        fraction = text.mid(comma + 1);
        if (decimals == 0 || fraction.contains(QLatin1Char(',')))
            return QValidator::Invalid;
    } else if (const qsizetype point = text.lastIndexOf(QLatin1Char('.')); point >= 0) {
        const qsizetype after = text.size() - point - 1;
        if (after > 3)
            return QValidator::Invalid;
        if (after < 3) {
            whole = text.left(point);
            fraction = text.mid(point + 1);
            // Where the field takes fewer decimals, "4." and "4.5" are thousands on the way.
            thousandsToCome = decimals == 0 || after > decimals;
        }
    }
    if (thousandsToCome) {
        // Appending a group tests whether whole could still take the three digits being typed.
        // With 0 decimals, "4.5" gives "4.000" and digits "5", so it is Intermediate.
        const bool canGroup
            = wholeEuros(whole.toString() + QStringLiteral(".000")) && digitsOnly(fraction);
        return canGroup ? QValidator::Intermediate : QValidator::Invalid;
    }
    if (!wholeEuros(whole) || !digitsOnly(fraction) || fraction.size() > decimals)
        return QValidator::Invalid;
    if (whole.isEmpty() && fraction.isEmpty())
        return QValidator::Intermediate; // a separator alone
    // The grouping points are dropped and an empty whole becomes 0. "1.234,5" gives "1234.5" and
    // ",5" gives "0.5".
    QString digits = whole.toString().remove(QLatin1Char('.'));
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    if (!fraction.isEmpty()) {
        digits += QLatin1Char('.');
        digits += fraction;
    }
    bool ok = false;
    *value = digits.toDouble(&ok); // Qt 6 reads this C form whatever the locale
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

} // namespace

std::optional<double> readTypedAmount(const QString &text)
{
    QStringView bare = QStringView(text).trimmed();
    const bool negative = bare.startsWith(QLatin1Char('-'));
    double amount = 0.0;
    // Always read with 2 places. Intermediate text such as "" or "1." counts as no amount.
    if (readUnsigned(bare.mid(negative ? 1 : 0), 2, &amount) != QValidator::Acceptable)
        return std::nullopt;
    return negative ? -amount : amount;
}

MoneyField::MoneyField(QWidget *parent)
    : QDoubleSpinBox(parent)
{ }

void MoneyField::setValue(double value)
{
    // The value is rounded to the field's places before the spin box stores it.
    QDoubleSpinBox::setValue(decimals() == 2 ? roundCents(value) : roundHalfUp(value, decimals()));
}

void MoneyField::showAmount(double stored)
{
    setValue(stored);
    m_stored = stored;
    // Taken after setValue, so this is the text textFromValue produced for the stored amount.
    m_storedText = lineEdit()->displayText();
}

double MoneyField::amount() const
{
    QString text = lineEdit()->displayText();
    // While the text is untouched, the stored amount comes back exactly, not as the rounded shown
    // text read back.
    if (m_stored && text == m_storedText)
        return *m_stored;
    int pos = 0;
    if (validate(text, pos) == QValidator::Acceptable)
        return valueFromText(text);
    // Text that is not yet an amount falls back to the last committed value.
    return value();
}

QString MoneyField::bareText(const QString &text) const
{
    QStringView bare(text);
    if (!prefix().isEmpty() && bare.startsWith(prefix()))
        bare = bare.mid(prefix().size());
    if (!suffix().isEmpty() && bare.endsWith(suffix()))
        bare.chop(suffix().size());
    return bare.trimmed().toString();
}

QValidator::State MoneyField::read(const QString &text, double *value) const
{
    // As in QDoubleSpinBox, the special value text stands for the minimum.
    if (!specialValueText().isEmpty() && text == specialValueText()) {
        *value = minimum();
        return QValidator::Acceptable;
    }
    const QString bare = bareText(text);
    const bool negative = bare.startsWith(QLatin1Char('-'));
    // A minus can never become valid when the range has no negatives.
    if (negative && minimum() >= 0)
        return QValidator::Invalid;
    double amount = 0.0;
    // Cents typed into a field of whole euros are read as cents and rounded to the field's
    // places: "7,50" is 8 €, never 750 nor 7.
    const QValidator::State state
        = readUnsigned(QStringView(bare).mid(negative ? 1 : 0), qMax(decimals(), 2), &amount);
    if (state != QValidator::Acceptable)
        return state;
    if (decimals() < 2)
        amount = roundHalfUp(amount, decimals());
    if (negative)
        amount = -amount;
    *value = amount;
    if (amount >= minimum() && amount <= maximum())
        return QValidator::Acceptable;
    // More digits only take an amount further from zero.
    const bool beyond = amount >= 0 ? amount > maximum() : amount < minimum();
    return beyond ? QValidator::Invalid : QValidator::Intermediate;
}

QValidator::State MoneyField::validate(QString &input, int &) const
{
    double amount = 0.0;
    return read(input, &amount);
}

double MoneyField::valueFromText(const QString &text) const
{
    double amount = 0.0;
    return read(text, &amount) == QValidator::Acceptable ? amount : value();
}

QString MoneyField::textFromValue(double value) const
{
    // With 2 places, moneyText writes the amount. Otherwise the amount is rounded half up and
    // written with a point.
    return decimals() == 2 ? moneyText(value)
                           : QString::number(roundHalfUp(value, decimals()), 'f', decimals());
}

// Leaves the text as typed: the base class's fixup is not used.
void MoneyField::fixup(QString &) const { }
