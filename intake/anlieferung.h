#pragma once

#include "app/customersearch.h"
#include "printing/records/vertrag.h"

#include <QList>
#include <QWidget>

#include <optional>

class DigitsValidator;

class QListWidgetItem;
class Ui_Anlieferung;

// The goods intake page: the customer, the articles of one contract with their prices, the
// stand fee, and the conclusion as a commission contract or a cash purchase.
class Anlieferung : public QWidget
{
    Q_OBJECT
public:
    explicit Anlieferung(QWidget *parent = nullptr);
    ~Anlieferung() override;

    // Page entry: every entry starts a new contract.
    void refreshPage();
    // Reads the customer cache and the top of the customer-number field.
    void loadKunden();
    // Whether the page may be left now: with articles entered and no contract concluded only
    // after the clerk has agreed to lose them.
    bool mayLeave();

signals:
    void openMenu();

public slots:
    void openMenuSlot();

private slots:
    void knrChanged(const QString &text);
    void searchKunde(const QString &text);
    void searchKunde();
    void kChanged(QListWidgetItem *item);
    void arriveEkChanged(double price);
    void newArt();
    void vertrAbschl();
    void einkauf();
    void deleteLastArticle();
    void toggleVk(bool b);
    void activateStand();
    void choseImages();
    void comboBoxChanged(int i);
    void changeComboBox(int i);

protected:
    // Before a conclusion: offers to add the article still in the fields; true when the
    // contract then holds at least one article.
    bool checkPendingArticle();

private:
    // Stores, prints and commits a commission contract, or with barkauf a cash purchase.
    void conclude(bool barkauf);
    // The customer of the contract: found by number or by name (after asking), left empty
    // for a new one; false when the conclusion must stop (the user has been told).
    bool findCustomer(const QStringList &fields, std::optional<int> &kunde);
    // Puts the fee the settings give into its field; false (the field emptied, the user told)
    // when they could not be read.
    bool computeStandFee();
    // Puts the sale price the rules give for the purchase price into its field; false (the
    // field emptied) when the rules could not be read. A failure is told once, the reads after
    // it only look briefly whether it is over; needed (an action that takes the price) waits
    // as a statement does and tells every failure, as the action stops.
    bool proposeSalePrice(double price, bool needed);
    // The sale price field holds a price an article may take, proposed again if need be;
    // false (the user told) when it cannot.
    bool salePriceReady();
    void prepareArticle(int n);
    Vertragsartikel articleFromFields() const;
    void setCustomerFields(const QStringList &values);

    Ui_Anlieferung *ui;
    qint64 vertragNr = 0;
    QList<Vertragsartikel> artikel;
    CustomerSearch kunden;
    DigitsValidator *knrValidator;
    // Set while the customer fields are filled as a whole, so that the search runs once.
    bool fillingKunde = false;
    // Set while page entry empties the fields: the list is cleared afterwards anyway.
    bool resettingPage = false;
    // False while the fee field holds no fee: its settings could not be read, and the clerk
    // has typed none since.
    bool standFeeKnown = true;
    // The fee in its field was typed by the clerk, not worked out by the page.
    bool standFeeTyped = false;
    // Set while the page itself puts a fee into its field.
    bool fillingFee = false;
    // False while the sale price field holds no price: the rules could not be read, and the
    // clerk has typed none since.
    bool salePriceKnown = true;
    // The last read of the price rules failed, and the clerk has been told.
    bool rulesUnread = false;
};
