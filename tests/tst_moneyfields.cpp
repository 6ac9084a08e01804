#include "app/imagedialog.h"
#include "app/moneyfield.h"
#include "payout/detailauszahlung.h"
#include "support/pagehelpers.h"
#include "support/windowdriver.h"

#include <QStackedWidget>
#include <QtTest>

using namespace pages;

namespace {

// Every field of the program that takes euros, as "page/field".
const QStringList kMoneyFields = { "swArrive/doubleSpinBoxEk", "swArrive/doubleSpinBoxStand",
    "swArrive/doubleSpinBoxVk", "swAustragen/doubleSpinBoxPreis", "swInventur/spinBoxAbPreis",
    "swSell/doubleSpinBoxPreis", "swService/doubleSpinBoxEk", "swService/doubleSpinBoxVk",
    "swSettings/spinBox_max_standg" };

// The spin boxes under root that show euros, by name, and those of them that are no MoneyField.
QStringList euroFields(QWidget *root, QStringList *others)
{
    QStringList names;
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>()) {
        if (!box->property("suffix").toString().contains(QStringLiteral("€")))
            continue;
        names << box->objectName();
        if (!qobject_cast<MoneyField *>(box))
            *others << box->objectName();
    }
    return names;
}

// A field of its own, as the forms set one up: 7.00 € before the clerk types.
struct Field
{
    QWidget window;
    MoneyField *field = new MoneyField(&window);

    explicit Field(int decimals)
    {
        field->setSuffix(QStringLiteral(" €"));
        field->setDecimals(decimals);
        field->setMaximum(1000000.0);
        field->setValue(7.0);
    }
    // Typed over the whole text, then Return: the field reads what it shows.
    void typeAndConfirm(const QString &text)
    {
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

class TestMoneyFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // No page or dialog takes euros in a field that would read "4.50" as 450.
    void everyEuroFieldIsAMoneyField()
    {
        Shell s;
        QVERIFY(s.start());
        auto *stack = s.find<QStackedWidget>("stackedWidget");
        QStringList found, others;
        for (int i = 0; i < stack->count(); ++i) {
            QWidget *page = stack->widget(i);
            for (const QString &name : euroFields(page, &others))
                found << page->objectName() + "/" + name;
        }
        found.sort();
        QCOMPARE(found, kMoneyFields);
        DetailAuszahlung details;
        ImageDialog pictures;
        for (QDialog *dialog : std::initializer_list<QDialog *> { &details, &pictures })
            QCOMPARE(euroFields(dialog, &others), QStringList());
        QCOMPARE(others, QStringList());
    }

    // Each price field of the program holds what the clerk typed, with a point or a comma.
    void pageFieldsHoldWhatWasTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        const QList<QPair<const char *, double>> texts
            = { { "4.50", 4.5 }, { "99.9", 99.9 }, { "12,50", 12.5 }, { "1.234,56", 1234.56 } };
        for (const QString &field : kMoneyFields) {
            if (field.startsWith("swInventur") || field.startsWith("swSettings"))
                continue; // whole euros
            for (const auto &text : texts)
                QTest::addRow("%s %s", qPrintable(field), text.first)
                    << field << QString(text.first) << text.second;
        }
        QTest::newRow("swInventur/spinBoxAbPreis 1.234") << "swInventur/spinBoxAbPreis"
                                                         << "1.234" << 1234.0;
        QTest::newRow("swSettings/spinBox_max_standg 12") << "swSettings/spinBox_max_standg"
                                                          << "12" << 12.0;
        QTest::newRow("swInventur/spinBoxAbPreis 12,50") << "swInventur/spinBoxAbPreis"
                                                         << "12,50" << 13.0;
        QTest::newRow("swSettings/spinBox_max_standg 7,50") << "swSettings/spinBox_max_standg"
                                                            << "7,50" << 8.0;
        QTest::newRow("swSettings/spinBox_max_standg 7.50") << "swSettings/spinBox_max_standg"
                                                            << "7.50" << 8.0;
    }
    void pageFieldsHoldWhatWasTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, value);
        Shell s;
        QVERIFY(s.start());
        const QStringList at = field.split('/');
        auto *box = s.field<MoneyField>(qPrintable(at.at(0)), qPrintable(at.at(1)));
        QVERIFY(box);
        box->setEnabled(true); // some wait for a button on their page
        type(box, typed);
        QCOMPARE(box->value(), value);
        QCOMPARE(box->amount(), value);
        QVERIFY(box->hasAcceptableInput());
    }

    // What a typed text becomes once the clerk confirms it; the keys the field refuses are
    // lost as they are typed, a text it cannot read goes back to the last amount it could.
    void readingRule_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::newRow("point before two digits") << 2 << "4.50"
                                                 << "4.50 €" << 4.5;
        QTest::newRow("point before three digits") << 2 << "1.234"
                                                   << "1234.00 €" << 1234.0;
        QTest::newRow("groups and a point") << 2 << "12.345.6"
                                            << "12345.60 €" << 12345.6;
        QTest::newRow("groups and a comma") << 2 << "1.234,5"
                                            << "1234.50 €" << 1234.5;
        QTest::newRow("decimals only") << 2 << ",5"
                                       << "0.50 €" << 0.5;
        QTest::newRow("comma at the end") << 2 << "4,"
                                          << "4.00 €" << 4.0;
        QTest::newRow("third decimal after a comma refused") << 2 << "1,234"
                                                             << "1.23 €" << 1.23;
        QTest::newRow("fourth digit after a point refused") << 2 << "12.3456"
                                                            << "12345.00 €" << 12345.0;
        QTest::newRow("group of four refused") << 2 << "1234.567"
                                               << "1234.56 €" << 1234.56;
        QTest::newRow("letters and signs refused") << 2 << "-1a2€"
                                                   << "12.00 €" << 12.0;
        QTest::newRow("above the maximum refused") << 2 << "1000001"
                                                   << "100000.00 €" << 100000.0;
        QTest::newRow("emptied: the amount before") << 2 << ""
                                                    << "7.00 €" << 7.0;
        QTest::newRow("whole euros grouped") << 0 << "1.234"
                                             << "1234 €" << 1234.0;
        // Cents typed into whole euros round half up: never 750, never silently 7.
        const QList<std::tuple<const char *, const char *, double>> whole = {
            { "7,50", "8 €", 8.0 }, { "7.50", "8 €", 8.0 }, { "7,5", "8 €", 8.0 },
            { "7,49", "7 €", 7.0 }, { "12,50", "13 €", 13.0 }, { "6.5", "7 €", 7.0 },
            { "1.234,50", "1235 €", 1235.0 }, { "7,505", "8 €", 8.0 }, // the third decimal refused
        };
        for (const auto &[typed, shown, value] : whole)
            QTest::addRow("whole euros: %s", typed) << 0 << typed << shown << value;
    }
    void readingRule()
    {
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, value);
        Field f(decimals);
        QVERIFY(showActive(f.window));
        f.field->setFocus();
        f.typeAndConfirm(typed);
        QCOMPARE(f.field->text(), shown);
        QCOMPARE(f.field->value(), value);
    }

    // A stored amount the field can hold only rounded comes back whole until the clerk types.
    void storedAmountUntilTyped()
    {
        Field f(2);
        QVERIFY(showActive(f.window));
        f.field->setFocus();
        f.field->showAmount(12.3456);
        QCOMPARE(f.field->text(), QString("12.35 €"));
        QCOMPARE(f.field->amount(), 12.3456);
        f.field->showAmount(2000000.0); // beyond the range
        QCOMPARE(f.field->amount(), 2000000.0);
        type(f.field, "13");
        QCOMPARE(f.field->amount(), 13.0);
        // Emptied, it shows no amount, and gives the last one it could read.
        type(f.field, "");
        QVERIFY(!f.field->hasAcceptableInput());
        QCOMPARE(f.field->amount(), 13.0);
    }
};

QTEST_MAIN(TestMoneyFields)
#include "tst_moneyfields.moc"
