#include "shell/startup.h"

#include "app/database.h"
#include "app/dialogs.h"
#include "app/savefile.h"
#include "app/shopclaim.h"
#include "app/titleprefix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

void installQtTranslation(QApplication &app, QTranslator &translator)
{
    if (!QFile::exists(QStringLiteral("qt_de.qm")))
        qWarning("failed-no qt qm file");
    if (!translator.load(QStringLiteral("qt_de")))
        qWarning("failed-cant load qm file");
    app.installTranslator(&translator);
}

void fixRunSettings()
{
    fixDatabasePath();
    titlePrefix(); // read once, fixed for the run
}

void answerDialogsUnderTest()
{
    if (qEnvironmentVariableIsEmpty("VELARIX_TEST"))
        return;
    Dialogs::setTestMode(true);
    Dialogs::setEcho(true);
}

bool openDatabaseAtStart()
{
    QString reason;
    if (openDatabaseChecked(&reason))
        return true;
    // Every page would fail on it, one box after the other: better to stop at once.
    Dialogs::critical(nullptr, QStringLiteral("Fehler"),
        QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden:\n%2")
            .arg(QDir::toNativeSeparators(databasePath()), reason));
    return false;
}

void refuseUnclaimed(ShopClaim::Outcome outcome, const QString &reason)
{
    if (outcome == ShopClaim::Outcome::Taken) {
        // Two copies would each book on what their pages read before the other's last write.
        Dialogs::critical(nullptr, QStringLiteral("Velarix"),
            QStringLiteral("Das Programm läuft bereits mit dieser Datenbank:\n%1\n\n"
                           "Bitte das schon geöffnete Fenster verwenden.")
                .arg(QDir::toNativeSeparators(databasePath())));
        return;
    }
    // Unguarded, a second copy could open it beside this one.
    Dialogs::critical(nullptr, QStringLiteral("Fehler"),
        QStringLiteral("Die Datenbank %1 kann nicht für dieses Programm gesperrt werden:\n%2\n\n"
                       "Ohne diese Sperre könnte ein zweites Programm zugleich mit ihr arbeiten; "
                       "sie wird deshalb nicht geöffnet.")
            .arg(QDir::toNativeSeparators(databasePath()), reason));
}

bool claimShopAtStart()
{
    QString reason;
    ShopClaim::Outcome outcome = ShopClaim::claim(databasePath(), &reason);
    if (outcome == ShopClaim::Outcome::NoFile) {
        // No file there, nor can one be made: the open tells why in SQLite's words. Should it
        // open all the same, what it opened is claimed as any file is.
        if (!openDatabaseAtStart())
            return false;
        outcome = ShopClaim::claim(databasePath(), &reason);
    }
    if (outcome == ShopClaim::Outcome::Claimed) {
        // What working files a kill left beside the shop: beside its name, and beside the file a
        // link there leads to.
        const QString named = QFileInfo(databasePath()).absolutePath();
        const QString followed = QFileInfo(fileSqliteOpens(databasePath())).absolutePath();
        removeWorkingLeftovers(named);
        if (followed != named)
            removeWorkingLeftovers(followed);
        return true;
    }
    refuseUnclaimed(outcome, reason);
    return false;
}
