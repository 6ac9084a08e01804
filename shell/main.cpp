/*
 * Starts the program with German locale and Qt texts, fixes the run settings, then claims and
 * opens the database before building the window, releasing the claim after it closes.
 */
#include "app/shopclaim.h"
#include "shell/startup.h"
#include "shell/velarix.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::AnyTerritory));
    QTranslator translator;
    QApplication app(argc, argv);
    installQtTranslation(app, translator);
    answerDialogsUnderTest();
    fixRunSettings();
    if (!claimShopAtStart() || !openDatabaseAtStart())
        return 1;

    int result;
    {
        // The block destroys the window before the claim is released.
        Velarix window;
        window.show();
        result = app.exec();
        // When shopRefused() is true, the exit code is 1 whatever exec() returned.
        if (window.shopRefused())
            result = 1;
    }
    ShopClaim::release();
    return result;
}
