/*
 * Turns values into the semicolon-separated, CRLF-terminated text that the exports use, converts
 * it to CP1252, and writes files with a warning box when saving fails.
 */
#include "printing/csvwriter.h"

#include "app/dialogs.h"
#include "app/numbers.h"
#include "app/savefile.h"
#include "app/textcodec.h"

#include <QVariant>

QString feld(const QVariant &value)
{
    QString text = value.toString();
    // A Windows line break becomes one blank before the loop, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : text) {
        // A semicolon would split the field and a line break would end the record, so each becomes
        // a blank.
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString csvPreis(double value)
{
    // Two decimals with trailing zeros dropped: 12.50 gives "12.5", 12.00 gives "12" and 12.05
    // stays as it is.
    QString text = QString::number(roundCents(value), 'f', 2);
    if (text.endsWith(QLatin1String("00")))
        text.chop(3);
    else if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // A negative value that rounds to zero comes out as "-0.00", is chopped to "-0", and is
    // written as "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QByteArray csvText(const QStringList &header, const QList<QStringList> &records)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = header.join(QLatin1Char(';')) + lineEnd;
    for (const QStringList &record : records)
        text += record.join(QLatin1Char(';')) + lineEnd;
    return toCp1252(text);
}

const QStringList &shopCsvHeader()
{
    static const QStringList header = { "Verkaufsart", "Kurzbeschreibung", "Stück", "Zahlungsart",
        "Versandart", "Versandkosten", "Preis", "Zustand", "EAN", "ISBN", "Lagerplatz", "Gewicht",
        "Bild1", "Bild2", "Bild3", "Bild4", "Bild5", "Beschreibung", "Kategorie" };
    return header;
}

bool writeFile(const QString &path, const QByteArray &bytes, QWidget *parent)
{
    QString failure;
    if (saveFile(path, bytes, &failure))
        return true;
    // The warning shows saveFile's own failure text.
    Dialogs::warning(parent, QStringLiteral("Fehler"), failure);
    return false;
}
