#include "admin/einstellungen.h"

#include "app/database.h"
#include "app/dialogs.h"
#include "app/moneyfield.h"
#include "app/numbers.h"
#include "app/pricerule.h"
#include "app/sql.h"
#include "app/textwidgets.h"
#include "app/titleprefix.h"
#include "printing/printoutput.h"
#include "ui_einstellungen.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <optional>

namespace {

enum RuleColumn { ColAb, ColThreshold, ColOperator, ColValue, ColRange };

// One setting of Systemdaten as the page shows it. A missing row gets the fallback when
// there is one. Texts that go into the table unaltered refuse "'" and name the field so.
struct Setting
{
    const char *key;
    QWidget *widget;
    std::optional<QString> fallback;
    const char *refusal = nullptr; // the field's name in the refusal, for unaltered texts
};

const QString kApostrophe = QStringLiteral("'");
// The usual opening hours, and the longest.
const QString kTwoShifts = QStringLiteral("09 - 13 u. 14 - 17 Uhr");

// "lo € -hi €", or "lo € -..." for the last rule; nothing for an invalid operator.
std::optional<QString> rangeText(
    double threshold, const QString &op, double wert, std::optional<double> nextThreshold)
{
    const std::optional<double> lo = priceByRule(op, threshold, wert);
    if (!lo)
        return std::nullopt;
    QString text = moneyText(*lo) + QStringLiteral(" € -");
    if (!nextThreshold)
        return text + QStringLiteral("...");
    return text + moneyText(*priceByRule(op, *nextThreshold, wert)) + QStringLiteral(" €");
}

double cellNumber(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? readNumber(item->text()) : 0.0;
}

QString cellOperator(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, ColOperator);
    return item ? item->text() : QStringLiteral("*");
}

void warnInvalidOperator(QWidget *page, const QString &op)
{
    Dialogs::warning(
        page, QStringLiteral("Fehler"), QStringLiteral("Operator %1 ist ungültig!").arg(op));
}

void clearEditable(QTableWidgetItem *item)
{
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// A null QString binds as NULL; an unset setting is stored as the empty text.
QString storedValue(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

Einstellungen::Einstellungen(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Einstellungen)
{
    ui->setupUi(this);
    connect(ui->pushButton_save, &QPushButton::clicked, this, &Einstellungen::save);
    connect(ui->label_16, &MenuLabel::clicked, this, &Einstellungen::openMenuSlot);
    connect(ui->tableWidget, &QTableWidget::itemChanged, this, &Einstellungen::itemChanged);
    connect(ui->toolButton, &QToolButton::clicked, this, &Einstellungen::changePath);
    connect(
        ui->toolButtonExportPath, &QToolButton::clicked, this, &Einstellungen::changeExportPath);
    for (QLineEdit *day : { ui->lineEdit_Mo, ui->lineEdit_Di, ui->lineEdit_Mi, ui->lineEdit_Do,
             ui->lineEdit_Fr, ui->lineEdit_Sa })
        widenForText(day, kTwoShifts);
}

Einstellungen::~Einstellungen()
{
    delete ui;
}

// The settings in load order.
static QList<Setting> catalogue(Ui_Einstellungen *ui)
{
    return {
        { "Laufzeit", ui->spinBox_laufz, std::nullopt },
        { "Standgebuehr", ui->spinBox_standg, std::nullopt },
        { "MaxStandgebuehr", ui->spinBox_max_standg, std::nullopt },
        { "Passwort", ui->lineEdit_pw, std::nullopt, "Passwort" },
        { "MasterPasswort", ui->lineEdit_mpw, std::nullopt, "MasterPasswort" },
        { "Beschreibung", ui->lineEdit_beschr, std::nullopt },
        { "Stadt", ui->lineEdit_stadt, std::nullopt },
        { "AnzahlVerkauf", ui->spinBoxVerkauf, QStringLiteral("7") },
        { "PfadBackup", ui->lineEdit, QStringLiteral("e:"), "Pfad für Sicherungen" },
        { "Montag", ui->lineEdit_Mo, kTwoShifts, "Öffnungszeiten Montag" },
        { "Dienstag", ui->lineEdit_Di, kTwoShifts, "Öffnungszeiten Dienstag" },
        { "Mittwoch", ui->lineEdit_Mi, QStringLiteral("09 - 13 Uhr"), "Öffnungszeiten Mittwoch" },
        { "Donnerstag", ui->lineEdit_Do, kTwoShifts, "Öffnungszeiten Donnerstag" },
        { "Freitag", ui->lineEdit_Fr, kTwoShifts, "Öffnungszeiten Freitag" },
        { "Samstag", ui->lineEdit_Sa, QStringLiteral("10 - 13 Uhr"), "Öffnungszeiten Samstag" },
        { "Vertragsdrucker", ui->comboBoxVertrag, QString(), "Vertragsdrucker" },
        { "Etikettendrucker", ui->comboBoxEtikett, QString(), "Etikettendrucker" },
        { "UploadPath", ui->lineEdit_upload, QString(), "Upload Server" },
        { "PrintFormat", ui->checkBoxPrintFormat, QStringLiteral("false") },
        { "LabelSize", ui->spinBoxLabelSize, QStringLiteral("0") },
        { "AutoExportPath", ui->lineEditExportPath, QString(), "Exportordner" },
    };
}

bool Einstellungen::refreshPage()
{
    saved = false;
    loaded = false;
    ui->tableWidget->clear();
    ui->tableWidget->setRowCount(0);
    thresholds.clear();
    ruleValues.clear();
    hiddenRules.clear();
    unsetShown.clear();

    ui->comboBoxEtikett->clear();
    ui->comboBoxVertrag->clear();
    ui->comboBoxEtikett->addItem(QStringLiteral("Etiketten nicht drucken"), QString(""));
    for (const QString &printer : PrintOutput::installedPrinters()) {
        ui->comboBoxEtikett->addItem(printer, printer);
        ui->comboBoxVertrag->addItem(printer, printer);
    }

    bool complete = true;
    if (!loadSettings() || !loadRules(&complete))
        return false;
    loaded = true;
    if (complete)
        ui->spinBoxVerkauf->setFocus(Qt::OtherFocusReason);
    return true;
}

static QString storedText(QWidget *widget);

// Puts a stored (or fallback) value into its widget. A printer name the system does not
// have is still listed, so that saving keeps it until someone picks another.
static void showValue(QWidget *widget, const QString &value, bool stored)
{
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        spin->setValue(QVariant(value).toInt());
    } else if (auto *money = qobject_cast<MoneyField *>(widget)) {
        money->setValue(roundHalfUp(readNumber(value), money->decimals()));
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setText(value);
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        check->setChecked(value == QLatin1String("true"));
    } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
        if (!stored)
            return;
        int index = box->findData(value);
        if (index < 0 && !value.isEmpty()) {
            box->addItem(value + QStringLiteral(" (nicht installiert)"), value);
            index = box->count() - 1;
        }
        if (index >= 0)
            box->setCurrentIndex(index);
    }
}

bool Einstellungen::loadSettings()
{
    for (const Setting &s : catalogue(ui)) {
        const QString key = QLatin1String(s.key);
        if (key == QLatin1String("Beschreibung"))
            ui->label_Beschreibung->setText(titlePrefix() + QLatin1Char(' '));
        bool found = false, read = false;
        const QString value = readSetting(key, this, &found, &read);
        // Not a missing row: what is stored stays unknown, and is never written over.
        if (!read)
            return false;
        if (found) {
            showValue(s.widget, value, true);
        } else if (s.fallback) {
            QSqlError error;
            if (!storeSetting(QSqlDatabase::database(), key, storedValue(*s.fallback), &error))
                showSqlError(error, this);
            showValue(s.widget, *s.fallback, false);
        } else {
            // Nothing stored and nothing to fall back on: a save that leaves the field as it
            // is leaves the row missing (a missing cap is no cap, never a cap of 0).
            unsetShown.insert(key, storedText(s.widget));
        }
    }
    return true;
}

// Fills the rule table; false when the rules could not be read. complete: false when a
// stored operator is invalid and the filling stopped there.
bool Einstellungen::loadRules(bool *complete)
{
    QTableWidget *table = ui->tableWidget;
    table->setHorizontalHeaderLabels(
        { QString(), QStringLiteral("Einkaufspreis in €"), QStringLiteral("Operator (+ / *)"),
            QStringLiteral("Wert (Summand / Faktor)"), QStringLiteral("Verkaufspreis") });
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The columns share the table's width, but the price ranges show whole however large
    // the prices: at 1280 pixels a fifth of the width cuts "112.00 € -140.00 €". "ab" needs
    // only its own room and leaves the rest to the others.
    for (const int column : { 0, 4 })
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    QSqlQuery query;
    if (!execOrWarn(query,
            QStringLiteral("SELECT Einkaufspreis, Operator, Wert FROM Verkaufspreis "
                           "ORDER BY Einkaufspreis, ID;"),
            this))
        return false;
    QFont operatorFont = QApplication::font();
    operatorFont.setPointSize(14);
    bool more = query.next();
    while (more) {
        const StoredRule rule { query.value(0), query.value(1), query.value(2) };
        const double threshold = storedNumber(rule.einkaufspreis);
        const QString op = rule.op.toString();
        const double wert = storedNumber(rule.wert);
        more = query.next();
        std::optional<double> next;
        if (more)
            next = storedNumber(query.value(0));
        const std::optional<QString> range = rangeText(threshold, op, wert, next);
        if (!range) {
            // Shown rules end here; the rest stay as they are stored.
            hiddenRules << rule;
            for (; more; more = query.next())
                hiddenRules << StoredRule { query.value(0), query.value(1), query.value(2) };
            warnInvalidOperator(this, op);
            *complete = false;
            return true;
        }

        const int row = table->rowCount();
        table->insertRow(row);
        thresholds << threshold;
        auto *ab = new QTableWidgetItem(QStringLiteral("ab"));
        table->setItem(row, ColAb, ab);
        clearEditable(ab);
        ab->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, ColThreshold, new QTableWidgetItem(moneyText(threshold)));
        auto *opItem = new QTableWidgetItem(op);
        table->setItem(row, ColOperator, opItem);
        opItem->setFont(operatorFont);
        ruleValues << wert;
        table->setItem(row, ColValue, new QTableWidgetItem(moneyText(wert)));
        auto *rangeItem = new QTableWidgetItem(*range);
        table->setItem(row, ColRange, rangeItem);
        clearEditable(rangeItem);
    }
    return true;
}

// Every placed or edited cell comes through here, also while the table is filled, so the
// loaded rules get the same normalisation as typed ones. Setting a text that differs from
// the cell's runs this again for that cell; the second pass finds nothing to change.
void Einstellungen::itemChanged(QTableWidgetItem *item)
{
    if (!item || !item->tableWidget())
        return;
    QTableWidget *table = item->tableWidget();
    const int row = item->row();
    const bool last = row + 1 == table->rowCount();

    switch (item->column()) {
    case ColThreshold: {
        const std::optional<double> typed = readTypedAmount(item->text());
        if (!typed && row < thresholds.size()) {
            refuseCell(item, thresholds.at(row));
            return;
        }
        // Thresholds rise strictly: the first is 0, a later one lies between its neighbours.
        double value = typed.value_or(0.0);
        if (row == 0) {
            value = 0;
        } else {
            const double above = cellNumber(table, row - 1, ColThreshold);
            const double below = !last && table->item(row + 1, ColThreshold)
                ? cellNumber(table, row + 1, ColThreshold)
                : std::numeric_limits<double>::max();
            if (value <= above || value >= below) {
                value = above + 1;
                // No room for it: the cell keeps what it had.
                if (value >= below && row < thresholds.size())
                    value = thresholds.at(row);
            }
        }
        if (row < thresholds.size())
            thresholds[row] = value;
        item->setText(moneyText(value));
        break;
    }
    case ColOperator:
        if (item->text() != QLatin1String("*") && item->text() != QLatin1String("+"))
            item->setText(QStringLiteral("*"));
        break;
    case ColValue: {
        const std::optional<double> typed = readTypedAmount(item->text());
        if (!typed && row < ruleValues.size()) {
            refuseCell(item, ruleValues.at(row));
            return;
        }
        const double value = typed.value_or(0.0);
        if (row < ruleValues.size())
            ruleValues[row] = value;
        item->setText(moneyText(value));
        break;
    }
    default:
        break;
    }

    // A row's threshold ends the range of the row above, so both ranges change.
    if (!updateRange(row))
        return;
    if (row > 0)
        updateRange(row - 1);
}

// A rule cell typed as no number keeps the figure it had, and the box says which cell.
void Einstellungen::refuseCell(QTableWidgetItem *item, double kept)
{
    const QString typed = item->text();
    const QTableWidgetItem *header = ui->tableWidget->horizontalHeaderItem(item->column());
    item->setText(moneyText(kept)); // normalised and ranged like any edit
    Dialogs::warning(this, QStringLiteral("Fehler"),
        QStringLiteral("Zeile %1, %2: \"%3\" ist keine Zahl.\nDer Wert %4 bleibt.")
            .arg(item->row() + 1)
            .arg(header ? header->text() : QString(), typed, moneyText(kept)));
}

// Writes the row's range text; false (after the message) for an invalid operator.
bool Einstellungen::updateRange(int row)
{
    QTableWidget *table = ui->tableWidget;
    std::optional<double> next;
    if (row + 1 < table->rowCount())
        next = cellNumber(table, row + 1, ColThreshold);
    const QString op = cellOperator(table, row);
    const std::optional<QString> range = rangeText(
        cellNumber(table, row, ColThreshold), op, cellNumber(table, row, ColValue), next);
    if (!range) {
        warnInvalidOperator(this, op);
        return false;
    }
    if (QTableWidgetItem *cell = table->item(row, ColRange))
        cell->setText(*range);
    return true;
}

// A rule whose sale prices fall below 0 somewhere in its range; the last rule's range has no
// upper end, so a negative factor there does too.
static bool proposesNegativePrices(
    const QString &op, double threshold, double wert, std::optional<double> nextThreshold)
{
    const std::optional<double> lo = priceByRule(op, threshold, wert);
    if (lo && *lo < 0)
        return true;
    if (!nextThreshold)
        return op == QLatin1String("*") && wert < 0;
    const std::optional<double> hi = priceByRule(op, *nextThreshold, wert);
    return hi && *hi < 0;
}

// Refused before anything is stored: the intake would propose negative selling prices.
bool Einstellungen::rulesAcceptable()
{
    const QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        std::optional<double> next;
        if (row + 1 < table->rowCount())
            next = cellNumber(table, row + 1, ColThreshold);
        if (!proposesNegativePrices(cellOperator(table, row), cellNumber(table, row, ColThreshold),
                cellNumber(table, row, ColValue), next))
            continue;
        const QTableWidgetItem *range = table->item(row, ColRange);
        Dialogs::warning(this, QStringLiteral("Fehler"),
            QStringLiteral("Die Preisregel in Zeile %1 ergibt negative Verkaufspreise (%2).\n"
                           "Es wurde nichts gespeichert.")
                .arg(row + 1)
                .arg(range ? range->text() : QString()));
        return false;
    }
    return true;
}

void Einstellungen::save()
{
    if (storeShown())
        emit openMenu();
}

bool Einstellungen::storeShown()
{
    if (!loaded) {
        Dialogs::warning(this, QStringLiteral("Fehler"),
            QStringLiteral("Die Einstellungen konnten nicht gelesen werden.\n"
                           "Es wurde nichts gespeichert."));
        return false;
    }
    if (!rulesAcceptable() || !store())
        return false; // the page keeps what was typed, for another try
    saved = true;
    return true;
}

// The text a widget stores: spin boxes without their suffix, the printer's name.
static QString storedText(QWidget *widget)
{
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return QString::number(spin->value());
    if (auto *money = qobject_cast<MoneyField *>(widget))
        return QString::number(
            roundHalfUp(money->value(), money->decimals()), 'f', money->decimals());
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        return check->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return box->currentData().toString();
    return QString();
}

static bool isPassword(const QString &key)
{
    return key == QLatin1String("Passwort") || key == QLatin1String("MasterPasswort");
}

// Why a value was not stored; the passwords say that the old one stays in force.
static QString refusalText(const QString &key, const char *field)
{
    if (isPassword(key))
        return QStringLiteral("Das %1 enthält das Zeichen ('),\nund ist damit ungültig!\nDas alte "
                              "Passwort wird weiterverwendet.\n")
            .arg(key);
    return QStringLiteral("%1 enthält das Zeichen ('),\nund ist damit ungültig!\nDer alte Wert "
                          "wird weiterverwendet.\n")
        .arg(QString::fromUtf8(field));
}

// Every setting the page shows, a row that is missing added, and the rules: all stored, or
// nothing. A text refused for its "'" keeps its stored value; the rest is stored all the same.
bool Einstellungen::store()
{
    QList<Setting> settings = catalogue(ui);
    // The label printer is written before the document printer.
    settings.swapItemsAt(15, 16);
    QList<QPair<QString, QString>> values;
    for (const Setting &s : qAsConst(settings)) {
        const QString key = QLatin1String(s.key);
        QString value = storedText(s.widget);
        const auto unset = unsetShown.constFind(key);
        if (unset != unsetShown.cend() && *unset == value)
            continue; // still missing, as the page found it
        if (!s.refusal) {
            value.replace(kApostrophe, QStringLiteral(" "));
        } else if (value.contains(kApostrophe)) {
            Dialogs::warning(this, QStringLiteral("SQL-Fehler"), refusalText(key, s.refusal));
            continue;
        }
        values.append({ key, storedValue(value) });
    }

    Transaction transaction(this);
    if (!transaction.begin())
        return false;
    for (const auto &[key, value] : qAsConst(values)) {
        QSqlError error;
        if (!storeSetting(QSqlDatabase::database(), key, value, &error)) {
            showSqlError(error, this, isPassword(key) ? refusalText(key, nullptr) : QString());
            return false;
        }
    }
    return storeRules() && transaction.commit();
}

// Inside the save's transaction: the rules as shown, and those the page could not show as
// they were stored.
bool Einstellungen::storeRules()
{
    QSqlQuery query;
    if (!execOrWarn(query, QStringLiteral("DELETE FROM Verkaufspreis;"), this))
        return false;
    const QTableWidget *table = ui->tableWidget;
    QList<StoredRule> rules;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto number = [&](int column) {
            const QTableWidgetItem *cell = table->item(row, column);
            QString text = cell ? cell->text() : QString();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            return moneyText(readNumber(text)).toDouble(); // as the table shows it
        };
        rules << StoredRule { number(ColThreshold), cellOperator(table, row), number(ColValue) };
    }
    rules << hiddenRules;
    for (const StoredRule &rule : qAsConst(rules)) {
        query.prepare(QStringLiteral(
            "INSERT INTO Verkaufspreis (Einkaufspreis, Operator, Wert) VALUES (?, ?, ?);"));
        query.addBindValue(rule.einkaufspreis);
        query.addBindValue(rule.op);
        query.addBindValue(rule.wert);
        if (!execOrWarn(query, this))
            return false;
    }
    return true;
}

void Einstellungen::openMenuSlot()
{
    if (mayLeave())
        emit openMenu();
}

bool Einstellungen::mayLeave()
{
    // A page that could not read the settings has nothing of its own to save.
    if (!saved && loaded) {
        // Esc, or the box's close, is "Abbrechen": the clerk stays with what was typed. Taken
        // as No, it would throw the changes away.
        const auto answer = Dialogs::question(this, QStringLiteral("Speichern"),
            QStringLiteral("Haben Sie Änderungen vorgenommen und wollen Sie speichern?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            return storeShown();
        if (answer != QMessageBox::No)
            return false;
    }
    saved = true;
    return true;
}

// A cancelled dialog leaves the field as it was.
static void chooseFolder(QWidget *page, const QString &title, QLineEdit *field)
{
    const QString folder = Dialogs::getExistingDirectory(page, title, field->text());
    if (!folder.isEmpty())
        field->setText(folder);
}

void Einstellungen::changePath()
{
    chooseFolder(this, QStringLiteral("Pfad wählen"), ui->lineEdit);
}

void Einstellungen::changeExportPath()
{
    chooseFolder(this, QStringLiteral("Exportpfad wählen"), ui->lineEditExportPath);
}
