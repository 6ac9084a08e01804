/*
 * Checks that the Services page builds the form that kCells describes: one widget per row, with
 * its class, the layout that holds it, its row, column and spans, its caption, point size and
 * disabled flag. The data-driven widgets test builds a fresh page for each row and passes that
 * single cell to formMismatches, which returns an empty text when the widget matches. form checks
 * the page as a whole and the order in which widgets are created. settings checks one property per
 * data row in the same way, and the remaining tests check the tab chain, the meta-object's own
 * methods and the menu caption. Every test builds its own Services page, so no state passes from
 * one test to the next.
 */
#include "services/services.h"
#include "support/formcheck.h"
#include "support/pagehelpers.h"
#include "support/testsupport.h"

#include "app/menulabel.h"

#include <QFrame>
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

using namespace pages;

namespace {

// Short alias for FormCell::Disabled, passed as the last field of the rows below; rows that stop
// before that field leave it out.
const int kDisabled = FormCell::Disabled;

// The form's widgets in the order they are created, with their cells.
const QList<FormCell> kCells = {
    { "label_15", "QLabel", "gridLayout", 0, 0, 1, 3, "Drucken und Preisänderung", 18 },
    { "label_16", "MenuLabel", "gridLayout", 0, 3, 1, 2, "mit ESC zum Hauptmenü", 14 },
    { "labelVertr", "QLabel", "gridLayout", 1, 0, 1, 3, "Letzter Vertrag: xx", 18 },
    { "label", "QLabel", "gridLayout", 3, 1, 1, 1, "Vertrags Nr.:", 16 },
    { "spinBox_vertr", "QSpinBox", "gridLayout", 3, 2 },
    { "pushButton_print", "QPushButton", "gridLayout", 3, 3, 1, 1, "Vertrag drucken", 12,
        kDisabled },
    { "frame", "QFrame", "gridLayout", 4, 0, 5, 1 },
    { "labelImage", "QLabel", "gridLayout_4", 0, 0, 1, 2, "" },
    { "pushButtonNextImage", "QPushButton", "gridLayout_4", 1, 0, 1, 1, "nächste Bild", 12,
        kDisabled },
    { "pushButtonImageDialog", "QPushButton", "gridLayout_4", 1, 1, 1, 1, "Bilderdialog", 12,
        kDisabled },
    { "label_7", "QLabel", "gridLayout", 4, 1, 1, 1, "Kunden Name (Nr):", 16 },
    { "lineEdit_kunde", "QLineEdit", "gridLayout", 4, 2, 1, 1, "", 0, kDisabled },
    { "pushButtonDelete", "QPushButton", "gridLayout", 4, 3, 1, 1, "Vertrag nicht abgeschlossen",
        12, kDisabled },
    { "label_8", "QLabel", "gridLayout", 6, 1, 1, 1, "Datum:", 16 },
    { "lineEdit_datetime", "QLineEdit", "gridLayout", 6, 2, 1, 1, "", 0, kDisabled },
    { "label_12", "QLabel", "gridLayout", 7, 1, 1, 1, "Artikelanzahl:", 16 },
    { "lineEdit_art_count", "QLineEdit", "gridLayout", 7, 2, 1, 1, "", 0, kDisabled },
    { "label_vertr_closed", "QLabel", "gridLayout", 8, 1, 1, 1, "Vertrag abgelaufen:", 16 },
    { "lineEdit_vertr_closed", "QLineEdit", "gridLayout", 8, 2, 1, 1, "", 0, kDisabled },
    { "line", "QFrame", "gridLayout", 9, 0, 1, 5 },
    { "frame_2", "QFrame", "gridLayout", 10, 0, 1, 2 },
    { "label_2", "QLabel", "gridLayout_2", 0, 0, 1, 1, "Artikel Nr.:", 16 },
    { "spinBox_art", "QSpinBox", "gridLayout_2", 0, 1 },
    { "pushButtonEtikett", "QPushButton", "gridLayout_2", 0, 2, 1, 1, "Etikett drucken", 12,
        kDisabled },
    { "label_3", "QLabel", "gridLayout_2", 1, 0, 1, 1, "Bezeichnung:", 16 },
    { "lineEdit_bz", "QLineEdit", "gridLayout_2", 1, 1, 1, 1, "", 0, kDisabled },
    { "pushButton_bz", "QPushButton", "gridLayout_2", 1, 2, 1, 1, "Bezeichnung übernehmen", 12,
        kDisabled },
    { "label_4", "QLabel", "gridLayout_2", 2, 0, 1, 1, "Liefermenge:", 16 },
    { "spinBox_lm", "QSpinBox", "gridLayout_2", 2, 1, 1, 1, nullptr, 0, kDisabled },
    { "pushButtonChangeStock", "QPushButton", "gridLayout_2", 2, 2, 1, 1, "Menge übernehmen", 12,
        kDisabled },
    { "label_5", "QLabel", "gridLayout_2", 3, 0, 1, 1, "Bestand:", 16 },
    { "lineEdit_bs", "QLineEdit", "gridLayout_2", 3, 1, 1, 1, "", 0, kDisabled },
    { "label_6", "QLabel", "gridLayout_2", 4, 0, 1, 1, "Einkaufspreis:", 16 },
    { "doubleSpinBoxEk", "MoneyField", "gridLayout_2", 4, 1, 1, 1, nullptr, 0, kDisabled },
    { "label_9", "QLabel", "gridLayout_2", 5, 0, 1, 1, "Verkaufspreis:", 16 },
    { "doubleSpinBoxVk", "MoneyField", "gridLayout_2", 5, 1, 1, 1, nullptr, 0, kDisabled },
    { "pushButtonChangePrice", "QPushButton", "gridLayout_2", 4, 2, 2, 1, "Preise übernehmen", 12,
        kDisabled },
    { "frame_3", "QFrame", "gridLayout", 10, 2, 1, 3 },
    { "label_13", "QLabel", "gridLayout_3", 0, 0, 1, 1, "EAN:", 16 },
    { "lineEditEAN", "QLineEdit", "gridLayout_3", 0, 1, 1, 1, "", 0, kDisabled },
    { "pushButtonEAN", "QPushButton", "gridLayout_3", 0, 2, 1, 1, "EAN übernehmen", 12, kDisabled },
    { "label_14", "QLabel", "gridLayout_3", 1, 0, 1, 1, "ISBN:", 16 },
    { "lineEditISBN", "QLineEdit", "gridLayout_3", 1, 1, 1, 1, "", 0, kDisabled },
    { "pushButtonISBN", "QPushButton", "gridLayout_3", 1, 2, 1, 1, "ISBN übernehmen", 12,
        kDisabled },
    { "label_17", "QLabel", "gridLayout_3", 2, 0, 1, 1, "Bilder:", 16 },
    { "gridLayout_5", "QGridLayout", "gridLayout_3", 2, 1 },
    { "lineEditImages", "QLineEdit", "gridLayout_5", 0, 0, 1, 1, "", 0, kDisabled },
    { "toolButtonImages", "QToolButton", "gridLayout_5", 0, 1, 1, 1, "...", 0, kDisabled },
    { "pushButtonImages", "QPushButton", "gridLayout_3", 2, 2, 1, 1, "Bilder übernehmen", 12,
        kDisabled },
    { "label_18", "QLabel", "gridLayout_3", 3, 0, 1, 1, "Kategorie:", 16 },
    { "spinBoxKategorie", "QSpinBox", "gridLayout_3", 3, 1, 1, 1, nullptr, 0, kDisabled },
    { "pushButtonKategorie", "QPushButton", "gridLayout_3", 3, 2, 1, 1, "Kategorie übernehmen", 12,
        kDisabled },
    // Below its number, across the button's column: the sample categories need the room.
    { "comboBoxKategorie", "ElidedComboBox", "gridLayout_3", 4, 1, 1, 2, nullptr, 0, kDisabled },
    { "label_19", "QLabel", "gridLayout_3", 5, 0, 1, 1, "Beschreibung:", 16 },
    { "textEditBeschreibung", "QTextEdit", "gridLayout_3", 5, 1, 1, 1, nullptr, 0, kDisabled },
    { "pushButtonBeschreibung", "QPushButton", "gridLayout_3", 5, 2, 1, 1,
        "Beschreibung\nübernehmen", 12, kDisabled },
    { "gridLayout_7", "QGridLayout", "gridLayout", 11, 0, 1, 5 },
    { "label_10", "QLabel", "gridLayout_7", 0, 0, 1, 1, "Es wurden ", 14 },
    { "spinBox_given_back", "QSpinBox", "gridLayout_7", 0, 1, 1, 1, nullptr, 0, kDisabled },
    { "label_11", "QLabel", "gridLayout_7", 0, 2, 1, 1, " Stück zurückgegeben.", 14 },
    { "pushButton_given_back", "QPushButton", "gridLayout_7", 0, 3, 1, 1, "Rückgabe bestätigen", 12,
        kDisabled },
    { "pushButtonExport", "QPushButton", "gridLayout", 6, 3, 1, 1, "Exportieren", 12, kDisabled },
};

} // namespace

// QTEST_MAIN runs the private slots in declaration order; a slot with a _data twin runs once per
// data row and reads that row's columns with QFETCH.
class TestServicesForm : public QObject
{
    Q_OBJECT
private slots:
    // addFormRows turns kCells into the data table, so each widget passes or fails in its own data
    // row instead of the whole form failing at once.
    void widgets_data() { addFormRows(kCells); }
    void widgets()
    {
        QFETCH(FormCell, cell);
        // A new page per row keeps one widget's check independent of the others. formMismatches
        // gets a one-element list, and comparing its result with an empty QString puts any
        // mismatch text into the failure message.
        Services page;
        QCOMPARE(formMismatches(page, { cell }), QString());
    }

    void form()
    {
        Services page;
        QCOMPARE(page.objectName(), QString("Services"));
        QCOMPARE(page.windowTitle(), QString("Form"));
        // The page's fixed size is 1315 by 597.
        QCOMPARE(page.size(), QSize(1315, 597));
        QCOMPARE(page.layout()->objectName(), QString("gridLayout"));
        // Five columns follow from the table: label_16 starts at column 3 with a column span of 2,
        // and line starts at column 0 with a span of 5, so both end at the fifth column.
        QCOMPARE(static_cast<QGridLayout *>(page.layout())->columnCount(), 5);
        // Each framed box has its own inner grid. The map pairs a frame's name with the name its
        // layout must carry, and QMap visits the keys in sorted order.
        const QMap<QString, QString> boxes = { { "frame", "gridLayout_4" },
            { "frame_2", "gridLayout_2" }, { "frame_3", "gridLayout_3" } };
        for (auto it = boxes.begin(); it != boxes.end(); ++it) {
            auto *frame = child<QFrame>(page, qPrintable(it.key()));
            QCOMPARE(frame->layout()->objectName(), it.value());
            // All three frames must use the styled panel shape.
            QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        }
        // Created top-down in the order of the table.
        QStringList created;
        // Layout rows are left out because findChildren<QWidget *> never returns layouts, which
        // are not widgets; every other name in kCells is expected.
        QStringList expected;
        for (const FormCell &c : kCells) {
            if (QString(c.className) != "QGridLayout")
                expected << c.name;
        }
        // findChildren walks depth first, taking each object's children in the order they were
        // added, and the filter drops anything not in the table. Equal lists therefore mean the
        // page creates its widgets in table order, with each frame's contents right after the
        // frame.
        for (QWidget *w : page.findChildren<QWidget *>()) {
            if (expected.contains(w->objectName()))
                created << w->objectName();
        }
        QCOMPARE(created, expected);
        // kCells gives the label only a point size, so its font family must still be the
        // application's.
        QCOMPARE(QApplication::font().family(), child<QLabel>(page, "label")->font().family());
    }

    void settings_data()
    {
        // Sets up the name, property and value columns that settings fetches.
        addPropertyColumns();
        addPropertyRow("spinBox_vertr", "minimum", 0);
        addPropertyRow("spinBox_art", "minimum", 0);
        // The delivered amount goes up to 100000 and shows the " Stk." suffix; articleView finds
        // the same maximum on a filled page.
        addPropertyRow("spinBox_lm", "maximum", 100000);
        addPropertyRow("spinBox_lm", "suffix", QString(" Stk."));
        addPropertyRow("spinBox_given_back", "minimum", 0);
        // In the bare form the returned count is capped at 99999; on a filled page articleView
        // shows this maximum following the article's stock instead.
        addPropertyRow("spinBox_given_back", "maximum", 99999);
        // Every price the intake can store.
        for (const char *price : { "doubleSpinBoxEk", "doubleSpinBoxVk" }) {
            addPropertyRow(price, "minimum", 0.0);
            addPropertyRow(price, "maximum", 1000000.0);
            addPropertyRow(price, "decimals", 2);
            addPropertyRow(price, "suffix", QString(" €"));
        }
        addPropertyRow("spinBoxKategorie", "minimum", 0);
        addPropertyRow("spinBoxKategorie", "minimumWidth", 60);
        // With tabChangesFocus set, Tab in the description moves the focus on instead of inserting
        // a tab character. This lets the chain in tabOrder pass from textEditBeschreibung to
        // pushButtonBeschreibung.
        addPropertyRow("textEditBeschreibung", "tabChangesFocus", true);
        addPropertyRow("pushButton_given_back", "minimumWidth", 211);
        // Display fields the clerk reads but cannot type into.
        for (const char *field : { "lineEdit_kunde", "lineEdit_datetime", "lineEdit_art_count",
                 "lineEdit_vertr_closed", "lineEdit_bs" })
            addPropertyRow(field, "readOnly", true);
        // These fields stay writable (readOnly false) even though kCells starts them disabled; the
        // enabled state and the read-only state are checked separately.
        for (const char *field : { "lineEdit_bz", "lineEditEAN", "lineEditISBN", "lineEditImages" })
            addPropertyRow(field, "readOnly", false);
        // Both autoDefault groups are listed with explicit values, true and false, so flipping the
        // flag on any of these seven buttons fails in either direction.
        for (const char *button : { "pushButton_print", "pushButtonDelete", "pushButtonChangePrice",
                 "pushButton_given_back" })
            addPropertyRow(button, "autoDefault", true);
        for (const char *button : { "pushButtonEtikett", "pushButton_bz", "pushButtonExport" })
            addPropertyRow(button, "autoDefault", false);
    }
    void settings()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        Services page;
        // propertyMismatch returns an empty text when the named widget's property equals the
        // expected value, so a failure shows the difference.
        QCOMPARE(propertyMismatch(page, name, property, value), QString());
    }

    void tabOrder()
    {
        Services page;
        // The tab order differs from the creation order. pushButtonExport is created last but
        // follows lineEdit_datetime, and comboBoxKategorie is created after pushButtonKategorie
        // but comes before it. Frames, labels and both picture buttons are not in the chain.
        const QStringList order = { "spinBox_vertr", "pushButton_print", "lineEdit_kunde",
            "pushButtonDelete", "lineEdit_datetime", "pushButtonExport", "lineEdit_art_count",
            "lineEdit_vertr_closed", "spinBox_art", "pushButtonEtikett", "lineEdit_bz",
            "pushButton_bz", "spinBox_lm", "pushButtonChangeStock", "lineEdit_bs",
            "doubleSpinBoxEk", "doubleSpinBoxVk", "pushButtonChangePrice", "lineEditEAN",
            "pushButtonEAN", "lineEditISBN", "pushButtonISBN", "lineEditImages", "toolButtonImages",
            "pushButtonImages", "spinBoxKategorie", "comboBoxKategorie", "pushButtonKategorie",
            "textEditBeschreibung", "pushButtonBeschreibung", "spinBox_given_back",
            "pushButton_given_back" };
        // tabChain is given the expected order and must return it unchanged for the test to pass.
        QCOMPARE(tabChain(page, order), order);
    }

    // Other code reaches the page by these signatures (printVertr with its default argument).
    void signalsAndSlots()
    {
        // The whole list is compared in order, so adding, removing, renaming or reordering any
        // signal or slot of Services fails here.
        QCOMPARE(ownMethods(Services::staticMetaObject),
            (QStringList { "openMenu()", "vertrChanged(int)", "artChanged(int)", "giveBack()",
                "printVertr(bool)", "printVertr()", "printEtikett()", "deleteArtikel()",
                "changePrice()", "changeStock()", "changeBezeichnung()", "openMenuSlot()",
                "choseImages()", "changeEAN()", "changeISBN()", "changeImages()",
                "changeKategorie()", "changeBeschreibung()", "showNextImage()", "showImagesBig()",
                "changeComboBox(int)", "comboBoxChanged(int)", "exportArt()", "recordImages()" }));
    }

    void menuCaptionReturnsToMenu()
    {
        Services page;
        // The spy counts openMenu emissions from its creation. A mouse press alone on the
        // MenuLabel caption, not a full click, must emit the signal exactly once.
        QSignalSpy spy(&page, &Services::openMenu);
        QTest::mousePress(child<MenuLabel>(page, "label_16"), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }
};

// QTEST_MAIN supplies main, creating the application object and running the private slots. The moc
// include is needed because TestServicesForm is declared with Q_OBJECT in this .cpp file.
QTEST_MAIN(TestServicesForm)
#include "tst_servicesform.moc"
