#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class QFile;
class QSqlError;
class Ui_Verkauf;

// The till page. The main window keeps two of them: the sale page, and the write-off page
// that books pieces of ended contracts out of the stock. The clerk names an article by its
// label code or by contract number and position, sees its stock and pictures, and books.
class Verkauf : public QWidget
{
    Q_OBJECT
public:
    explicit Verkauf(QWidget *parent = nullptr);
    ~Verkauf() override;

    // Page entry (resetCounter true, from the menu) and the reload after a booking or a
    // deletion: no article selected, the boxes empty, the recent sales listed anew.
    void refreshPage(bool resetCounter);
    // Write-off mode; the main window switches its second page into it on every entry.
    void setAustragen(bool on);

signals:
    void openMenu();

public slots:
    void openMenuSlot();
    // The three number boxes, connected directly: each change selects at once.
    void vertrChanged(int i);
    void artChanged(int i);
    void valueChanged(int i);
    // Books what the boxes hold, or first the article of the code in lineEditBarcode. A
    // valid dateTime, a count other than -1 and a sellPrice above 0 replace the booking time,
    // the quantity box and the price box. returnValue: true once the booking went in.
    void sell(QDateTime dateTime = QDateTime(), int count = -1, double sellPrice = -1.0,
        bool *returnValue = nullptr);
    // Deletes the sale in the list's current row, unless it has been paid out.
    void loeschen();
    void showImagesBig();
    void showNextImage();
    // Books a cash register's sales journal, all lines or none.
    void importFromFile();

private:
    // The page entry; with booked, the key of the one sale booked since the list was read,
    // which then joins the list instead of the list being read anew.
    void refresh(bool resetCounter, const QString &booked = QString());
    // Back to position 0 of the contract in the box, without an article.
    void selectNoArticle();
    // No article shown: after position 0, a position without an article, or a failed read.
    void showNoArticle();
    // Reads contract and article of the boxes again, as typing them would; false (the box
    // shown) when a read failed.
    bool readSelectionAgain();
    void loadRecentSales(const QString &cutOff);
    bool addListedSale(const QString &key);
    // Stores one row of Verkauf under the first free key at or after the moment, inside the
    // caller's transaction; false, with the error, when it did not go in. Shows nothing.
    bool insertSale(const QDateTime &when, double einkaufsPreis, double verkaufsPreis, int menge,
        int artikel, QString *key, QSqlError *error);
    // One line of a journal as the register wrote it.
    struct Booking
    {
        int lineNumber;
        QDateTime when;
        qint64 vertrag;
        int position;
        int menge;
        double preis; // 0: the article's own price
    };
    // Reads a whole journal; false (the box shown) at the first line that cannot be read as
    // the register writes it.
    bool readJournal(QFile &file, QList<Booking> *bookings);
    // Books the lines inside the caller's transaction, checking each against what the
    // database holds. false at the first line the till would not book: with the reason for
    // the clerk in refusal, or with the failed statement's error. Shows nothing.
    bool bookJournal(const QList<Booking> &bookings, QString *refusal, QSqlError *error);

    Ui_Verkauf *ui;
    int bestand = -1; // of the selected article; meaningful only while artikelGefunden
    bool artikelGefunden = false; // an article at the selected position
    // A read of the selection failed: nothing of it is shown, and nothing is booked until it
    // has been read.
    bool vertragUngelesen = false;
    bool artikelUngelesen = false;
    int failedReads = 0; // counts those failures, each of which has shown its box
    int artikelId = 0;
    int verkaufZaehler = 1;
    int imageIndex = 0;
    bool vertragBeendet = false;
    bool austragen = false;
    double verkaufsPreis = 0.0;
    double einkaufsPreis = 0.0;
    QStringList images;
    // The cut-off of the listed sales when they were read.
    QString listedCutOff;
};
