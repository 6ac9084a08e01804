#pragma once

#include <QHash>
#include <QList>
#include <QVariant>
#include <QWidget>

class QTableWidgetItem;
class Ui_Einstellungen;

// The settings of Systemdaten and the sale-price rules of Verkaufspreis, loaded on every
// entry and written back by "Speichern" or the answer Yes on leaving.
class Einstellungen : public QWidget
{
    Q_OBJECT
public:
    explicit Einstellungen(QWidget *parent = nullptr);
    ~Einstellungen() override;
    // The page entry; false when a setting or the rules could not be read (shown): the page
    // then has nothing to show, and saves nothing.
    bool refreshPage();
    // The one question of every way out that does not go through save(): whether the page may
    // be left. Unless saved, it asks whether to save; Yes saves first, and a save that fails
    // keeps the page; Abbrechen (Esc) keeps it too, with what was typed.
    bool mayLeave();

signals:
    void openMenu();

public slots:
    void save();
    // Asks whether to save unless the page was saved, then leaves for the menu where the
    // answer lets it.
    void openMenuSlot();
    // Normalises an edited rule cell and refreshes the price ranges it touches.
    void itemChanged(QTableWidgetItem *item);
    void changePath();
    void changeExportPath();

private:
    struct StoredRule
    {
        QVariant einkaufspreis, op, wert;
    };

    bool loadSettings();
    bool loadRules(bool *complete);
    bool rulesAcceptable();
    // Everything shown stored, or nothing (said why): then the page may be left unasked.
    bool storeShown();
    bool store();
    bool storeRules();
    bool updateRange(int row);
    void refuseCell(QTableWidgetItem *item, double kept);

    Ui_Einstellungen *ui;
    bool saved = false;
    // False when the last entry could not read all the page shows: saving must not replace
    // what nobody saw.
    bool loaded = false;
    // Rules from an invalid operator on are not shown; saving writes them back as stored.
    QList<StoredRule> hiddenRules;
    // The last accepted threshold of each row, restored when an edit leaves no room.
    QList<double> thresholds;
    // The last accepted value (addition or factor) of each row, kept when letters are typed.
    QList<double> ruleValues;
    // Settings whose row was missing, without a fallback, and the text their field showed:
    // written only once changed.
    QHash<QString, QString> unsetShown;
};
