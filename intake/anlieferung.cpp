#include "intake/anlieferung.h"

#include "app/categories.h"
#include "app/database.h"
#include "app/dialogs.h"
#include "app/digitsvalidator.h"
#include "app/imagedialog.h"
#include "app/numbers.h"
#include "app/pricerule.h"
#include "app/sql.h"
#include "app/textclean.h"
#include "app/textwidgets.h"
#include "ui_anlieferung.h"

#include <QDate>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {

const int kMaxArtikel = 99;
// How long a keystroke looks whether the rules can be read again after a failure.
const int kGlanceMs = 200;

QString warnTitle()
{
    return QStringLiteral("Warnung");
}

QList<QLineEdit *> customerFields(Ui_Anlieferung *ui)
{
    return { ui->lineEditNA, ui->lineEditVNA, ui->lineEditTEL, ui->lineEditPLZ, ui->lineEditORT,
        ui->lineEditSTR };
}

} // namespace

Anlieferung::Anlieferung(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Anlieferung)
{
    ui->setupUi(this);
    showFromStart({ ui->lineEditNA, ui->lineEditVNA, ui->lineEditTEL, ui->lineEditORT,
        ui->lineEditSTR, ui->lineEditBZ });
    knrValidator = new DigitsValidator(0, this);
    ui->lineEditKNR->setValidator(knrValidator);

    connect(ui->toolButtonImages, &QToolButton::clicked, this, &Anlieferung::choseImages);
    connect(
        ui->doubleSpinBoxEk, &QDoubleSpinBox::valueChanged, this, &Anlieferung::arriveEkChanged);
    connect(ui->pushButtonNeuArt, &QPushButton::clicked, this, &Anlieferung::newArt);
    connect(ui->pushButtonVertrAbsch, &QPushButton::clicked, this, &Anlieferung::vertrAbschl);
    connect(ui->pushButton_einkauf, &QPushButton::clicked, this, &Anlieferung::einkauf);
    connect(ui->pushButtonDelLast, &QPushButton::clicked, this, &Anlieferung::deleteLastArticle);
    connect(ui->lineEditKNR, &QLineEdit::textChanged, this, &Anlieferung::knrChanged);
    connect(ui->lineEditSearch, &QLineEdit::textChanged, this,
        qOverload<const QString &>(&Anlieferung::searchKunde));
    for (QLineEdit *field : customerFields(ui))
        connect(field, &QLineEdit::textChanged, this, qOverload<>(&Anlieferung::searchKunde));
    kunden.setList(ui->listWidget);
    connect(ui->listWidget, &QListWidget::itemActivated, this, &Anlieferung::kChanged);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &Anlieferung::kChanged);
    connect(ui->pushButtonVk, &QPushButton::toggled, this, &Anlieferung::toggleVk);
    connect(ui->label_16, &MenuLabel::clicked, this, &Anlieferung::openMenuSlot);
    connect(ui->pushButtonStand, &QPushButton::clicked, this, &Anlieferung::activateStand);
    // A fee typed or worked out is one the contract may take.
    connect(ui->doubleSpinBoxStand, &QDoubleSpinBox::valueChanged, this, [this] {
        standFeeKnown = true;
        if (!fillingFee)
            standFeeTyped = true;
    });
    // A price the clerk types is one the article may take, whatever the rules gave.
    connect(ui->doubleSpinBoxVk, &QDoubleSpinBox::valueChanged, this, [this] {
        if (ui->pushButtonVk->isChecked())
            salePriceKnown = true;
    });

    fillCategories(ui->comboBoxKategorie, ui->spinBoxKategorie);
    // Only now, so that filling the list runs neither.
    connect(ui->comboBoxKategorie, &QComboBox::currentIndexChanged, this,
        &Anlieferung::comboBoxChanged);
    connect(ui->spinBoxKategorie, &QSpinBox::valueChanged, this, &Anlieferung::changeComboBox);
}

Anlieferung::~Anlieferung()
{
    delete ui;
}

void Anlieferung::openMenuSlot()
{
    if (mayLeave())
        emit openMenu();
}

bool Anlieferung::mayLeave()
{
    return artikel.isEmpty()
        || Dialogs::question(this, warnTitle(),
               QStringLiteral("Die Eingaben des Vertrags gehen verloren. Trotzdem verlassen?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void Anlieferung::refreshPage()
{
    // The list is cleared after the fields: the searches their emptying would run in between
    // are thrown away, and the last one would list every customer.
    resettingPage = true;
    rulesUnread = false;
    for (QLineEdit *edit : { ui->lineEditAN, ui->lineEditBZ, ui->lineEditDA, ui->lineEditKNR,
             ui->lineEditNA, ui->lineEditVNA, ui->lineEditTEL, ui->lineEditPLZ, ui->lineEditORT,
             ui->lineEditSTR, ui->lineEditArtAnzahl })
        edit->clear();
    ui->spinBoxME->setValue(0);
    ui->doubleSpinBoxEk->setValue(1.0);
    ui->doubleSpinBoxVk->setValue(1.0);
    ui->doubleSpinBoxStand->setEnabled(false);
    fillingFee = true;
    ui->doubleSpinBoxStand->setValue(0.0);
    fillingFee = false;
    standFeeKnown = true;
    standFeeTyped = false;
    ui->lineEditSearch->clear();
    ui->lineEditEAN->clear();
    ui->lineEditISBN->clear();
    ui->spinBoxKategorie->setValue(0);
    ui->lineEditImages->clear();
    ui->textEditBeschreibung->clear();
    kunden.clearList();
    resettingPage = false;

    // The number the conclusion will store, deleted contracts' numbers included.
    // Shown only: the conclusion stores and prints the number the database gives.
    bool read = false;
    const qint64 next = nextId(QStringLiteral("Vertrag"), this, &read);
    if (read) {
        vertragNr = next;
        ui->labelVertr->setText(QStringLiteral("Vertrag: ") + QString::number(vertragNr));
    }
    ui->lineEditDA->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    prepareArticle(1);
    ui->pushButtonDelLast->setEnabled(false);
    ui->pushButtonVertrAbsch->setEnabled(false);
    ui->pushButton_einkauf->setEnabled(false);
    loadKunden();
    artikel.clear();
    // Last: unchecking "Preis ändern" above hands the focus to the purchase price.
    ui->lineEditSearch->setFocus();
}

// ---- customers ------------------------------------------------------------------------

void Anlieferung::loadKunden()
{
    kunden.load(this);
    if (const std::optional<qint64> top = kunden.highestId())
        knrValidator->setTop(*top);
}

void Anlieferung::searchKunde(const QString &text)
{
    if (!resettingPage)
        kunden.search(text);
}

void Anlieferung::searchKunde()
{
    if (fillingKunde || resettingPage)
        return;
    QStringList parts;
    for (QLineEdit *field : customerFields(ui))
        parts << field->text().simplified();
    searchKunde(parts.join(QLatin1Char(' ')));
}

void Anlieferung::kChanged(QListWidgetItem *item)
{
    if (const std::optional<Kundendaten> k = kunden.customerOf(item))
        ui->lineEditKNR->setText(QString::number(k->id));
}

// Fills the six fields at once; the search then runs once, as after the last field.
void Anlieferung::setCustomerFields(const QStringList &values)
{
    bool changed = false;
    fillingKunde = true;
    const QList<QLineEdit *> fields = customerFields(ui);
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i)->text() != values.value(i)) {
            fields.at(i)->setText(values.value(i));
            changed = true;
        }
    }
    fillingKunde = false;
    if (changed)
        searchKunde();
}

void Anlieferung::knrChanged(const QString &text)
{
    const bool free = text.isEmpty();
    for (QLineEdit *field : customerFields(ui))
        field->setEnabled(free);
    ui->listWidget->setEnabled(free);
    QStringList values;
    for (int i = 0; i < 6; ++i)
        values << QString();
    if (!free) {
        // A number without a customer (or a failed lookup) must not leave the previous
        // person's data in the fields: the contract would be written for them.
        QSqlQuery query;
        query.prepare(QStringLiteral(
            "SELECT Name, Vorname, Telefon, PLZ, Ort, Strasse FROM Kunde WHERE ID = ?"));
        query.addBindValue(text.toLongLong());
        if (execOrWarn(query, this) && query.next()) {
            for (int i = 0; i < 6; ++i)
                values[i] = query.value(i).toString();
        }
    }
    setCustomerFields(values);
}

// ---- articles -------------------------------------------------------------------------

Vertragsartikel Anlieferung::articleFromFields() const
{
    Vertragsartikel a;
    a.bezeichnung = cleanedText(ui->lineEditBZ->text());
    a.ean = cleanedText(ui->lineEditEAN->text());
    a.isbn = cleanedText(ui->lineEditISBN->text());
    // Paths stay as chosen: cleaning would make a path stop naming its file.
    a.images = ui->lineEditImages->text();
    a.beschreibung = cleanedText(ui->textEditBeschreibung->toPlainText());
    a.einkaufsPreis = ui->doubleSpinBoxEk->value();
    a.verkaufsPreis = ui->doubleSpinBoxVk->value();
    a.menge = ui->spinBoxME->value();
    a.kategorie = ui->spinBoxKategorie->value();
    return a;
}

void Anlieferung::newArt()
{
    if (ui->lineEditBZ->text().isEmpty() || ui->spinBoxME->value() == 0
        || ui->doubleSpinBoxEk->value() == 0.0) {
        Dialogs::warning(this, warnTitle(), QStringLiteral("Bitte alle Felder ausfüllen!"));
        ui->lineEditBZ->setFocus();
        return;
    }
    if (artikel.size() < kMaxArtikel && !salePriceReady())
        return;
    if (artikel.size() >= kMaxArtikel)
        Dialogs::warning(this, warnTitle(),
            QStringLiteral("Es können maximal 99 Artikel pro Vertrag eingegeben werden!"));
    else
        artikel.append(articleFromFields());
    prepareArticle(artikel.size() + 1);
    ui->lineEditBZ->setFocus();
    if (!artikel.isEmpty()) {
        ui->pushButtonDelLast->setEnabled(true);
        ui->pushButtonVertrAbsch->setEnabled(true);
        ui->pushButton_einkauf->setEnabled(true);
    }
    ui->lineEditArtAnzahl->setText(QString::number(artikel.size()));
    computeStandFee();
}

void Anlieferung::prepareArticle(int n)
{
    const bool open = n <= kMaxArtikel;
    ui->doubleSpinBoxVk->setValue(0.0);
    ui->doubleSpinBoxEk->setValue(0.0);
    ui->lineEditAN->setText(
        QString::number(vertragNr) + QStringLiteral(" / ") + QString::number(n));
    ui->lineEditBZ->clear();
    ui->lineEditEAN->clear();
    ui->lineEditISBN->clear();
    ui->spinBoxKategorie->setValue(0);
    ui->lineEditImages->clear();
    ui->textEditBeschreibung->clear();
    ui->spinBoxME->setValue(0);
    ui->pushButtonVk->setChecked(false);
    // After unchecking: the price button's own connections would unlock the purchase price.
    for (QWidget *w : std::initializer_list<QWidget *> { ui->pushButtonNeuArt, ui->lineEditBZ,
             ui->doubleSpinBoxEk, ui->spinBoxME, ui->pushButtonVk })
        w->setEnabled(open);
}

void Anlieferung::deleteLastArticle()
{
    if (artikel.isEmpty())
        return;
    const Vertragsartikel last = artikel.last();
    prepareArticle(artikel.size());
    ui->lineEditBZ->setText(last.bezeichnung);
    ui->doubleSpinBoxEk->setValue(last.einkaufsPreis);
    ui->lineEditEAN->setText(last.ean);
    ui->lineEditISBN->setText(last.isbn);
    ui->spinBoxKategorie->setValue(last.kategorie);
    ui->lineEditImages->setText(last.images);
    ui->textEditBeschreibung->setPlainText(last.beschreibung);
    // A price typed by hand comes back unlocked; one equal to the proposal stays locked. Without
    // a proposal (the rules unread) the article's own price comes back as typed.
    if (!salePriceKnown || qAbs(last.verkaufsPreis - ui->doubleSpinBoxVk->value()) >= 0.005) {
        ui->pushButtonVk->setChecked(true);
        ui->doubleSpinBoxVk->setValue(last.verkaufsPreis);
    }
    ui->spinBoxME->setValue(last.menge);
    ui->lineEditBZ->setFocus();
    artikel.removeLast();
    if (artikel.isEmpty()) {
        ui->pushButtonDelLast->setEnabled(false);
        ui->pushButtonVertrAbsch->setEnabled(false);
        ui->pushButton_einkauf->setEnabled(false);
    }
    ui->lineEditArtAnzahl->setText(QString::number(artikel.size()));
    computeStandFee();
}

bool Anlieferung::checkPendingArticle()
{
    const bool typed = !ui->lineEditBZ->text().isEmpty() || ui->spinBoxME->value() != 0
        || ui->doubleSpinBoxEk->value() != 0.0;
    if (typed
        && Dialogs::question(this, warnTitle(),
               QStringLiteral("Wollen Sie den eingegebenen Artikel hinzufügen?"),
               QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
        if (ui->lineEditNA->text().isEmpty() || ui->lineEditBZ->text().isEmpty()
            || ui->spinBoxME->value() == 0 || ui->doubleSpinBoxEk->value() == 0.0) {
            Dialogs::warning(this, warnTitle(), QStringLiteral("Bitte alle Felder ausfüllen"));
            ui->lineEditBZ->setFocus();
            return false;
        }
        if (!salePriceReady())
            return false;
        artikel.append(articleFromFields());
    }
    if (artikel.isEmpty()) {
        Dialogs::warning(
            this, warnTitle(), QStringLiteral("Bitte mindestens einen Artikel hinzufügen!"));
        ui->lineEditBZ->setFocus();
        return false;
    }
    return true;
}

void Anlieferung::changeComboBox(int i)
{
    selectCategory(ui->comboBoxKategorie, i);
}

void Anlieferung::comboBoxChanged(int i)
{
    takeCategory(ui->comboBoxKategorie, i, ui->spinBoxKategorie);
}

void Anlieferung::toggleVk(bool b)
{
    if (b)
        ui->doubleSpinBoxVk->selectAll();
    else
        ui->doubleSpinBoxEk->selectAll();
}

void Anlieferung::choseImages()
{
    const QStringList taken = choosePictures(this);
    if (!taken.isEmpty())
        ui->lineEditImages->setText(taken.join(QLatin1Char(',')));
}

// ---- prices ---------------------------------------------------------------------------

void Anlieferung::arriveEkChanged(double price)
{
    proposeSalePrice(price, false);
}

// The rule with the largest threshold below the purchase price gives the sale price; without
// one the purchase price stays.
bool Anlieferung::proposeSalePrice(double price, bool needed)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Operator, Wert FROM Verkaufspreis WHERE Einkaufspreis < "
                                 "? ORDER BY Einkaufspreis DESC, ID LIMIT 1;"));
    query.addBindValue(price);
    const QSqlError prepared = query.lastError();
    bool ran = false;
    {
        // Within a failure already told, a keystroke does not wait seconds for each digit.
        std::optional<LockWait> glance;
        if (rulesUnread && !needed)
            glance.emplace(QSqlDatabase::database(), kGlanceMs);
        ran = query.exec();
    }
    if (!ran) {
        // No price the rules did not give: the field shows none, and an article needs one.
        ui->doubleSpinBoxVk->setValue(0.0);
        ui->doubleSpinBoxVk->clear();
        salePriceKnown = false;
        if (needed || !rulesUnread)
            showSqlError(prepared.isValid() ? prepared : query.lastError(), this);
        rulesUnread = true;
        return false;
    }
    rulesUnread = false;
    double proposal = price;
    if (query.next())
        proposal = priceByRule(query.value(0).toString(), price, storedNumber(query.value(1)))
                       .value_or(roundTenth(price));
    ui->doubleSpinBoxVk->setValue(proposal);
    salePriceKnown = true;
    return true;
}

bool Anlieferung::salePriceReady()
{
    // An empty field is no price of 0, whether or not the clerk has unlocked it.
    return salePriceKnown || proposeSalePrice(ui->doubleSpinBoxEk->value(), true);
}

bool Anlieferung::computeStandFee()
{
    MoneySum sum;
    for (const Vertragsartikel &a : qAsConst(artikel))
        sum += a.einkaufsPreis * a.menge;
    // A setting that could not be read is no fee of 0 and no missing cap.
    bool read = false, found = false;
    const double percent
        = readNumber(readSetting(QStringLiteral("Standgebuehr"), this, nullptr, &read));
    const QString capText
        = read ? readSetting(QStringLiteral("MaxStandgebuehr"), this, &found, &read) : QString();
    fillingFee = true;
    const auto filled = qScopeGuard([this] { fillingFee = false; });
    standFeeTyped = false;
    if (!read) {
        ui->doubleSpinBoxStand->clear();
        standFeeKnown = false;
        return false;
    }
    double fee = roundTenth(sum.value() / 100.0 * percent);
    // A shop without a cap setting has no cap, rather than a cap of 0.
    if (found && !capText.trimmed().isEmpty()) {
        const double cap = readNumber(capText);
        if (cap < fee)
            fee = cap;
    }
    ui->doubleSpinBoxStand->setValue(fee);
    standFeeKnown = true;
    return true;
}

void Anlieferung::activateStand()
{
    ui->doubleSpinBoxStand->setEnabled(true);
    ui->doubleSpinBoxStand->setFocus();
    ui->doubleSpinBoxStand->selectAll();
}
