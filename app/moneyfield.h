#pragma once

#include <QDoubleSpinBox>

#include <optional>

// The field every amount of money is typed into. Lists and documents show money with a point
// ("12.50 €"), and a German spin box would take that point for a thousands separator: here a
// comma or a point before the last one or two digits is the decimal point, and a point before
// three digits groups thousands ("1.234,56", "1.234.56" and "1234.56" are all 1234.56). What
// the field cannot read it refuses. It shows its amount as the lists do. A field of whole euros
// reads cents all the same and rounds them half up: "7,50" is 8 €, never 750.
class MoneyField : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit MoneyField(QWidget *parent = nullptr);

    // Holds the amount rounded to the field's places as it is written, as every amount is:
    // the spin box's own rounding would take 2.675 for the 2.67499... a double holds.
    void setValue(double value);

    // Shows a stored amount, which the field may hold only rounded (or cut to its range).
    void showAmount(double stored);
    // The amount the field shows: the one given to showAmount, unrounded, while the field still
    // shows it; otherwise the one typed. A text it cannot read gives the last amount it could,
    // to which the field goes back: hasAcceptableInput() tells when that is not what it shows.
    double amount() const;

    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    // Nothing to mend: the spin box's own fixup would drop the points, and "4.50" become 450.
    void fixup(QString &input) const override;

private:
    // The text without prefix and suffix, as the spin box strips it.
    QString bareText(const QString &text) const;
    QValidator::State read(const QString &text, double *value) const;

    std::optional<double> m_stored;
    QString m_storedText;
};

// An amount typed outside a field (a cell of a list), read by the field's rule with up to two
// decimals and an optional minus; nothing for a text that is no such amount ("abc", "").
std::optional<double> readTypedAmount(const QString &text);
