#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <optional>

class QSqlError;
class QSqlQuery;
class Transaction;
class Ui_Services;
struct Vertragsdaten;

// Looking up a concluded contract and working on it: its articles' prices, quantities, texts,
// category and pictures, reprints and labels, returns to the consignor, deletion and export.
// The page keeps no contract or article in memory: the contract is the number dialled, the
// article its position in the contract, looked up again by every action.
class Services : public QWidget
{
    Q_OBJECT
public:
    explicit Services(QWidget *parent = nullptr);
    ~Services() override;

    // Page entry: no contract chosen, the newest contract number shown.
    void refreshPage();

signals:
    void openMenu();

public slots:
    void vertrChanged(int vertrag);
    void artChanged(int position);
    void giveBack();
    // The contract's documents again; with nichtAbgeschlossen its copy marked as not
    // concluded. False when nothing (or not all) was printed; the user has been told.
    bool printVertr(bool nichtAbgeschlossen = false);
    // The label of the article shown, with its stored name and price; false when not printed.
    bool printEtikett();
    void deleteArtikel();
    void changePrice();
    void changeStock();
    void changeBezeichnung();
    void openMenuSlot();
    void choseImages();
    void changeEAN();
    void changeISBN();
    void changeImages();
    void changeKategorie();
    void changeBeschreibung();
    void showNextImage();
    void showImagesBig();
    void changeComboBox(int nummer);
    void comboBoxChanged(int index);
    void exportArt();
    void recordImages();

private:
    // What a contract allows: a running commission contract every change and returns, a cash
    // purchase every change, an ended one (or none) nothing.
    enum class ContractKind { None, Running, Purchase, Ended };
    static ContractKind contractKind(const QVariant &vertragsende, int laufzeit);
    bool editable() const;
    bool givesBack() const;

    // An article's figures as read: what the writes act on; its name for a receipt.
    struct ArticleFigures
    {
        qint64 id = 0;
        QString bezeichnung;
        int geliefert = 0;
        int verkauft = 0;
        int zurueck = 0;
        double einkaufsPreis = 0.0;
        double verkaufsPreis = 0.0;
        int bestand() const { return geliefert - verkauft - zurueck; }
    };
    // The article's figures from a row of the article lookup.
    static ArticleFigures figuresOf(const QSqlQuery &query);

    enum class ArticleRead { Shown, None, Failed };
    // Shows the article at that position of the contract. A read that failed (shown) leaves
    // nothing to change: the view is cleared and its widgets are disabled until an article is
    // read again.
    ArticleRead showArticle(int position);
    // The contract and the article dialled read again, as the page reads them; false when a
    // read failed (shown).
    bool showAgain(int position);
    // False, with the warning and the focus in the contract number, while no contract is
    // dialled.
    bool contractChosen(const QString &warning);

    // The writes on the article dialled, and what each acts on besides the article itself and
    // what its contract allows.
    enum class Write { Text, Price, Quantity, Return };
    // Begins the write with the lock its commit needs and reads again the contract and the
    // article at the position dialled. True with the figures of now when they are the ones
    // the page shows; otherwise the transaction has ended, the clerk has been told and the page
    // shows the figures of now. False without a word while no article is shown.
    bool beginWrite(Transaction &transaction, Write write, ArticleFigures *now);
    // The contract's kind and the article at that position as the database holds them, read
    // without a box inside a transaction; false, with the error, when a read failed.
    bool readNow(int position, ContractKind *kind, std::optional<ArticleFigures> *article,
        QSqlError *error) const;
    // Writes columns of the article inside the write's transaction and commits; false after
    // "SQL-Fehler" (shown once the transaction has ended).
    bool storeArticle(Transaction &transaction, qint64 id, const QStringList &columns,
        const QVariantList &values);
    // The contract dialled as its documents show it, with the articles delivered; false when
    // it cannot be read or no contract is dialled (the user has been told).
    bool readVertrag(Vertragsdaten *vertrag);
    // Writes one column of the article dialled and confirms it; false when not stored.
    bool changeArticle(const char *column, const QVariant &value, const QString &message);
    // The 23 widgets that change an article or give pieces back; the return pair apart.
    void setEditable(bool edit, bool giveBack);
    void clearArticleView();

    // What the page shows, for the writes to find out whether it is still so.
    ContractKind shownContract = ContractKind::None;
    std::optional<ArticleFigures> shownArticle;
    // Counts the reads that failed (and said so), so that a reload can tell whether it showed
    // the figures of now.
    int failedReads = 0;

    Ui_Services *ui;
    QStringList images;
    int imageIndex = -1;
};
