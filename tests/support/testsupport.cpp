/*
 * Supplies the fixtures the tests share. TestWorkdir makes a temporary folder the current
 * directory and fills it with the templates and category list. It points print output at its
 * "print" folder through an environment variable, resets the dialog seam and opens the database;
 * on destruction it closes the default connection and returns to the previous folder. Its static
 * helpers run on the default connection and record failures through QTest::qFail. FileSizeLimit
 * caps file growth for its lifetime, and the PDF helpers run pdftotext, pdfinfo and pdftoppm and
 * parse what they print.
 */
#include "support/testsupport.h"

#include "app/database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Copies only the plain files of one level, no subfolders; QFile::copy does not overwrite, so a
// name already present keeps its content.
static void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), QDir(to).filePath(name));
}

// A box shown while a read still steps fails the test function that shows it, unless the test
// expects that warning (QTest::ignoreMessage). QtTest forgets its failOnWarning patterns after
// every function, so the pattern is set just before QtTest's own handler sees the warning.
static QtMessageHandler s_beforeSteppingCheck = nullptr;

static void failOnSteppingBox(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString prefix = QStringLiteral("Dialog bei laufender Abfrage: ");
    // The pattern is registered only when such a warning actually arrives, then the message is
    // forwarded below so QtTest's handler meets it with the pattern in place.
    if (type == QtWarningMsg && message.startsWith(prefix))
        QTest::failOnWarning(
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    if (s_beforeSteppingCheck)
        s_beforeSteppingCheck(type, context, message);
}

// Once QtTest's handler is in place, which the first working folder of a test program meets.
static void installSteppingCheck()
{
    // Installing twice would make failOnSteppingBox its own previous handler and forward to itself
    // without end.
    static bool installed = false;
    if (!installed)
        s_beforeSteppingCheck = qInstallMessageHandler(failOnSteppingBox);
    installed = true;
}

// m_previous is read in the initializer, before the constructor body changes the current
// directory.
TestWorkdir::TestWorkdir(bool createSchema)
    : m_previous(QDir::currentPath())
{
    installSteppingCheck();
    // From here on, relative paths resolve inside the temporary folder.
    QDir::setCurrent(m_dir.path());
    const QString src = QStringLiteral(VELARIX_SOURCE_DIR);
    copyFolder(QDir(src).filePath("Templates"), path("Templates"));
    QFile::copy(QDir(src).filePath("kategorien.txt"), path("kategorien.txt"));
    qputenv("VELARIX_PRINT_DIR", printDir().toLocal8Bit());
    Dialogs::setTestMode(true);
    // Answers and records left by an earlier test are dropped; the records taken are discarded.
    Dialogs::clearAnswers();
    Dialogs::takeRecords();
    openDatabase();
    // With createSchema false the opened database is left without tables.
    if (createSchema)
        ensureSchema();
}

TestWorkdir::~TestWorkdir()
{
    {
        // The handle lives in its own scope because removeDatabase warns while any QSqlDatabase
        // copy of the connection still exists; passing false keeps a closed connection from being
        // reopened.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    Dialogs::clearAnswers();
    Dialogs::takeRecords();
    Dialogs::setExecHook({});
    // The temporary folder itself is deleted afterwards, when m_dir is destroyed.
    QDir::setCurrent(m_previous);
}

QString TestWorkdir::path(const QString &name) const
{
    // An empty name gives the folder itself; path("print") gives "<folder>/print".
    return name.isEmpty() ? m_dir.path() : QDir(m_dir.path()).filePath(name);
}

QString TestWorkdir::printDir() const
{
    return path(QStringLiteral("print"));
}

QStringList TestWorkdir::printedFiles() const
{
    // A missing print folder yields an empty list.
    return QDir(printDir()).entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name);
}

void TestWorkdir::exec(const QString &statement)
{
    QSqlQuery query;
    // qFail only records the failure, so the calling test function carries on after it.
    if (!query.exec(statement))
        QTest::qFail(qPrintable(statement + QLatin1String(": ") + query.lastError().text()),
            __FILE__, __LINE__);
}

QVariant TestWorkdir::scalar(const QString &statement)
{
    QSqlQuery query;
    // A failed statement and an empty result both give an invalid QVariant.
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

void TestWorkdir::removeSetting(const QString &name)
{
    QSqlQuery query;
    // Every row of that name goes, so duplicates are removed too.
    query.prepare(QStringLiteral("DELETE FROM Systemdaten WHERE Name = ?"));
    query.addBindValue(name);
    if (!query.exec())
        QTest::qFail(qPrintable(query.lastError().text()), __FILE__, __LINE__);
}

void TestWorkdir::setPrinters()
{
    setSetting(QStringLiteral("Vertragsdrucker"), QStringLiteral("Buero"));
    setSetting(QStringLiteral("Etikettendrucker"), QStringLiteral("Etiketten"));
}

void TestWorkdir::makeOlderShop(int sales)
{
    // Indexes go first, since SQLite refuses to drop a column that an index uses.
    for (const QString &index : indexNames())
        exec(QStringLiteral("DROP INDEX IF EXISTS ") + index);
    for (const char *column : { "EAN", "ISBN", "Images", "Kategorie", "Beschreibung" })
        exec(QStringLiteral("ALTER TABLE Artikel DROP COLUMN ") + QLatin1String(column));
    // Numbers 1 to sales; the ".i" suffix keeps every DateTime distinct and Artikel cycles through
    // i % 500, so sales 3 gives times ending ".1", ".2", ".3" for articles 1, 2, 3.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < %1) INSERT INTO Verkauf (DateTime, EinkaufsPreis, VerkaufsPreis, "
                        "VerkaufsMenge, Artikel) SELECT '2020-01-01 10:00:00.' || i, 2.5, 6, 1, "
                        "i % 500 FROM n")
             .arg(sales));
    exec(QStringLiteral("VACUUM"));
}

int TestWorkdir::rowCount(const char *table)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
}

void TestWorkdir::setSetting(const QString &name, const QString &value)
{
    // Removing first leaves exactly one row; the two statements share no transaction.
    removeSetting(name);
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO Systemdaten (Name, Wert) VALUES (?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    if (!query.exec())
        QTest::qFail(qPrintable(query.lastError().text()), __FILE__, __LINE__);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process;
    // the old disposition is kept for the destructor.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_previous = qint64(limit.rlim_cur);
    // Only the soft limit changes; the hard limit read above stays.
    limit.rlim_cur = rlim_t(bytes);
    // The object exists even when this fails, and its destructor still restores both settings.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        QTest::qFail("setrlimit(RLIMIT_FSIZE) failed", __FILE__, __LINE__);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit is lifted before the signal disposition returns, so no write in between can end
    // the process.
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_previous);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

static QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    // At most 60 s; the exit code is ignored, and a missing program or a timeout yields whatever
    // output arrived, possibly none.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString &file)
{
    return run(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), file, QStringLiteral("-") });
}

QString pdfTextInOrder(const QString &file)
{
    return run(QStringLiteral("pdftotext"), { QStringLiteral("-raw"), file, QStringLiteral("-") });
}

static QString pdfInfo(const QString &file)
{
    return run(QStringLiteral("pdfinfo"), { file });
}

int pdfPageCount(const QString &file)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo(file));
    // -1 when pdfinfo printed no "Pages:" line.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pdfPageSizeMm(const QString &file)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                       .match(pdfInfo(file));
    if (!m.hasMatch())
        return QSizeF();
    // 72 points per inch and 25.4 mm per inch: 595.28 pts gives 210.0 mm.
    const double toMm = 25.4 / 72.0;
    return QSizeF(m.captured(1).toDouble() * toMm, m.captured(2).toDouble() * toMm);
}

QList<PdfWord> pdfWords(const QString &file, int page, QSizeF *pageSize)
{
    const QString number = QString::number(page);
    const QString html = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, file,
            QStringLiteral("-") });
    const auto pageMatch
        = QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""))
              .match(html);
    // pageSize stays untouched when it is null or no page element is found.
    if (pageSize && pageMatch.hasMatch())
        *pageSize = QSizeF(pageMatch.captured(1).toDouble(), pageMatch.captured(2).toDouble());
    QList<PdfWord> words;
    static const QRegularExpression wordPattern(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "([^<]*)</word>"));
    auto it = wordPattern.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        // Capture 5 is the word's text; the box runs from (xMin, yMin) to (xMax, yMax).
        words.append({ m.captured(5),
            QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())) });
    }
    return words;
}

QImage pdfPageImage(const QString &file, int page, int dpi)
{
    const QString number = QString::number(page);
    // With -singlefile pdftoppm writes prefix plus ".png", with no page number appended.
    const QString prefix = file + QStringLiteral(".page") + number;
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-r"),
            QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), file, prefix });
    // A missing output file gives a null image.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

QString today(int days)
{
    return QDate::currentDate().addDays(days).toString(QStringLiteral("dd.MM.yyyy"));
}

QStringList dialogLog()
{
    QStringList lines;
    // records() leaves the records in place, unlike takeRecords.
    for (const Dialogs::Record &r : Dialogs::records())
        lines << QStringLiteral("%1|%2|%3").arg(Dialogs::kindName(r.kind), r.title, r.text);
    return lines;
}
