#include "services/services.h"

#include "app/categories.h"
#include "app/database.h"
#include "app/dialogs.h"
#include "app/imagedialog.h"
#include "app/sql.h"
#include "app/textclean.h"
#include "app/textwidgets.h"
#include "printing/csvexport.h"
#include "printing/records/rueckgabe.h"
#include "printing/records/vertrag.h"
#include "printing/reportprinter.h"
#include "ui_services.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The contract, its customer and its number of articles in one lookup.
const char *const kVertragSql = R"(
SELECT V.DateTime, V.Vertragsende, V.Laufzeit, K.Name, K.Vorname, K.ID,
       (SELECT COUNT(*) FROM Artikel WHERE Vertrag = V.ID)
FROM Vertrag AS V LEFT JOIN Kunde AS K ON K.ID = V.Kunde
WHERE V.ID = ?)";

// The article at a position of its contract (positions count the articles in the order they
// were stored), with the pieces sold and given back.
const char *const kArtikelSql = R"(
SELECT A.Bezeichnung, A.EinkaufsMenge, A.EinkaufsPreis, A.VerkaufsPreis, A.EAN, A.ISBN,
       A.Images, A.Kategorie, A.Beschreibung,
       (SELECT SUM(VerkaufsMenge) FROM Verkauf WHERE Artikel = A.ID),
       (SELECT SUM(Anzahl) FROM Zurueckgegeben WHERE Artikel = A.ID), A.ID
FROM Artikel AS A WHERE A.Vertrag = ?
ORDER BY A.ID LIMIT 1 OFFSET ?)";

// The contract as reprinted, with its customer; a return receipt takes its head from it too.
const char *const kDruckSql = R"(
SELECT V.Kunde, K.Name, K.Vorname, V.DateTime, V.Standgebuehr, V.Laufzeit, V.Vertragsende,
       K.Telefon, K.ID
FROM Vertrag AS V LEFT JOIN Kunde AS K ON K.ID = V.Kunde
WHERE V.ID = ?)";

// A contract is deleted with everything that refers to it, its own row last.
const char *const kLoeschenSql[] = {
    "DELETE FROM Verkauf WHERE Artikel IN (SELECT ID FROM Artikel WHERE Vertrag = ?)",
    "DELETE FROM Zurueckgegeben WHERE Artikel IN (SELECT ID FROM Artikel WHERE Vertrag = ?)",
    "DELETE FROM Artikel WHERE Vertrag = ?",
    "DELETE FROM Vertrag WHERE ID = ?",
};

QString warnTitle()
{
    return QStringLiteral("Warnung");
}

QString infoTitle()
{
    return QStringLiteral("Information");
}

QString chooseContract()
{
    return QStringLiteral("Bitte Vertrag auswählen!");
}

QString chooseArticle()
{
    return QStringLiteral("Bitte Artikel auswählen!");
}

// The words when what a write was about to act on is no longer what the page showed.
QString changedMeanwhile(const QString &nothingDone)
{
    return QStringLiteral("Artikel oder Vertrag wurden inzwischen geändert, es wurde nichts %1.\n"
                          "Die Seite zeigt jetzt die neuen Angaben, bitte prüfen und erneut "
                          "ausführen.")
        .arg(nothingDone);
}

// The day of a stored time stamp ("yyyy-MM-dd hh:mm:ss.zzz"); the time part does not matter.
QDate storedDate(const QVariant &value)
{
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// A stored time stamp as a date-time; a stamp of another form gives its day, "-1" and empty
// give none.
QDateTime storedDateTime(const QVariant &value)
{
    const QDateTime stamp
        = QDateTime::fromString(value.toString(), QLatin1String(kTimestampFormat));
    if (stamp.isValid())
        return stamp;
    const QDate day = storedDate(value);
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

QString shownDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

enum class ContractRead { Read, Missing, Failed };

// The contract as its documents show it, with the articles delivered, whatever has been sold
// or given back since. Shows nothing: inside a transaction the box has to wait for its end.
ContractRead readContract(qint64 vertragNr, Vertragsdaten *vertrag, QSqlError *error)
{
    if (vertragNr == 0)
        return ContractRead::Missing;
    QSqlQuery query;
    query.prepare(QString::fromLatin1(kDruckSql));
    query.addBindValue(vertragNr);
    if (!execQuietly(query, error))
        return ContractRead::Failed;
    if (!query.next()) {
        if (!query.lastError().isValid())
            return ContractRead::Missing;
        *error = query.lastError();
        return ContractRead::Failed;
    }

    vertrag->vertragNr = vertragNr;
    vertrag->kundeNr = query.value(0).toInt();
    if (!query.isNull(8))
        vertrag->name = query.value(1).toString() + QStringLiteral(", ") + query.value(2).toString()
            + QStringLiteral(" (") + query.value(7).toString() + QLatin1Char(')');
    vertrag->datum = storedDateTime(query.value(3));
    vertrag->standgebuehr = query.value(4).toDouble();
    vertrag->laufzeit = query.value(5).toInt();
    vertrag->ende = storedDateTime(query.value(6));
    query.finish();

    query.prepare(QStringLiteral("SELECT Bezeichnung, EinkaufsPreis, VerkaufsPreis, EinkaufsMenge "
                                 "FROM Artikel WHERE Vertrag = ? ORDER BY ID"));
    query.addBindValue(vertragNr);
    // A contract without the articles it has would be printed as something it is not, and so
    // would one whose read broke off half-way.
    if (!execQuietly(query, error))
        return ContractRead::Failed;
    vertrag->artikel.clear();
    while (query.next()) {
        Vertragsartikel a;
        a.bezeichnung = query.value(0).toString();
        a.einkaufsPreis = query.value(1).toDouble();
        a.verkaufsPreis = query.value(2).toDouble();
        a.menge = query.value(3).toInt();
        vertrag->artikel.append(a);
    }
    if (query.lastError().isValid()) {
        *error = query.lastError();
        return ContractRead::Failed;
    }
    return ContractRead::Read;
}

} // namespace

Services::Services(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Services)
{
    ui->setupUi(this);
    showFromStart({ ui->lineEdit_bz, ui->lineEditImages });
    // However long the name, the customer's number stays readable.
    showStartAndEnd(ui->lineEdit_kunde, QStringLiteral(" ("));

    connect(ui->pushButtonImageDialog, &QPushButton::clicked, this, &Services::showImagesBig);
    connect(ui->pushButtonNextImage, &QPushButton::clicked, this, &Services::showNextImage);
    connect(ui->toolButtonImages, &QToolButton::clicked, this, &Services::choseImages);
    connect(ui->pushButtonEAN, &QPushButton::clicked, this, &Services::changeEAN);
    connect(ui->pushButtonISBN, &QPushButton::clicked, this, &Services::changeISBN);
    connect(ui->pushButtonKategorie, &QPushButton::clicked, this, &Services::changeKategorie);
    connect(ui->pushButtonBeschreibung, &QPushButton::clicked, this, &Services::changeBeschreibung);
    connect(ui->pushButtonImages, &QPushButton::clicked, this, &Services::changeImages);
    connect(ui->pushButtonExport, &QPushButton::clicked, this, &Services::exportArt);
    connect(ui->spinBox_vertr, &QSpinBox::valueChanged, this, &Services::vertrChanged);
    connect(ui->spinBox_art, &QSpinBox::valueChanged, this, &Services::artChanged);
    connect(ui->pushButton_given_back, &QPushButton::clicked, this, &Services::giveBack);
    // A string connection: the slot's argument has a default, the button must not set it.
    connect(ui->pushButton_print, SIGNAL(clicked()), this, SLOT(printVertr()));
    connect(ui->pushButtonDelete, &QPushButton::clicked, this, &Services::deleteArtikel);
    connect(ui->pushButtonChangePrice, &QPushButton::clicked, this, &Services::changePrice);
    connect(ui->pushButtonChangeStock, &QPushButton::clicked, this, &Services::changeStock);
    connect(ui->pushButton_bz, &QPushButton::clicked, this, &Services::changeBezeichnung);
    connect(ui->pushButtonEtikett, &QPushButton::clicked, this, &Services::printEtikett);
    connect(ui->label_16, &MenuLabel::clicked, this, &Services::openMenuSlot);

    fillCategories(ui->comboBoxKategorie, ui->spinBoxKategorie);
    // Only now, so that filling the list runs neither.
    connect(
        ui->comboBoxKategorie, &QComboBox::currentIndexChanged, this, &Services::comboBoxChanged);
    connect(ui->spinBoxKategorie, &QSpinBox::valueChanged, this, &Services::changeComboBox);
}

Services::~Services()
{
    delete ui;
}

void Services::openMenuSlot()
{
    emit openMenu();
}

void Services::refreshPage()
{
    ui->spinBox_vertr->setValue(0);
    ui->spinBox_art->setValue(0);
    ui->spinBox_given_back->setValue(0);
    ui->lineEdit_vertr_closed->clear();
    ui->lineEdit_art_count->clear();
    clearArticleView();

    ui->spinBox_vertr->setFocus();
    ui->spinBox_vertr->selectAll();

    QSqlQuery query;
    qint64 last = 0;
    if (execOrWarn(query, QStringLiteral("SELECT MAX(ID) FROM Vertrag"), this) && query.next()) {
        last = query.value(0).toLongLong();
        ui->labelVertr->setText(QStringLiteral("Letzter Vertrag: ") + QString::number(last));
    } else {
        ui->labelVertr->clear(); // not the number of an earlier visit
    }
    // A lower maximum shows another contract, whose read may end in a box.
    query.finish();
    ui->spinBox_vertr->setMaximum(int(qMin<qint64>(last, std::numeric_limits<int>::max())));
}

void Services::setEditable(bool edit, bool giveBack)
{
    for (QWidget *w : std::initializer_list<QWidget *> { ui->pushButtonChangePrice,
             ui->pushButtonChangeStock, ui->pushButton_bz, ui->pushButtonEtikett,
             ui->toolButtonImages, ui->pushButtonEAN, ui->pushButtonISBN, ui->pushButtonKategorie,
             ui->pushButtonBeschreibung, ui->pushButtonImages, ui->pushButtonExport,
             ui->lineEdit_bz, ui->spinBox_lm, ui->doubleSpinBoxEk, ui->doubleSpinBoxVk,
             ui->lineEditEAN, ui->lineEditISBN, ui->spinBoxKategorie, ui->comboBoxKategorie,
             ui->lineEditImages, ui->textEditBeschreibung })
        w->setEnabled(edit);
    ui->pushButton_given_back->setEnabled(giveBack);
    ui->spinBox_given_back->setEnabled(giveBack);
}

void Services::clearArticleView()
{
    ui->lineEdit_bz->clear();
    ui->lineEditEAN->clear();
    ui->lineEditISBN->clear();
    ui->spinBoxKategorie->setValue(0);
    ui->lineEditImages->clear();
    ui->textEditBeschreibung->clear();
    ui->spinBox_lm->setMinimum(0);
    ui->spinBox_lm->setValue(0);
    ui->lineEdit_bs->clear();
    ui->doubleSpinBoxEk->setValue(0.0);
    ui->doubleSpinBoxVk->setValue(0.0);
    ui->spinBox_given_back->setMaximum(0);
}

void Services::vertrChanged(int vertrag)
{
    QSqlQuery query;
    query.prepare(QString::fromLatin1(kVertragSql));
    query.addBindValue(vertrag);
    const bool read = execOrWarn(query, this);
    if (!read)
        ++failedReads;
    const bool found = read && query.next();

    // Nothing can be done to a contract that is not there.
    ui->pushButtonDelete->setEnabled(found);
    ui->pushButton_print->setEnabled(found);
    int artikel = 0;
    if (found) {
        const QDate datum = storedDate(query.value(0));
        ui->lineEdit_datetime->setText(shownDate(datum));
        const QVariant ende = query.value(1);
        const int laufzeit = query.value(2).toInt();
        shownContract = contractKind(ende, laufzeit);
        if (shownContract == ContractKind::Running) {
            ui->label_vertr_closed->setText(QStringLiteral("Laufzeit:"));
            ui->lineEdit_vertr_closed->setText(query.value(2).toString() + QStringLiteral(" Tage (")
                + shownDate(datum.addDays(laufzeit)) + QLatin1Char(')'));
        } else if (shownContract == ContractKind::Purchase) {
            ui->label_vertr_closed->setText(QStringLiteral("Vertragsart:"));
            ui->lineEdit_vertr_closed->setText(QStringLiteral("Ankauf"));
        } else {
            ui->label_vertr_closed->setText(QStringLiteral("Vertragsende:"));
            ui->lineEdit_vertr_closed->setText(shownDate(storedDate(ende)));
        }
        if (!query.isNull(5))
            ui->lineEdit_kunde->setText(query.value(3).toString() + QStringLiteral(", ")
                + query.value(4).toString() + QStringLiteral(" (") + query.value(5).toString()
                + QLatin1Char(')'));
        else
            ui->lineEdit_kunde->clear();
        artikel = query.value(6).toInt();
    } else {
        ui->lineEdit_datetime->clear();
        ui->lineEdit_vertr_closed->clear();
        ui->label_vertr_closed->clear();
        ui->lineEdit_kunde->clear();
        shownContract = ContractKind::None;
    }
    query.finish();
    setEditable(editable(), givesBack());

    if (artikel != 0)
        ui->lineEdit_art_count->setText(QString::number(artikel));
    else
        ui->lineEdit_art_count->clear();
    // Back to no article before the new limit, so that the limit cannot show an article first.
    ui->spinBox_art->setValue(0);
    ui->spinBox_art->setMaximum(artikel);
    ui->spinBox_given_back->setValue(0);
    clearArticleView();
    ui->spinBox_art->setValue(1);
}

void Services::artChanged(int position)
{
    showArticle(position);
}

Services::ArticleRead Services::showArticle(int position)
{
    imageIndex = -1;
    images.clear();
    ui->pushButtonNextImage->setEnabled(false);
    ui->pushButtonImageDialog->setEnabled(false);
    showNextImage();

    QSqlQuery query;
    bool read = true;
    bool found = false;
    if (position > 0) {
        query.prepare(QString::fromLatin1(kArtikelSql));
        query.addBindValue(ui->spinBox_vertr->value());
        query.addBindValue(position - 1);
        read = execOrWarn(query, this);
        found = read && query.next();
    }
    if (!read)
        ++failedReads;
    // The cleared fields are no article: nothing may be written from them.
    setEditable(read && editable(), read && givesBack());
    shownArticle.reset();
    if (!found) {
        clearArticleView();
        ui->spinBox_given_back->setValue(0);
        return read ? ArticleRead::None : ArticleRead::Failed;
    }

    shownArticle = figuresOf(query);
    ui->lineEdit_bz->setText(query.value(0).toString());
    ui->lineEditEAN->setText(query.value(4).toString());
    ui->lineEditISBN->setText(query.value(5).toString());
    ui->lineEditImages->setText(query.value(6).toString());
    ui->spinBoxKategorie->setValue(query.value(7).toInt());
    // As stored: a text that looks like HTML is no formatting, and must be saved back as it is.
    ui->textEditBeschreibung->setPlainText(query.value(8).toString());

    images = query.value(6).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
    imageIndex = -1;
    ui->pushButtonNextImage->setEnabled(!images.isEmpty());
    ui->pushButtonImageDialog->setEnabled(!images.isEmpty());
    showNextImage();

    const ArticleFigures &figures = *shownArticle;
    ui->doubleSpinBoxEk->showAmount(figures.einkaufsPreis);
    ui->doubleSpinBoxVk->showAmount(figures.verkaufsPreis);
    // The delivered quantity cannot go below what has left the shop, nor below one piece.
    ui->spinBox_lm->setMinimum(qMax(1, figures.verkauft + figures.zurueck));
    ui->spinBox_lm->setValue(figures.geliefert);
    ui->lineEdit_bs->setText(QString::number(figures.bestand()) + QStringLiteral(" Stk."));
    // An oversold article has nothing to give back.
    ui->spinBox_given_back->setMaximum(qMax(0, figures.bestand()));
    ui->spinBox_given_back->setValue(0);
    return ArticleRead::Shown;
}

void Services::showNextImage()
{
    showNextPicture(ui->labelImage, images, imageIndex);
}

void Services::showImagesBig()
{
    showPicturesBig(images, imageIndex); // opens on the picture shown here
}

void Services::choseImages()
{
    // Cancelled, or nothing could be taken: the paths typed or chosen before stay.
    const QStringList taken = choosePictures(this);
    if (!taken.isEmpty())
        ui->lineEditImages->setText(taken.join(QLatin1Char(',')));
}

void Services::changeComboBox(int nummer)
{
    selectCategory(ui->comboBoxKategorie, nummer);
}

void Services::comboBoxChanged(int index)
{
    takeCategory(ui->comboBoxKategorie, index, ui->spinBoxKategorie);
}

void Services::recordImages() { }

// ---- actions on the article or the whole contract ----------------------------------------

Services::ContractKind Services::contractKind(const QVariant &vertragsende, int laufzeit)
{
    if (laufzeit == -1)
        return ContractKind::Purchase; // whatever its end holds
    return contractRunning(vertragsende) ? ContractKind::Running : ContractKind::Ended;
}

bool Services::editable() const
{
    return shownContract == ContractKind::Running || shownContract == ContractKind::Purchase;
}

bool Services::givesBack() const
{
    return shownContract == ContractKind::Running;
}

Services::ArticleFigures Services::figuresOf(const QSqlQuery &query)
{
    ArticleFigures figures;
    figures.id = query.value(11).toLongLong();
    figures.bezeichnung = query.value(0).toString();
    figures.geliefert = query.value(1).toInt();
    figures.einkaufsPreis = query.value(2).toDouble();
    figures.verkaufsPreis = query.value(3).toDouble();
    // A sum over no rows is NULL, which reads as 0.
    figures.verkauft = query.value(9).toInt();
    figures.zurueck = query.value(10).toInt();
    return figures;
}

bool Services::contractChosen(const QString &warning)
{
    if (ui->spinBox_vertr->value() != 0)
        return true;
    ui->spinBox_vertr->setFocus(Qt::OtherFocusReason);
    Dialogs::warning(this, warnTitle(), warning);
    return false;
}

bool Services::showAgain(int position)
{
    const int failed = failedReads;
    vertrChanged(ui->spinBox_vertr->value()); // shows the first article
    if (position != 1 && position <= ui->spinBox_art->maximum())
        ui->spinBox_art->setValue(position);
    return failedReads == failed;
}

bool Services::readNow(int position, ContractKind *kind, std::optional<ArticleFigures> *article,
    QSqlError *error) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Vertragsende, Laufzeit FROM Vertrag WHERE ID = ?"));
    query.addBindValue(ui->spinBox_vertr->value());
    if (!execQuietly(query, error))
        return false;
    *kind = ContractKind::None;
    if (query.next()) {
        *kind = contractKind(query.value(0), query.value(1).toInt());
    } else if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    query.finish();

    query.prepare(QString::fromLatin1(kArtikelSql));
    query.addBindValue(ui->spinBox_vertr->value());
    query.addBindValue(position - 1);
    if (!execQuietly(query, error))
        return false;
    article->reset();
    if (query.next()) {
        *article = figuresOf(query);
    } else if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    return true;
}

bool Services::beginWrite(Transaction &transaction, Write write, ArticleFigures *now)
{
    const int position = ui->spinBox_art->value();
    if (position < 1 || !shownArticle)
        return false; // no article, nothing to write
    // What the write stores is decided on what the database holds under the lock of its
    // commit: another program may have sold pieces or ended the contract since the page read
    // them.
    if (!transaction.beginExclusive())
        return false; // shown
    ContractKind kind = ContractKind::None;
    std::optional<ArticleFigures> article;
    QSqlError error;
    if (!readNow(position, &kind, &article, &error)) {
        transaction.rollback();
        showSqlError(error, this);
        return false;
    }
    if (kind == ContractKind::None) { // deleted meanwhile
        transaction.rollback();
        ui->spinBox_vertr->setFocus(Qt::OtherFocusReason);
        Dialogs::warning(this, warnTitle(), chooseContract());
        return false;
    }
    if (!article) { // gone meanwhile
        transaction.rollback();
        Dialogs::warning(this, warnTitle(), chooseArticle());
        return false;
    }

    const ArticleFigures &shown = *shownArticle;
    const bool allowed
        = write == Write::Return ? kind == ContractKind::Running : kind != ContractKind::Ended;
    bool same = allowed && kind == shownContract && article->id == shown.id;
    if (write == Write::Price)
        same = same && article->einkaufsPreis == shown.einkaufsPreis
            && article->verkaufsPreis == shown.verkaufsPreis;
    if (write == Write::Quantity || write == Write::Return)
        same = same && article->geliefert == shown.geliefert && article->verkauft == shown.verkauft
            && article->zurueck == shown.zurueck;
    if (!same) {
        transaction.rollback();
        if (showAgain(position))
            Dialogs::warning(this, warnTitle(),
                changedMeanwhile(write == Write::Return
                        ? QStringLiteral("zurückgegeben und nichts gedruckt")
                        : QStringLiteral("gespeichert")));
        return false;
    }
    *now = *article;
    return true;
}

bool Services::storeArticle(
    Transaction &transaction, qint64 id, const QStringList &columns, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE Artikel SET %1 = ? WHERE ID = ?")
                      .arg(columns.join(QLatin1String(" = ?, "))));
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.addBindValue(id);
    QSqlError error;
    if (!execQuietly(query, &error)) {
        transaction.rollback();
        showSqlError(error, this);
        return false;
    }
    return transaction.commit();
}

bool Services::changeArticle(const char *column, const QVariant &value, const QString &message)
{
    if (!contractChosen(chooseArticle()))
        return false;
    Transaction transaction(this);
    ArticleFigures now;
    if (!beginWrite(transaction, Write::Text, &now)
        || !storeArticle(transaction, now.id, { QLatin1String(column) }, { value }))
        return false;
    Dialogs::information(this, infoTitle(), message);
    return true;
}

void Services::changeBezeichnung()
{
    changeArticle("Bezeichnung", cleanedText(ui->lineEdit_bz->text()),
        QStringLiteral("Bezeichnung ändern erfolgreich."));
}

void Services::changeEAN()
{
    changeArticle(
        "EAN", cleanedText(ui->lineEditEAN->text()), QStringLiteral("EAN ändern erfolgreich."));
}

void Services::changeISBN()
{
    changeArticle(
        "ISBN", cleanedText(ui->lineEditISBN->text()), QStringLiteral("ISBN ändern erfolgreich."));
}

void Services::changeBeschreibung()
{
    changeArticle("Beschreibung", cleanedText(ui->textEditBeschreibung->toPlainText()),
        QStringLiteral("Beschreibung ändern erfolgreich."));
}

void Services::changeImages()
{
    // Paths stay as chosen, as on the intake page: cleaned, a path with an apostrophe or two
    // blanks in a row would stop naming its file.
    if (changeArticle(
            "Images", ui->lineEditImages->text(), QStringLiteral("Bilder ändern erfolgreich.")))
        artChanged(ui->spinBox_art->value());
}

void Services::changeKategorie()
{
    changeArticle("Kategorie", ui->spinBoxKategorie->value(),
        QStringLiteral("Kategorie ändern erfolgreich."));
}

void Services::changePrice()
{
    // A price not typed over is written back as stored, not as the box rounds it.
    const double vk = ui->doubleSpinBoxVk->amount();
    const double ek = ui->doubleSpinBoxEk->amount();
    if (!contractChosen(chooseArticle()))
        return;
    Transaction transaction(this);
    ArticleFigures alt;
    // Written in any case, so that what the boxes show is what is stored.
    if (!beginWrite(transaction, Write::Price, &alt)
        || !storeArticle(transaction, alt.id,
            { QStringLiteral("EinkaufsPreis"), QStringLiteral("VerkaufsPreis") }, { ek, vk }))
        return;
    if (alt.einkaufsPreis != ek) {
        // The consignor's share is on the contract: that needs a new contract, not new labels.
        Dialogs::warning(this, warnTitle(),
            QStringLiteral("Preis ändern erfolgreich.\nBitte Vertrag erneut ausdrucken."));
    } else if (alt.verkaufsPreis != vk) {
        Dialogs::information(this, infoTitle(),
            QStringLiteral("Preis ändern erfolgreich.\nEtiketten werden ausgedruckt."));
        // One label per piece delivered; each label reloads the article, and so the quantity.
        // The first label not printed has told why; the others would only repeat it.
        for (int printed = 0; printed < ui->spinBox_lm->value(); ++printed) {
            if (!printEtikett())
                break;
        }
    }
}

void Services::changeStock()
{
    const int menge = ui->spinBox_lm->value();
    if (!contractChosen(chooseArticle()))
        return;
    Transaction transaction(this);
    ArticleFigures alt;
    if (!beginWrite(transaction, Write::Quantity, &alt)
        || !storeArticle(transaction, alt.id, { QStringLiteral("EinkaufsMenge") }, { menge }))
        return;
    if (alt.geliefert != menge)
        Dialogs::warning(this, warnTitle(),
            QStringLiteral("Menge ändern erfolgreich.\nBitte Vertrag erneut ausdrucken."));
    artChanged(ui->spinBox_art->value());
}

void Services::giveBack()
{
    if (!contractChosen(chooseContract()))
        return;
    const int anzahl = ui->spinBox_given_back->value();
    if (anzahl == 0) {
        Dialogs::warning(this, warnTitle(), QStringLiteral("Bitte Anzahl eingeben!"));
        ui->spinBox_given_back->setFocus(Qt::OtherFocusReason);
        return;
    }
    const qint64 vertragNr = ui->spinBox_vertr->value();
    const int position = ui->spinBox_art->value();

    // The return is stored on the stock and the contract as they are under its lock.
    Transaction transaction(this);
    ArticleFigures artikel;
    if (!beginWrite(transaction, Write::Return, &artikel))
        return;
    // No box while the database is held: the transaction ends first, then the box says why.
    QSqlError error;
    const auto failed = [&] {
        transaction.rollback();
        showSqlError(error, this);
    };
    if (anzahl > artikel.bestand()) { // more than the page allowed
        transaction.rollback();
        Dialogs::warning(this, warnTitle(), QStringLiteral("Nicht genug Bestand!"));
        return;
    }

    RueckgabeBeleg beleg;
    beleg.vertragNr = vertragNr;
    beleg.artikelNr = position;
    beleg.anzahl = anzahl;
    beleg.bestand = artikel.bestand() - anzahl;
    beleg.bezeichnung = artikel.bezeichnung;
    QSqlQuery query;
    query.prepare(QString::fromLatin1(kDruckSql));
    query.addBindValue(vertragNr);
    if (!execQuietly(query, &error) || !query.next()) {
        if (!error.isValid())
            error = query.lastError();
        query.finish();
        return failed();
    }
    beleg.kundeNr = query.value(0).toInt();
    beleg.vertragDatum = storedDateTime(query.value(3));
    if (!query.isNull(8))
        beleg.name = query.value(1).toString() + QStringLiteral(", ") + query.value(2).toString();
    query.finish();

    const QString key
        = freeTimestampKey(QStringLiteral("Zurueckgegeben"), QDateTime::currentDateTime(), &error);
    if (key.isNull())
        return failed();
    query.prepare(
        QStringLiteral("INSERT INTO Zurueckgegeben (DateTime, Anzahl, Artikel) VALUES (?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(anzahl);
    query.addBindValue(artikel.id);
    if (!execQuietly(query, &error))
        return failed();
    query.finish();
    // Not stored: no receipt for a return that did not happen. The receipt shows the figures
    // read under the lock, which its commit makes true.
    if (!transaction.commit())
        return;

    ReportPrinter printer;
    printer.parent = this;
    printer.printRueckgabe(beleg);
    ui->spinBox_given_back->setValue(0);
    artChanged(position);
}

bool Services::printVertr(bool nichtAbgeschlossen)
{
    Vertragsdaten vertrag;
    if (!readVertrag(&vertrag))
        return false;
    ReportPrinter printer;
    printer.parent = this;
    return printer.printVertrag(vertrag, nichtAbgeschlossen);
}

bool Services::readVertrag(Vertragsdaten *vertrag)
{
    QSqlError error;
    const ContractRead read = readContract(ui->spinBox_vertr->value(), vertrag, &error);
    if (read == ContractRead::Failed) {
        showSqlError(error, this);
        return false;
    }
    if (read == ContractRead::Missing) {
        ui->spinBox_vertr->setFocus(Qt::OtherFocusReason);
        Dialogs::warning(this, warnTitle(), chooseContract());
        return false;
    }
    return true;
}

bool Services::printEtikett()
{
    const int position = ui->spinBox_art->value();
    // The stored name and price, not what may have been typed over them. Positions above 99
    // do not fit the label code: it would name another article.
    const ArticleRead read = showArticle(position);
    if (read == ArticleRead::Failed)
        return false; // shown
    if (read != ArticleRead::Shown || position > 99) {
        Dialogs::warning(this, warnTitle(), chooseArticle());
        return false;
    }
    ReportPrinter printer;
    printer.parent = this;
    return printer.printEtikett(
        QDate::fromString(ui->lineEdit_datetime->text(), QStringLiteral("dd.MM.yyyy")),
        ui->spinBox_vertr->value(), position, ui->lineEdit_bz->text(),
        ui->doubleSpinBoxVk->amount());
}

void Services::deleteArtikel()
{
    bool read = false;
    const QString passwort = readSetting(QStringLiteral("Passwort"), this, nullptr, &read);
    if (!read)
        return; // a password that cannot be read keeps the deletion closed
    bool ok = false;
    const QString eingabe = Dialogs::getText(this, QStringLiteral("Passwort"),
        QStringLiteral("Bitte geben Sie das Passwort ein, um fortzufahren:"), QLineEdit::Password,
        QString(), &ok);
    if (!ok || eingabe != passwort)
        return;
    if (!contractChosen(chooseContract()))
        return;
    if (Dialogs::question(this, warnTitle(),
            QStringLiteral("Ein gelöschter Vertrag kann nicht wiederhergestellt "
                           "werden.\nWollen Sie fortfahren?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;

    const qint64 vertragNr = ui->spinBox_vertr->value();
    // The marked copy is the shop's record of the contract that is gone: it is printed only
    // once the deletion is done and holds the lock its commit needs, so that no other
    // program can keep the contract after the copy is out. Without a printer nothing is locked.
    ReportPrinter printer;
    printer.parent = this;
    if (!printer.checkDocumentPrinter())
        return;
    Transaction transaction(this);
    if (!transaction.beginExclusive())
        return;
    // No box while the database is held: the transaction ends first, then the box says why.
    const auto failed = [&](const QSqlError &error) {
        transaction.rollback();
        showSqlError(error, this);
    };
    // What has been paid out to the consignor is in the books: its sales must stay.
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM Verkauf WHERE Auszahldatum IS NOT NULL "
                                 "AND Artikel IN (SELECT ID FROM Artikel WHERE Vertrag = ?)"));
    query.addBindValue(vertragNr);
    QSqlError error;
    if (!execQuietly(query, &error) || !query.next()) {
        if (!error.isValid())
            error = query.lastError();
        query.finish();
        failed(error);
        return;
    }
    if (query.value(0).toInt() > 0) {
        query.finish();
        transaction.rollback(); // the box does not hold the database
        Dialogs::critical(this, QStringLiteral("Fehler"),
            QStringLiteral("Vertrag enthält bereits ausgezahlte Verkäufe, löschen nicht möglich!"));
        return;
    }
    query.finish();

    Vertragsdaten vertrag;
    switch (readContract(vertragNr, &vertrag, &error)) {
    case ContractRead::Read:
        break;
    case ContractRead::Failed:
        failed(error);
        return;
    case ContractRead::Missing: // deleted meanwhile by another program
        transaction.rollback();
        ui->spinBox_vertr->setFocus(Qt::OtherFocusReason);
        Dialogs::warning(this, warnTitle(), chooseContract());
        return;
    }
    for (const char *statement : kLoeschenSql) {
        query.prepare(QString::fromLatin1(statement));
        query.addBindValue(vertragNr);
        if (!execQuietly(query, &error)) {
            query.finish();
            failed(error);
            return;
        }
    }
    query.finish();
    if (!printer.printVertrag(vertrag, true))
        return;
    if (!transaction.commit(
            QStringLiteral("Die gedruckte Kopie von Vertrag %1 ist ungültig: Der Vertrag wurde "
                           "nicht gelöscht. Bitte vernichten Sie die Kopie.")
                .arg(vertragNr)))
        return;
    refreshPage();
}

void Services::exportArt()
{
    exportVertrag(ui->spinBox_vertr->value());
}
