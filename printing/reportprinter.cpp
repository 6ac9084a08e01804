/*
 * Fills the HTML templates for contracts, payouts, expired-contract lists, statistics, returns and
 * stock-taking with record data and settings, then prints them on the contract printer. Each print
 * method reads its template into a FilledDocument, replaces placeholder keys with markup built by
 * the helpers here, puts its article or contract rows in as a separate RowList, and hands the
 * finished documents to printDocuments. Settings are read through setting(), which stops reading
 * after the first failure and sets a flag that checkDocumentPrinter clears, so filling must come
 * before the printer check. Typed values pass through escaped(), and every text passes through
 * documentBytes() before it enters a document.
 */
#include "printing/reportprinter.h"

#include "app/dialogs.h"
#include "app/numbers.h"
#include "app/sql.h"
#include "app/titleprefix.h"
#include "printing/etikett.h"
#include "printing/htmlpages.h"
#include "printing/printoutput.h"
#include "printing/records/abgelaufen.h"
#include "printing/records/auszahlung.h"
#include "printing/records/inventur.h"
#include "printing/records/rueckgabe.h"
#include "printing/records/vertrag.h"
#include "printing/templatekeys.h"

#include <QDate>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QSqlQuery>

#include <utility>

namespace {

// Relative paths, so QFile resolves them against the process's working directory at print time.
const QString kVertragTemplate = QStringLiteral("Templates/template_kommissionsvertrag.html");
const QString kKopieTemplate = QStringLiteral("Templates/template_kommissionsvertrag_kopie.html");
const QString kAuszahlungTemplate = QStringLiteral("Templates/template_auszahlung.html");
const QString kOffeneTemplate = QStringLiteral("Templates/template_offeneVertraege.html");
const QString kStatistikTemplate = QStringLiteral("Templates/template_statistik.html");
const QString kRueckgabeTemplate = QStringLiteral("Templates/template_rueckgabe.html");
const QString kInventurTemplate = QStringLiteral("Templates/template_inventur.html");

// Only the exact text "true" counts; "True", "1" or an empty value all read as false.
bool isTrue(const QString &text)
{
    return text == QLatin1String("true");
}

// The document is Latin-1 text; a character beyond it goes in as a numeric reference, so it
// still prints as itself.
QByteArray documentBytes(const QString &text)
{
    // Fast path: a text with no character above 0xff converts directly with toLatin1.
    bool latin1 = true;
    for (const QChar c : text) {
        if (c.unicode() > 0xff) {
            latin1 = false;
            break;
        }
    }
    if (latin1)
        return text.toLatin1();
    QByteArray bytes;
    bytes.reserve(text.size() + 16);
    // toUcs4 joins surrogate pairs first, so a character outside the BMP becomes one numeric
    // reference, not two halves; e.g. U+20AC becomes "&#8364;".
    for (const uint c : text.toUcs4()) {
        if (c <= 0xff)
            bytes += char(c);
        else
            bytes += "&#" + QByteArray::number(c) + ';';
    }
    return bytes;
}

// A value typed by the staff (names, article texts): printed as typed, never as markup, and
// a "$" in it can never form a placeholder that a later step would fill. Control characters
// other than tab and line breaks are dropped: a NUL would end the document there.
QString escaped(const QString &value)
{
    // The order matters: '$' is replaced after toHtmlEscaped, because escaping afterwards would
    // turn the '&' of "&#36;" into "&amp;" and print the reference literally.
    QString text = value;
    text.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control && c != QLatin1Char('\t')
            && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    });
    text = text.toHtmlEscaped();
    text.replace(QLatin1Char('$'), QLatin1String("&#36;"));
    return text;
}

// Replaces every occurrence of key by markup (program text, settings, filled rows).
void put(FilledDocument &document, const QString &key, const QString &markup)
{
    // Keys go in as Latin-1 bytes; the markup goes through documentBytes, so characters beyond
    // Latin-1 become numeric references.
    document.replace(key.toLatin1(), documentBytes(markup));
}

// For typed values: escaped first, so the text prints literally and cannot form a placeholder.
void putText(FilledDocument &document, const QString &key, const QString &value)
{
    put(document, key, escaped(value));
}

// The town before the date; without a town the date stands alone, not after ", den".
void putStadt(FilledDocument &document, const QString &stadt)
{
    // A town of only spaces also counts as none. The pattern must be cut out before put() below
    // fills the key, while the placeholder is still there to match.
    if (stadt.trimmed().isEmpty()) {
        static const QRegularExpression townAndDen(
            QStringLiteral("\\$\\(Stadt\\)\\s*,\\s*den\\s+"));
        // editText reaches only the text around the list; rows never hold a key, so they need no
        // search.
        document.editText([](QByteArray &bytes) {
            QString text = QString::fromLatin1(bytes);
            text.remove(townAndDen);
            bytes = text.toLatin1();
        });
    }
    // Still runs when the town is empty, filling any occurrence of the key outside the matched
    // pattern.
    put(document, templateKeys.Stadt, stadt);
}

QString shortNumber(double value)
{
    // Mapping 0.0 to itself turns -0.0 into 0.0, so "-0" never prints; otherwise 'g' with 6 digits
    // gives plain integers such as 12 → "12".
    return QString::number(value == 0.0 ? 0.0 : value, 'g', 6);
}

// An amount in the short form: to the cent, without trailing zeros ("12.5", "10"), and never
// with an exponent however large.
QString shortAmount(double value)
{
    // Trailing zeros are cut back towards the point: with moneyText giving "12.50" the loop stops
    // after '5' and leaves "12.5"; with "10.00" it reaches the point, and the point goes too,
    // leaving "10".
    QString text = moneyText(value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qsizetype end = text.size();
    while (end > point + 1 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end == point + 1 ? point : end);
    return text;
}

QString datum(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("dd.MM.yyyy"));
}

QString zeitstempel(const QDateTime &dateTime)
{
    // Two spaces separate the date from the time.
    return dateTime.toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss"));
}

QString heute()
{
    // The local current date, read again on every call.
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

using RowValues = QList<QPair<QString, QString>>;

// One copy of a row template with its keys replaced in order; values are markup.
void addRow(RowList &rows, const QString &rowTemplate, const RowValues &values)
{
    // Each replace runs over the row built so far, so a value holding a later key would be filled
    // as well; escaped() keeps typed values from ever holding one.
    QString row = rowTemplate;
    for (const auto &value : values)
        row.replace(value.first, value.second);
    rows.append(documentBytes(row));
}

void putRows(FilledDocument &document, const QString &key, const RowList &rows)
{
    document.putRows(key.toLatin1(), rows);
}

// PrintFormat decides the paper quietly: a failed read just means A5.
bool a4Eingestellt()
{
    // readSettingQuietly shows no dialog and leaves m_settingUnread alone, so a failed read here
    // never blocks the print.
    return isTrue(readSettingQuietly(QStringLiteral("PrintFormat")));
}

} // namespace

QString ReportPrinter::beschreibung() const
{
    // The title prefix and the Beschreibung setting, joined by one space; with the setting unread,
    // only the prefix and the space remain.
    return titlePrefix() + QLatin1Char(' ') + setting(QStringLiteral("Beschreibung"));
}

QString ReportPrinter::setting(const QString &name) const
{
    // Once any read has failed, later calls return empty without reading, until
    // checkDocumentPrinter clears the flag.
    if (m_settingUnread)
        return QString(); // the rest would wait for the same lock, or meet the same damage
    bool read = false;
    const QString value = readSetting(name, parent, nullptr, &read);
    if (!read)
        m_settingUnread = true;
    return value;
}

// A print job's title together with its filled document; printDocuments prints a list of these one
// after another.
struct ReportPrinter::Dokument
{
    QString titel;
    FilledDocument text;
};

bool ReportPrinter::readTemplate(const QString &path, FilledDocument &document, bool required) const
{
    // The whole file is read at once; the template must be Latin-1, as everything put into it is.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        document = FilledDocument(file.readAll());
        return true;
    }
    // On a failed open the document is reset, so a stale one from before never prints. An optional
    // template comes back empty with true.
    document = FilledDocument();
    if (!required)
        return true;
    Dialogs::critical(
        parent, QStringLiteral("Fehler"), QStringLiteral("Die Vorlage %1 fehlt!").arg(path));
    return false;
}

bool ReportPrinter::checkDocumentPrinter(QString *name) const
{
    // The printer's name is read through setting() as well, so a failure there is caught by the
    // same flag.
    const QString printer = setting(QStringLiteral("Vertragsdrucker"));
    if (name)
        *name = printer;
    // A setting this document or the printer's name could not be read: not unset, unknown,
    // and said so. The next document reads afresh.
    if (std::exchange(m_settingUnread, false))
        return false;
    if (printer.isEmpty()) {
        Dialogs::critical(parent, QStringLiteral("Fehler"),
            QStringLiteral("Bitte einen Vertragsdrucker auswählen!"));
        return false;
    }
    // Only a named and configured printer reaches the installation check.
    return PrintOutput::checkInstalled(printer, parent);
}

bool ReportPrinter::printDocuments(const QList<Dokument> &documents, Papier papier) const
{
    QString name;
    if (!checkDocumentPrinter(&name))
        return false;
    bool a4 = true;
    // Only the ImmerA4 documents (stock-taking) ignore the PrintFormat setting; the user is asked
    // to load A4 paper, and the dialog returns before printing begins.
    if (papier == Papier::ImmerA4)
        Dialogs::warning(
            parent, QStringLiteral("Warnung"), QStringLiteral("Bitte A4 Papier einlegen."));
    else
        a4 = a4Eingestellt();
    // A4 prints portrait, A5 landscape, and QMarginsF takes left, top, right and bottom, so the
    // left margin is 30 mm and the rest 10 mm.
    const QPageLayout layout(QPageSize(a4 ? QPageSize::A4 : QPageSize::A5),
        a4 ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF(30, 10, 10, 10),
        QPageLayout::Millimeter);
    // The pages of the documents before count on for the next one.
    int before = 0, done = 0;
    PageProgress pages;
    if (progress) {
        // Counts run on across documents: after a first document of 3 pages, a second reporting
        // (1, 2) is passed on as (4, 5). The lambda holds before and done by reference, which
        // holds only while this function runs.
        pages = [this, &before, &done](int pagesDone, int all) {
            done = before + pagesDone;
            progress(done, before + all);
        };
    }
    // Documents print in list order and the first failure stops the rest; documents already
    // printed stay printed.
    for (const Dokument &document : documents) {
        before = done;
        QString failure;
        const bool printed = PrintOutput::print(
            name, PrintOutput::Kind::Dokument, document.titel, layout,
            [&document, &pages](
                QPagedPaintDevice &device) { return printHtmlPages(device, document.text, pages); },
            &failure);
        if (!printed) {
            QString text = QStringLiteral("Der Druck auf %1 ist fehlgeschlagen!").arg(name);
            if (!failure.isEmpty())
                text += QLatin1Char('\n') + failure;
            Dialogs::critical(parent, QStringLiteral("Fehler"), text);
            return false;
        }
    }
    return true;
}

bool ReportPrinter::printVertrag(Vertragsdaten vertrag, bool nichtAbgeschlossen)
{
    const TemplateKeys &k = templateKeys;
    // A contract is on commission when it has a stand fee or a term; a fee of at most zero with
    // term -1 is a purchase (Kaufvertrag).
    const bool kommission = vertrag.standgebuehr > 0 || vertrag.laufzeit != -1;
    const bool mitVertrag = kommission && !nichtAbgeschlossen;

    FilledDocument dok, kopie;
    // The customer's contract is required only when it will be printed; the copy is always
    // required.
    if (!readTemplate(kVertragTemplate, dok, mitVertrag)
        || !readTemplate(kKopieTemplate, kopie, true))
        return false;

    // Both documents are filled by the same keys, but only the copy's number line differs between
    // commission and purchase.
    const QString nr = QString::number(vertrag.vertragNr);
    put(dok, k.VertrNr, QStringLiteral("Kommissionsvertrag Nr: ") + nr);
    put(dok, k.VertrDatum, datum(vertrag.datum));
    put(dok, k.Datum, heute());
    putText(dok, k.Name, vertrag.name);

    put(kopie, k.VertrNr,
        (kommission ? QStringLiteral("Kopie - Kommissionsvertrag Nr: ")
                    : QStringLiteral("Kaufvertrag Nr: "))
            + nr);
    put(kopie, k.VertrDatum, datum(vertrag.datum));
    put(kopie, k.Datum, heute());

    // Opening hours only on the customer's contract.
    const QList<QPair<QString, QString>> tage = {
        { k.Montag, QStringLiteral("Montag") },
        { k.Dienstag, QStringLiteral("Dienstag") },
        { k.Mittwoch, QStringLiteral("Mittwoch") },
        { k.Donnerstag, QStringLiteral("Donnerstag") },
        { k.Freitag, QStringLiteral("Freitag") },
        { k.Samstag, QStringLiteral("Samstag") },
    };
    // Each weekday reads its own setting of the same name; after a failed read the remaining days
    // come back empty.
    for (const auto &tag : tage)
        put(dok, tag.first, setting(tag.second));

    putText(kopie, k.Name, vertrag.name);

    if (mitVertrag) {
        const QString satz = QStringLiteral(
            "<FONT SIZE=\"+1\"><b>Der Vertrag endet am: $(VertrEndeDatum)</b></FONT>.");
        // A stored end date wins; otherwise the end is the contract date plus laufzeit days.
        const QDateTime ende
            = vertrag.ende.isNull() ? vertrag.datum.addDays(vertrag.laufzeit) : vertrag.ende;
        // The sentence holds the key itself, so the first put places the sentence and the second
        // fills its date; swapping the two would leave the placeholder visible.
        for (FilledDocument *d : { &dok, &kopie }) {
            put(*d, k.VertrEndeDatum, satz);
            put(*d, k.VertrEndeDatum, datum(ende));
        }
    } else {
        // Without a printed contract the end date is removed, so the copy of a purchase or an
        // unconcluded contract claims no term.
        put(dok, k.VertrEndeDatum, QString());
        put(kopie, k.VertrEndeDatum, QString());
    }

    RowList liste, listeKopie;
    MoneySum summeEk, summeVk;
    int nummer = 1;
    // Line amounts are price times quantity, e.g. 3 × 4.50 adds 13.50 to the purchase sum.
    for (const Vertragsartikel &a : vertrag.artikel) {
        summeEk += a.einkaufsPreis * a.menge;
        summeVk += a.verkaufsPreis * a.menge;
        const QString nrText = shortNumber(nummer);
        // The customer's list shows unit and line purchase price; the copy's shows unit purchase
        // and sale price under a different row template.
        addRow(liste, ROW_A,
            { { k.ArtikelNr, nrText }, { k.ArtikelBz, escaped(a.bezeichnung) },
                { k.ArtikelMe, QString::number(a.menge) },
                { k.ArtikelStkEk, moneyText(a.einkaufsPreis) },
                { k.ArtikelEk, moneyText(a.einkaufsPreis * a.menge) } });
        addRow(listeKopie, ROW_B,
            { { k.ArtikelNr, nrText }, { k.ArtikelBz, escaped(a.bezeichnung) },
                { k.ArtikelMe, QString::number(a.menge) },
                { k.ArtikelEk, moneyText(a.einkaufsPreis) },
                { k.ArtikelVk, moneyText(a.verkaufsPreis) } });
        ++nummer;
    }
    // Both lists go to both documents by key, so which list appears where is decided by the keys
    // each template holds.
    for (FilledDocument *d : { &dok, &kopie }) {
        put(*d, k.SummeEk, moneyText(summeEk.value()));
        put(*d, k.SummeVk, moneyText(summeVk.value()));
        putRows(*d, k.ArtikelListe, liste);
        putRows(*d, k.ArtikelListeKopie, listeKopie);
    }

    if (mitVertrag) {
        const QString satz = QStringLiteral("Eine Standgebühr in Höhe von ")
            + moneyText(vertrag.standgebuehr) + QStringLiteral(" &euro; wurde bezahlt.");
        put(dok, k.Standgebuehr, satz);
        put(kopie, k.Standgebuehr, satz);
    } else if (nichtAbgeschlossen) {
        // Also for a cash purchase being deleted: it must not claim that money was paid.
        put(kopie, k.Standgebuehr,
            QStringLiteral(
                "<FONT SIZE=\"+2\"><b>Der Vertrag wurde nicht abgeschlossen.</b></FONT>"));
    } else {
        // For a purchase the stand fee holds the price paid out as a negative amount, so it is
        // negated to print as a positive sum.
        put(kopie, k.Standgebuehr,
            QStringLiteral("Der Einkaufspreis in Höhe von ") + moneyText(-vertrag.standgebuehr)
                + QStringLiteral(" &euro; wurde ausgezahlt.</br>Der Verkäufer bestätigt, "
                                 "dass die Ware unbestrittenes Eigentum ist."));
    }

    put(dok, k.Beschreibung, beschreibung());
    put(kopie, k.Beschreibung, beschreibung());
    // Read once for both documents, so the town of both documents is the same.
    const QString stadt = setting(QStringLiteral("Stadt"));
    putStadt(dok, stadt);
    putStadt(kopie, stadt);
    put(dok, k.Kundennr, QString::number(vertrag.kundeNr));
    put(kopie, k.Kundennr, QString::number(vertrag.kundeNr));

    const QString kopieTitel = (kommission ? QStringLiteral("Kopie Kommissionsvertrag ")
                                           : QStringLiteral("Kaufvertrag "))
        + nr;
    QList<Dokument> documents;
    // The customer's contract prints before the copy.
    if (mitVertrag)
        documents.append({ QStringLiteral("Kommissionsvertrag ") + nr, dok });
    documents.append({ kopieTitel, kopie });
    return printDocuments(documents, Papier::NachEinstellung);
}

bool ReportPrinter::printAuszahlung(AuszahlungsVertrag vertrag, bool beenden, bool vorbereiten)
{
    const TemplateKeys &k = templateKeys;
    FilledDocument dok;
    if (!readTemplate(kAuszahlungTemplate, dok, true))
        return false;

    // Exactly one of three modes: end, prepare for pick-up, or payout when neither flag is set;
    // beenden wins when both are set.
    const bool auszahlung = !beenden && !vorbereiten;
    QString art, endeText;
    if (beenden) {
        art = QStringLiteral("Beenden");
        endeText = QStringLiteral("Ich bestätige hiermit, dass die Ware abgeholt beziehungsweise "
                                  "darauf verzichtet wurde. Der Vertrag endet hiermit. ");
    } else if (vorbereiten) {
        art = QStringLiteral("Vorbereiten");
        endeText = QStringLiteral("Ich bestätige hiermit, dass die Ware inerhalb 7 Werktagen "
                                  "abgeholt wird. Sollte die Ware nicht abgeholt werden erlöschen "
                                  "alle Ansprüche. ");
    } else {
        art = QStringLiteral("Auszahlung");
        // Only a payout states the term's end, as the contract date plus laufzeit days.
        endeText = QStringLiteral("Der Vertrag endet am: ")
            + datum(vertrag.datum.addDays(vertrag.laufzeit)) + QLatin1Char('.');
    }

    put(dok, k.VertrNr,
        art + QStringLiteral(" - Kommissionsvertrag Nr: ") + QString::number(vertrag.vertragNr));
    put(dok, k.VertrDatum, datum(vertrag.datum));
    put(dok, k.Datum, heute());
    put(dok, k.header, auszahlungSatz);
    putText(dok, k.Name, vertrag.name);
    put(dok, k.VertrEndeDatum, endeText);

    RowList liste;
    MoneySum summeOffen, summeAusgezahlt;
    int position = 0;
    for (const ArtikelAbrechnung &a : vertrag.artikel) {
        // Counted before the check, so skipped articles still use up their number: with only
        // articles 1 and 3 payable, the rows read 1 and 3.
        ++position;
        // A payout lists only what it pays, not a share that rounds to 0.00 €; positions keep
        // their gaps so they match the labels.
        if (!auszahlung || roundCents(a.offen) > 0) {
            addRow(liste, ROW_C,
                { { k.ArtikelNr, QString::number(position) },
                    { k.ArtikelBz, escaped(a.bezeichnung) },
                    { k.ArtikelEk, moneyText(a.einkaufsPreis) + QStringLiteral(" &euro;") },
                    { k.ArtikelMe, QString::number(a.einkaufsMenge) },
                    { k.ArtBestand,
                        QString::number(a.einkaufsMenge - a.zurueckgegeben - a.verkauft) },
                    { k.ArtGezahlt,
                        auszahlung ? QString()
                                   : moneyText(a.ausgezahlt) + QStringLiteral(" &euro;") },
                    { k.ArtOffen, moneyText(a.offen) } });
        }
        // The sums take in every article, also those left out of a payout's rows.
        summeOffen += a.offen;
        summeAusgezahlt += a.ausgezahlt;
    }

    put(dok, k.SummeOffen, moneyText(summeOffen.value()));
    put(dok, k.SummeAusg, moneyText(summeAusgezahlt.value()));
    putRows(dok, k.ArtikelListe, liste);
    put(dok, k.Beschreibung, beschreibung());
    putStadt(dok, setting(QStringLiteral("Stadt")));
    put(dok, k.Kundennr, QString::number(vertrag.kundeNr));
    return printDocuments({ { art + QLatin1Char(' ') + QString::number(vertrag.vertragNr), dok } },
        Papier::NachEinstellung);
}

bool ReportPrinter::printSelbstBeenden(AbgelaufenerVertrag vertrag)
{
    const TemplateKeys &k = templateKeys;
    FilledDocument dok;
    if (!readTemplate(kAuszahlungTemplate, dok, true))
        return false;

    put(dok, k.VertrNr,
        QStringLiteral("Beenden - Kommissionsvertrag Nr: ") + QString::number(vertrag.id));
    put(dok, k.VertrDatum, datum(vertrag.datum));
    put(dok, k.Datum, heute());
    // The header key is cleared, so nothing is printed in its place.
    put(dok, k.header, QString());
    putText(dok, k.Name, vertrag.name);
    // The name goes into markup that put() does not escape, so it is escaped here.
    put(dok, k.VertrEndeDatum,
        QStringLiteral("Der Kunde ") + escaped(vertrag.name)
            + QStringLiteral(" hat seinen Vertrag nicht abgeholt. Alle Ansprüche wurden "
                             "verloren.\nDer Vertrag endet hiermit."));

    RowList liste;
    MoneySum summeOffen, summeAusgezahlt;
    int position = 1;
    for (const ArtikelAbrechnung &a : vertrag.artikel) {
        // Amounts use the short form here, so "12.5" instead of "12.50".
        addRow(liste, ROW_C,
            { { k.ArtikelNr, shortNumber(position) }, { k.ArtikelBz, escaped(a.bezeichnung) },
                { k.ArtikelEk, moneyText(a.einkaufsPreis) + QStringLiteral(" &euro;") },
                { k.ArtikelMe, QString::number(a.einkaufsMenge) },
                { k.ArtBestand, QString::number(a.einkaufsMenge - a.zurueckgegeben - a.verkauft) },
                { k.ArtGezahlt, shortAmount(a.ausgezahlt) },
                { k.ArtOffen, shortAmount(a.offen) } });
        summeOffen += a.offen;
        summeAusgezahlt += a.ausgezahlt;
        ++position;
    }

    put(dok, k.SummeOffen, moneyText(summeOffen.value()));
    put(dok, k.SummeAusg, moneyText(summeAusgezahlt.value()));
    putRows(dok, k.ArtikelListe, liste);
    put(dok, k.Beschreibung, beschreibung());
    putStadt(dok, setting(QStringLiteral("Stadt")));
    put(dok, k.Kundennr, QString::number(vertrag.kunde));
    return printDocuments(
        { { QStringLiteral("Beenden %1").arg(vertrag.id), dok } }, Papier::NachEinstellung);
}

bool ReportPrinter::printOffeneVertraege(QList<AbgelaufenerVertrag> vertraege)
{
    const TemplateKeys &k = templateKeys;
    FilledDocument dok;
    if (!readTemplate(kOffeneTemplate, dok, true))
        return false;

    // The list is dated to the second it is printed.
    put(dok, k.BisDatum, zeitstempel(QDateTime::currentDateTime()));
    RowList liste;
    for (const AbgelaufenerVertrag &v : vertraege) {
        // Row keys such as VertrNr and Kundennr are filled inside each row before the rows go in,
        // so later document-wide puts of the same keys leave the rows alone.
        addRow(liste, ROW_E,
            { { k.VertrNr, QString::number(v.id) }, { k.KundenName, escaped(v.name) },
                { k.Kundennr, QString::number(v.kunde) }, { k.KundenTelefon, escaped(v.telefon) },
                { k.VertrEndeDatum, zeitstempel(v.ende) }, { k.ArtOffen, moneyText(v.offen) } });
    }
    putRows(dok, k.VertragsListe, liste);
    put(dok, k.Beschreibung, beschreibung());
    putStadt(dok, setting(QStringLiteral("Stadt")));
    // Filled after the list went in, which is fine: rows stand apart from the text around them.
    put(dok, k.Datum, heute());
    return printDocuments(
        { { QStringLiteral("Abgelaufene Verträge"), dok } }, Papier::NachEinstellung);
}

bool ReportPrinter::printStatistik(InventurStatistik s)
{
    const TemplateKeys &k = templateKeys;
    FilledDocument dok;
    if (!readTemplate(kStatistikTemplate, dok, true))
        return false;

    put(dok, k.KundenSumme, QString::number(s.kunden));
    put(dok, k.VertragSumme, QString::number(s.vertraege));
    put(dok, k.ArtikelSumme, QString::number(s.artikelmenge));
    put(dok, k.VerkauftZurueck, QString::number(s.verkauftZurueck));
    put(dok, k.ArtikelEk, moneyText(s.einkauf));
    put(dok, k.ArtikelVk, moneyText(s.verkauftVk));
    put(dok, k.Standgebuehr, moneyText(s.standgebuehr));
    put(dok, k.Auszahlung, moneyText(s.ankaufAuszahlung));
    // The till: stand fees plus sales minus purchase payouts, e.g. 100 + 500 − 200 = 400.
    put(dok, k.Kasse, moneyText((s.standgebuehr + s.verkauftVk) - s.ankaufAuszahlung));
    put(dok, k.Gewinn, moneyText(s.umsatz));
    put(dok, k.OffenerGewinn, moneyText(s.offenerAnkaufVk));
    put(dok, k.SummeOffen, moneyText(s.offeneAuszahlungen));
    put(dok, k.Datum, heute());
    put(dok, k.VonDatum, zeitstempel(s.von));
    put(dok, k.BisDatum, zeitstempel(s.bis));
    put(dok, k.Beschreibung, beschreibung());
    putStadt(dok, setting(QStringLiteral("Stadt")));
    return printDocuments({ { QStringLiteral("Statistik"), dok } }, Papier::NachEinstellung);
}

bool ReportPrinter::printRueckgabe(RueckgabeBeleg beleg)
{
    const TemplateKeys &k = templateKeys;
    FilledDocument dok;
    if (!readTemplate(kRueckgabeTemplate, dok, true))
        return false;

    put(dok, k.VertrNr, QString::number(beleg.vertragNr));
    put(dok, k.VertrDatum, datum(beleg.vertragDatum));
    put(dok, k.Datum, heute());
    putText(dok, k.Name, beleg.name);
    // The article number and quantity are plain numbers; only the name and the description are
    // escaped.
    put(dok, k.ArtikelNr, QString::number(beleg.artikelNr));
    putText(dok, k.ArtikelBz, beleg.bezeichnung);
    put(dok, k.ArtZurueck, QString::number(beleg.anzahl));
    put(dok, k.ArtBestand, QString::number(beleg.bestand));
    put(dok, k.Beschreibung, beschreibung());
    putStadt(dok, setting(QStringLiteral("Stadt")));
    put(dok, k.Kundennr, QString::number(beleg.kundeNr));
    return printDocuments(
        { { QStringLiteral("Rückgabe %1/%2").arg(beleg.vertragNr).arg(beleg.artikelNr), dok } },
        Papier::NachEinstellung);
}

bool ReportPrinter::printInventur(InventurListe liste)
{
    const TemplateKeys &k = templateKeys;
    FilledDocument dok;
    if (!readTemplate(kInventurTemplate, dok, true))
        return false;

    put(dok, k.BisDatum, zeitstempel(liste.inventurDatum));

    RowList zeilen;
    int gruppen = 0, zeilenZahl = 0, stueck = 0;
    qint64 vorigerVertrag = 0;
    MoneySum summeEk, summeVk;
    for (const QString &id : qAsConst(liste.artikelIds)) {
        // value() does not insert: an id without its record prints as an empty row.
        const InventurArtikel a = liste.artikel.value(id.toLongLong());
        // Groups follow runs of the same contract in list order.
        QString vertragZelle;
        // The first row always opens a group, even if its contract is 0, the starting value of
        // vorigerVertrag. A contract that comes back after another opens a new group: contracts 7,
        // 7, 9, 7 give 3 groups.
        if (zeilenZahl == 0 || a.vertrag != vorigerVertrag) {
            vertragZelle = QString::number(a.vertrag);
            ++gruppen;
        }
        // The number on the article's label, also where earlier ones of its contract are gone:
        // the stock is taken by the labels.
        addRow(zeilen, ROW_D,
            { { k.ArtAnkauf, a.laufzeit == -1 ? QStringLiteral("Ank.") : QString() },
                { k.ArtikelVertrag, vertragZelle }, { k.ArtikelNr, QString::number(a.artikelNr) },
                { k.ArtikelBz, escaped(a.bezeichnung) }, { k.ArtBestand, QString::number(a.menge) },
                { k.ArtikelEk, moneyText(a.einkaufsPreis) },
                { k.ArtikelVk, moneyText(a.verkaufsPreis) },
                { k.ArtikelEkSumme, moneyText(a.einkaufsPreis * a.menge) },
                { k.ArtikelVkSumme, moneyText(a.verkaufsPreis * a.menge) } });
        // Counts every row, also an empty one for an id without its record.
        ++zeilenZahl;
        stueck += a.menge;
        summeEk += a.einkaufsPreis * a.menge;
        summeVk += a.verkaufsPreis * a.menge;
        vorigerVertrag = a.vertrag;
    }

    put(dok, k.VertragSumme, QString::number(gruppen));
    put(dok, k.ArtikelSumme, QString::number(zeilenZahl));
    put(dok, k.ArtBestand, QString::number(stueck));
    put(dok, k.SummeEk, moneyText(summeEk.value()));
    put(dok, k.SummeVk, moneyText(summeVk.value()));
    putRows(dok, k.ArtikelListe, zeilen);
    put(dok, k.Beschreibung, beschreibung());
    putStadt(dok, setting(QStringLiteral("Stadt")));
    put(dok, k.Datum, heute());
    // The stock-taking list always prints on A4 portrait, whatever PrintFormat says.
    return printDocuments({ { QStringLiteral("Inventur"), dok } }, Papier::ImmerA4);
}

bool ReportPrinter::printEtikett(
    const QDate &datum, qint64 vertragNr, int position, const QString &bezeichnung, double preis)
{
    // Labels go through Labels with the same parent window, not through printDocuments.
    return Labels::printEtikett(parent, datum, vertragNr, position, bezeichnung, preis);
}

bool ReportPrinter::printEtiketten(Vertragsdaten vertrag)
{
    // All labels of a contract are handed on in one call.
    return Labels::printEtiketten(parent, vertrag);
}
