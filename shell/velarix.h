#pragma once

#include <QMainWindow>
#include <QShortcut>
#include <QSqlDatabase>
#include <QTimer>

class Ui_Velarix;

// The program's one window: the menu, the page stack, the shortcuts, the clock and the main
// database connection. All page switching goes through changeWidget().
class Velarix : public QMainWindow
{
    Q_OBJECT
public:
    explicit Velarix(QWidget *parent = nullptr);
    ~Velarix() override;

    // Brings the schema up to date and shows the last contract number on the menu.
    void updateDb();

    // Whether the window has given the shop up: its file had become another copy's, or could
    // not be claimed, when the connection was opened again. The program then ends as a second
    // start does.
    bool shopRefused() const { return refused; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    // Without an argument the trigger is the sender: a shortcut or a menu caption.
    void changeWidget(QShortcut *sc = nullptr);
    void updateView();
    void openMenu();
    void shutdown();
    void uploadInv();

private:
    void deactivateShortcuts();
    void activateShortcuts();
    bool passwordAccepted(const QString &setting, const QString &password);
    void enterBackup();
    // Opens the connection again after the backup page, on the shop's file as it is now: one
    // that is not this copy's is refused with the start's box, and the window closes.
    bool reopenDatabase();
    // Whether the schema upgrade is done; one postponed is tried first (shown when refused).
    bool schemaUpgraded();
    void fitStackToPage();
    void scrollToFocus(QWidget *focused);

    Ui_Velarix *ui;
    QShortcut shortcutEsc;
    QShortcut shortcutEscSettings;
    QShortcut shortcut1;
    QShortcut shortcut2;
    QShortcut shortcut4;
    QShortcut shortcut3;
    QShortcut shortcut0;
    QShortcut shortcut9;
    QShortcut shortcut8;
    QShortcut shortcut5;
    QShortcut shortcut6;
    QShortcut shortcut7;
    QShortcut shortcutA;
    QShortcut shortcutB;
    QShortcut shortcutE;
    QTimer clockTimer;
    QSqlDatabase db;
    bool cameraStarted = false;
    bool refused = false;
    // The upgrade's own failure (not another program's lock) is told once; later runs log it.
    bool upgradeFailureShown = false;
};
