/*
 * Drives the Services page against a database that a fixture fills with contracts and articles.
 * ServiceDesk bundles the page with its work directory: enter() shows the page, choose() is given
 * a contract and optionally an article position, and text, label and spin read widgets back by
 * name. The tests check what each contract and article state shows, and which of kEditWidgets and
 * kReturnWidgets are enabled through enabledOf. They also cover the category file and its combo
 * box, the picture cycling and its dialog, and the picture file chooser. Most tests end by
 * requiring dialogLog(), one string per dialog shown, to be empty.
 */
#include "support/pictures.h"
#include "support/servicesdriver.h"
#include "support/windowdriver.h"

#include "app/paths.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

using pages::child;

class TestServicesPage : public QObject
{
    Q_OBJECT
private slots:
    // Sets the German locale once for the whole process, so dates read "10.01.2024" and counts and
    // prices format like the expected texts.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // A contract of 10.01.2024 in each state the page tells apart.
    void contractStates_data()
    {
        // One row per state. ende is the stored Vertragsende and laufzeit the stored term. caption
        // and shown are the label and text of the end field. editable and givesBack say whether
        // kEditWidgets and kReturnWidgets must be enabled.
        QTest::addColumn<QVariant>("ende");
        QTest::addColumn<int>("laufzeit");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("givesBack");
        // The term text follows from the contract date. From 10.01.2024, 21 days remain in
        // January, February 2024 adds 29 (50), March adds 31 (81), and 9 days into April make 90,
        // giving 09.04.2024.
        const QString term = "90 Tage (09.04.2024)";
        // An invalid QVariant binds as NULL. Together with "-1" and "" it makes three stored ends
        // that still count as a running contract.
        QTest::newRow("running") << QVariant() << 90 << "Laufzeit:" << term << true << true;
        QTest::newRow("end prepared")
            << QVariant("-1") << 90 << "Laufzeit:" << term << true << true;
        QTest::newRow("empty end") << QVariant("") << 90 << "Laufzeit:" << term << true << true;
        // A term of -1 marks a cash purchase ("Ankauf"). Its articles stay editable but nothing
        // can be given back, and a stored end does not change that.
        QTest::newRow("cash purchase") << QVariant() << -1 << "Vertragsart:"
                                       << "Ankauf" << true << false;
        QTest::newRow("cash purchase with an end")
            << QVariant("2024-02-01 12:00:00.000") << -1 << "Vertragsart:"
            << "Ankauf" << true << false;
        // Only a real end on a contract with a term ends it: the caption changes, the end date is
        // shown and every edit widget goes off. The loop below checks that print and delete stay
        // on.
        QTest::newRow("ended") << QVariant("2024-04-20 17:05:00.000") << 90 << "Vertragsende:"
                               << "20.04.2024" << false << false;
    }
    void contractStates()
    {
        QFETCH(QVariant, ende);
        QFETCH(int, laufzeit);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(bool, editable);
        QFETCH(bool, givesBack);
        ServiceDesk desk;
        QSqlQuery query;
        // Contract 201 gets this row's term and end through bound values, so the NULL and the
        // empty end reach the database unchanged.
        query.prepare("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit, "
                      "Vertragsende) VALUES (201, 2, '2024-01-10 09:30:00.000', 5, ?, ?)");
        query.addBindValue(laufzeit);
        query.addBindValue(ende);
        QVERIFY(query.exec());
        // The page is entered after the insert, so its highest contract number already includes
        // 201.
        QVERIFY(desk.enter());
        // From the edit states of an ended contract and a running one, so that both count.
        for (int before : { ShopFixture::vertragBeendet, ShopFixture::vertragLaufend }) {
            // Showing another contract first, once an ended one and once a running one, proves
            // that 201 overwrites both an enabled and a disabled state.
            desk.choose(before);
            desk.choose(201);
            QCOMPARE(desk.text("lineEdit_datetime"), QString("10.01.2024"));
            QCOMPARE(desk.label("label_vertr_closed"), caption);
            QCOMPARE(desk.text("lineEdit_vertr_closed"), shown);
            // enabledOf returns those of the given names whose widgets are enabled. Comparing with
            // the full group or with an empty list checks every widget of the group at once.
            QCOMPARE(enabledOf(desk.page, kEditWidgets), editable ? kEditWidgets : QStringList());
            QCOMPARE(
                enabledOf(desk.page, kReturnWidgets), givesBack ? kReturnWidgets : QStringList());
            QCOMPARE(enabledOf(desk.page, { "pushButton_print", "pushButtonDelete" }),
                QStringList({ "pushButton_print", "pushButtonDelete" }));
        }
        // No message box may appear in any state.
        QCOMPARE(dialogLog(), QStringList());
    }

    // No action may start on a contract that is not there, whatever was shown before.
    void missingContractEnablesNothing_data()
    {
        QTest::addColumn<int>("vertrag");
        // 100 lies below the highest contract, 103, but has no row.
        QTest::newRow("number without a contract") << 100;
        // 0 is the value the contract number takes after a refresh.
        QTest::newRow("contract 0") << 0;
    }
    void missingContractEnablesNothing()
    {
        QFETCH(int, vertrag);
        ServiceDesk desk;
        QVERIFY(desk.enter());
        // A running contract fills the fields first, so the test sees them cleared rather than
        // never filled.
        desk.choose(ShopFixture::vertragLaufend);
        desk.choose(vertrag);
        for (const char *field : { "lineEdit_datetime", "lineEdit_vertr_closed", "lineEdit_kunde",
                 "lineEdit_art_count", "lineEdit_bz", "lineEdit_bs" })
            QVERIFY2(desk.text(field).isEmpty(), field);
        QCOMPARE(desk.label("label_vertr_closed"), QString());
        // Besides the two groups, printing, deleting and both picture buttons must stay off.
        QCOMPARE(enabledOf(desk.page,
                     kEditWidgets + kReturnWidgets
                         + QStringList { "pushButton_print", "pushButtonDelete",
                             "pushButtonNextImage", "pushButtonImageDialog" }),
            QStringList());
        // An article maximum of 0 leaves no position to step to.
        QCOMPARE(desk.spin("spinBox_art")->maximum(), 0);
        QCOMPARE(dialogLog(), QStringList());
    }

    void pageEntry()
    {
        ServiceDesk desk;
        QVERIFY(desk.enter());
        // The fixture's highest contract is 103; both the caption and the spin box maximum follow
        // it.
        QCOMPARE(desk.label("labelVertr"), QString("Letzter Vertrag: 103"));
        QCOMPARE(desk.spin("spinBox_vertr")->maximum(), 103);
        // Entering the page puts the focus on the contract number.
        QCOMPARE(QApplication::focusWidget(), desk.spin("spinBox_vertr"));

        // Contract and article 3 are shown first; then contract 104 is added behind the page's
        // back. refreshPage must reset both numbers to 0 and read the new highest contract.
        desk.choose(ShopFixture::vertragLaufend, 3);
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (104, 1, '2024-01-10 09:30:00.000', 5, 90)");
        desk.page.refreshPage();
        QCOMPARE(desk.spin("spinBox_vertr")->value(), 0);
        QCOMPARE(desk.spin("spinBox_art")->value(), 0);
        QCOMPARE(desk.label("labelVertr"), QString("Letzter Vertrag: 104"));
        for (const char *field : { "lineEdit_kunde", "lineEdit_art_count", "lineEdit_bz",
                 "lineEditImages", "lineEdit_vertr_closed" })
            QVERIFY2(desk.text(field).isEmpty(), field);
        QCOMPARE(child<QTextEdit>(desk.page, "textEditBeschreibung")->toPlainText(), QString());
        // After the refresh nothing of the earlier contract can be edited or given back.
        QCOMPARE(enabledOf(desk.page, kEditWidgets + kReturnWidgets), QStringList());
        QCOMPARE(dialogLog(), QStringList());
    }

    // The menu's key "2" on a new database: an empty contract table, no box.
    void enteredFromTheMenuOnAFreshDatabase()
    {
        // Shell drives the whole window. Key_2 on the menu must show the page named swService.
        Shell shell;
        QVERIFY(shell.start());
        QVERIFY(shell.enter(Qt::Key_2, "swService"));
        // With no contract stored, the caption reads 0 and the contract number cannot leave 0.
        QCOMPARE(
            shell.field<QLabel>("swService", "labelVertr")->text(), QString("Letzter Vertrag: 0"));
        QCOMPARE(shell.field<QSpinBox>("swService", "spinBox_vertr")->maximum(), 0);
        QCOMPARE(dialogLog(), QStringList());
        QVERIFY(shell.toMenu());
    }

    void contractView()
    {
        ServiceDesk desk;
        // Contract 104 is stored before entry, with another customer and no articles.
        TestWorkdir::exec("INSERT INTO Vertrag (ID, Kunde, DateTime, Standgebuehr, Laufzeit) "
                          "VALUES (104, 2, '2024-01-10 09:30:00.000', 5, 90)");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend);
        QCOMPARE(desk.text("lineEdit_kunde"), QString("Muster, Max (1)"));
        // The contract has three articles. The count, the article maximum and the automatic choice
        // of position 1 all follow from that.
        QCOMPARE(desk.text("lineEdit_art_count"), QString("3"));
        QCOMPARE(desk.spin("spinBox_art")->maximum(), 3);
        QCOMPARE(desk.spin("spinBox_art")->value(), 1);
        QCOMPARE(desk.text("lineEdit_bz"), QString("Damenjacke Wolle"));

        // Without articles: no count of zero, no article.
        desk.choose(104);
        // A contract without articles leaves the count empty instead of showing 0, and resets the
        // article number and the delivered amount to 0.
        QCOMPARE(desk.text("lineEdit_kunde"), QString("Beispiel, Erika (2)"));
        QCOMPARE(desk.text("lineEdit_art_count"), QString());
        QCOMPARE(desk.spin("spinBox_art")->maximum(), 0);
        QCOMPARE(desk.spin("spinBox_art")->value(), 0);
        QCOMPARE(desk.text("lineEdit_bz"), QString());
        QCOMPARE(desk.spin("spinBox_lm")->value(), 0);
        QCOMPARE(dialogLog(), QStringList());
    }

    // Every article of the running contract and the cash purchase, stepped through with the
    // arrow key: positions in the order stored, stock, limits and texts of each.
    void articleView()
    {
        ServiceDesk desk;
        QVERIFY(desk.enter());
        for (int vertrag : { ShopFixture::vertragLaufend, ShopFixture::vertragAnkauf }) {
            desk.choose(vertrag);
            // Articles come in the fixture's stored order; those of the other contract are
            // skipped.
            for (const ShopFixture::Artikel &a : ShopFixture::artikel()) {
                if (a.vertrag != vertrag)
                    continue;
                // Each later position is reached with one Up, so the fixture must list a
                // contract's positions as 1, 2, 3 in order.
                if (a.nr > 1)
                    QTest::keyClick(desk.spin("spinBox_art"), Qt::Key_Up);
                QCOMPARE(desk.spin("spinBox_art")->value(), a.nr);
                QCOMPARE(desk.text("lineEdit_bz"), QString::fromUtf8(a.bezeichnung));
                // The stock is shown as text with the " Stk." suffix.
                QCOMPARE(desk.text("lineEdit_bs"), QString("%1 Stk.").arg(a.bestand()));
                QCOMPARE(desk.spin("spinBox_lm")->value(), a.menge);
                // The delivered amount may not fall below what has already left, sold plus given
                // back, and never below 1. For the jacket, 2 sold plus 1 given back gives a
                // minimum of 3.
                QCOMPARE(desk.spin("spinBox_lm")->minimum(), qMax(1, a.verkauft + a.zurueck));
                QCOMPARE(desk.spin("spinBox_lm")->maximum(), 100000);
                // No more can be given back than is in stock, and the count starts at 0.
                QCOMPARE(desk.spin("spinBox_given_back")->maximum(), a.bestand());
                QCOMPARE(desk.spin("spinBox_given_back")->value(), 0);
                QCOMPARE(pages::money(desk.page, "doubleSpinBoxEk")->value(), a.einkaufsPreis);
                QCOMPARE(pages::money(desk.page, "doubleSpinBoxVk")->value(), a.verkaufsPreis);
                QCOMPARE(desk.text("lineEditEAN"), QString(a.ean));
                QCOMPARE(desk.text("lineEditISBN"), QString(a.isbn));
                QCOMPARE(desk.spin("spinBoxKategorie")->value(), a.kategorie);
                QCOMPARE(child<QTextEdit>(desk.page, "textEditBeschreibung")->toPlainText(),
                    QString::fromUtf8(a.beschreibung));
            }
        }
        // The jacket: 5 delivered, 2 sold, 1 given back.
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::jacke.nr);
        // 5 delivered minus 2 sold minus 1 given back leaves 2 in stock.
        QCOMPARE(desk.text("lineEdit_bs"), QString("2 Stk."));
        QCOMPARE(desk.spin("spinBox_lm")->minimum(), 3);

        // Position 0 clears the view.
        QTest::keyClick(desk.spin("spinBox_art"), Qt::Key_Down);
        // The jacket is position 1, so one Down reaches 0. Every article field empties and the
        // limits drop to 0.
        QCOMPARE(desk.spin("spinBox_art")->value(), 0);
        for (const char *field :
            { "lineEdit_bz", "lineEdit_bs", "lineEditEAN", "lineEditISBN", "lineEditImages" })
            QVERIFY2(desk.text(field).isEmpty(), field);
        QCOMPARE(desk.spin("spinBox_lm")->minimum(), 0);
        QCOMPARE(desk.spin("spinBox_lm")->value(), 0);
        QCOMPARE(desk.spin("spinBox_given_back")->maximum(), 0);
        QCOMPARE(pages::money(desk.page, "doubleSpinBoxVk")->value(), 0.0);
        QCOMPARE(desk.spin("spinBoxKategorie")->value(), 0);
        // With no article there is no picture to step to.
        QVERIFY(!desk.page.findChild<QWidget *>("pushButtonNextImage")->isEnabled());
        QCOMPARE(dialogLog(), QStringList());
    }

    // More pieces gone than delivered (a journal booked twice): nothing to give back, and the
    // count cannot go below zero.
    void oversoldArticleGivesNothingBack()
    {
        ServiceDesk desk;
        // Books a further sale of 2 pieces on article 5.
        TestWorkdir::exec("INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                          "VerkaufsMenge, Artikel) VALUES ('2024-01-01 10:00:00.000', 0, 5, 2, 5)");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::stiefel.nr);
        // The stock text shows the negative number as it is.
        QCOMPARE(desk.text("lineEdit_bs"), QString("-2 Stk."));
        // Minimum and maximum are both 0, so a negative stock never gives the give-back count a
        // negative range.
        QCOMPARE(desk.spin("spinBox_given_back")->minimum(), 0);
        QCOMPARE(desk.spin("spinBox_given_back")->maximum(), 0);
    }

    // A description that looks like HTML is shown, and so kept, as stored.
    void descriptionShownAsStored()
    {
        ServiceDesk desk;
        // The stored text holds tags and an ampersand.
        TestWorkdir::exec("UPDATE Artikel SET Beschreibung = '<b>Eiche</b> & Buche' WHERE ID = 7");
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // toPlainText returns the tags themselves, so the text was set as plain text and not
        // rendered as markup.
        QCOMPARE(child<QTextEdit>(desk.page, "textEditBeschreibung")->toPlainText(),
            QString("<b>Eiche</b> & Buche"));
    }

    void categories_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("maximum");
        // The file uses CRLF line ends, has a space before one number and two lines with 12. The
        // box lists the lines in file order after the fixed first entry, and the number's maximum
        // is the highest number read.
        QTest::newRow("3 and 12, 12 twice")
            << QByteArray("M\xf6"
                          "bel;3\r\nB\xfc"
                          "cher; 12\r\nRomane;12\r\n")
            << QStringList { "keine Angabe (0)", "Möbel (3)", "Bücher (12)", "Romane (12)" } << 12;
        // Without a file only the fixed entry remains, and the number is capped at 0.
        QTest::newRow("no file") << QByteArray() << QStringList { "keine Angabe (0)" } << 0;
    }
    void categories()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, texts);
        QFETCH(int, maximum);
        TestWorkdir dir;
        // Any file left by an earlier row is removed first. A null QByteArray then means no file
        // at all, whereas an empty one would still write an empty file.
        QFile::remove(dir.path("kategorien.txt"));
        if (!file.isNull()) {
            QFile out(dir.path("kategorien.txt"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The bytes are written as given, with no conversion.
            out.write(file);
        }
        // The page is built after the file exists and is compared before entry, so the box is
        // filled when the page is constructed.
        ShopFixture shop;
        Services page;
        auto *combo = child<QComboBox>(page, "comboBoxKategorie");
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, texts);
        QSpinBox *number = pages::spin(page, "spinBoxKategorie");
        QCOMPARE(number->minimum(), 0);
        QCOMPARE(number->maximum(), maximum);
        // With a maximum of 0 there is nothing to choose, so the rest of the test is skipped.
        if (maximum == 0)
            return;

        // The page is entered and contract 102 chosen before the category number is typed.
        QVERIFY(pages::enter(page));
        ServiceDesk::typeInto(pages::spin(page, "spinBox_vertr"), "102");
        ServiceDesk::typeInto(number, "12");
        // Typing 12 picks index 2, the first of the two lines with 12.
        QCOMPARE(combo->currentIndex(), 2); // the first line of the two with 12
        ServiceDesk::typeInto(number, "5");
        // No line holds 5, so the box shows no entry.
        QCOMPARE(combo->currentIndex(), -1);
        // The link works both ways: choosing an entry sets the number given in its brackets, 3 for
        // index 1 and 0 for the fixed entry.
        combo->setCurrentIndex(1);
        QCOMPARE(number->value(), 3);
        combo->setCurrentIndex(0);
        QCOMPARE(number->value(), 0);
    }

    // Three pictures cycle in the page; the dialog opens on the one shown; an empty list of
    // pictures shows nothing but keeps the buttons.
    void pictures()
    {
        ServiceDesk desk;
        // Each picture has a single colour, so shownColour tells which one the label shows.
        const QString red = writePicture(desk.dir, "rot.png", Qt::red);
        const QString green = writePicture(desk.dir, "gruen.png", Qt::green);
        const QString blue = writePicture(desk.dir, "blau.png", Qt::blue);
        // The article's pictures are stored as their paths joined by commas.
        QVERIFY(setImages(ShopFixture::lampe.id, red + "," + green + "," + blue));
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        auto *picture = child<QLabel>(desk.page, "labelImage");
        QCOMPARE(shownColour(picture), QColor(Qt::red));
        // Four clicks after red: the order wraps from blue back to red and then on to green.
        const QList<QColor> next = { Qt::green, Qt::blue, Qt::red, Qt::green };
        for (const QColor &colour : next) {
            desk.click("pushButtonNextImage");
            QCOMPARE(shownColour(picture), colour);
        }

        QColor inDialog;
        // The hook replaces the dialog's exec. It reads the colour of the dialog's own labelImage
        // and returns Accepted, so no modal loop runs.
        Dialogs::setExecHook([&inDialog](QDialog &dialog) {
            inDialog = shownColour(dialog.findChild<QLabel *>("labelImage"));
            return int(QDialog::Accepted);
        });
        desk.click("pushButtonImageDialog");
        // After the four clicks green is current, and the dialog opens on it.
        QCOMPARE(inDialog, QColor(Qt::green));
        QCOMPARE(dialogLog(), QStringList { "Dialog|Dialog|ImageDialog" });
        QCOMPARE(shownColour(picture), QColor(Qt::green)); // the page's picture stays

        // A missing file, then no pictures at all.
        QVERIFY(setImages(ShopFixture::lampe.id, desk.dir.path("fehlt.png") + "," + blue));
        // Switching to position 1 and back makes the page read the new list.
        desk.choose(ShopFixture::vertragLaufend, 1);
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // The missing file shows no picture but keeps its place in the list: Next moves on to
        // blue.
        QCOMPARE(shownColour(picture), QColor());
        desk.click("pushButtonNextImage");
        QCOMPARE(shownColour(picture), QColor(Qt::blue));
        // The jacket has no pictures; the label empties while both picture buttons stay enabled.
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::jacke.nr);
        QCOMPARE(shownColour(picture), QColor());
        QCOMPARE(enabledOf(desk.page, { "pushButtonNextImage", "pushButtonImageDialog" }),
            QStringList({ "pushButtonNextImage", "pushButtonImageDialog" }));
    }

    // The field takes any path: a pipe shows nothing, where opening it would wait for a
    // writer, and the page goes on.
    void pipeShowsNoPicture()
    {
        ServiceDesk desk;
        const QString pipe = desk.dir.path("pipe.png");
        // The FIFO is created with owner read and write only; mkfifo returns 0 on success.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(setImages(ShopFixture::lampe.id, pipe));
        QVERIFY(desk.enter());
        // Reaching the next line at all shows that showing the article did not wait on the pipe.
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        QCOMPARE(shownColour(child<QLabel>(desk.page, "labelImage")), QColor());
        // The field still shows the path unaltered.
        QCOMPARE(desk.text("lineEditImages"), pipe);
    }

    // The paths chosen go into the field only; a cancelled choice keeps what was there.
    void choosingPictures()
    {
        ServiceDesk desk;
        QVERIFY(desk.enter());
        desk.choose(ShopFixture::vertragLaufend, ShopFixture::lampe.nr);
        // The scripted answer is the list of paths the file dialog returns.
        Dialogs::setNextAnswer(QStringList { "/bilder/a.png", "/bilder/b c.jpg" });
        desk.click("toolButtonImages");
        // The paths are joined with commas, and the space inside a path is kept as it is.
        QCOMPARE(desk.text("lineEditImages"), QString("/bilder/a.png,/bilder/b c.jpg"));
        const QVariantMap call = Dialogs::lastCall();
        // The dialog starts in picturesFolder() and offers a filter for picture types plus a
        // catch-all filter.
        QCOMPARE(call.value("dir").toString(), picturesFolder());
        QCOMPARE(call.value("filter").toString(),
            QString("Bilder (*.png *.jpg *.jpeg *.bmp);; Alles (*.*)"));
        QCOMPARE(dialogLog(), QStringList { "OpenFiles|Wähle Bilder des Artikels|" });

        desk.click("toolButtonImages"); // unscripted: cancelled
        // The cancelled choice leaves the earlier text in place.
        QCOMPARE(desk.text("lineEditImages"), QString("/bilder/a.png,/bilder/b c.jpg"));
        // Nothing reaches the database until a save: article 7 still has no pictures stored.
        QCOMPARE(
            TestWorkdir::scalar("SELECT Images FROM Artikel WHERE ID = 7").toString(), QString());
    }
};

// QTEST_MAIN supplies main and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestServicesPage)
#include "tst_servicespage.moc"
