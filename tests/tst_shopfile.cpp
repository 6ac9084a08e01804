// The work on the shop's file on its own, without the page: each step's answer (done, failed,
// locked, damaged) and its reason, and what it leaves on disk.

#include "support/sqlitetool.h"
#include "support/testsupport.h"

#include "admin/shopfile.h"
#include "app/database.h"
#include "app/shopclaim.h"
#include "app/sql.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

#include <sys/stat.h>
#include <utility>

using ShopFile::Result;
using Status = ShopFile::Result::Status;
using ShopFile::Restore;

namespace {

QVariant scalarIn(const QString &file, const QString &statement)
{
    ScopedConnection other(QStringLiteral("probe"), file);
    QSqlQuery query(other.db());
    return query.exec(statement) && query.next() ? query.value(0) : QVariant();
}

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool restored(const Restore &restore)
{
    return restore.outcome == Restore::Outcome::Restored;
}

// The files of the folder: no working file of a step may stay.
QStringList filesIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::System);
    files.sort();
    return files;
}

// A backup of the live file as it is now, taken by the unit, at path.
QString backupAt(const QString &path)
{
    const Result result = ShopFile::copy(path);
    return result.done() ? path : result.reason;
}

// Customers in the live file, read on a fresh connection: what a reopened program sees.
QString customers()
{
    return scalarIn(databasePath(), "SELECT group_concat(Name) FROM Kunde").toString();
}

// What the restore is asked once it holds the live file's write lock and begins to write (the
// backup's pages, or the rename of a damaged file's successor): the write hook marks that.
std::function<void()> g_whileWriting;

void onWrite(bool begins)
{
    if (begins && g_whileWriting)
        std::exchange(g_whileWriting, nullptr)();
}

// Descriptors of this process that lead to a file removed from its folder under that name.
QStringList openRemoved(const QString &name)
{
    QStringList found;
    const QDir fds("/proc/self/fd");
    for (const QString &fd :
        fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.endsWith(name + " (deleted)"))
            found << target;
    }
    return found;
}

} // namespace

class TestShopFile : public QObject
{
    Q_OBJECT

private slots:
    // A backup is the live data, dated today in both files, and passes its own check.
    void copyIsACheckedDatedCopy()
    {
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Muster', 'Max')");
        TestWorkdir::setSetting("BackupDate", "01.01.2020");
        const QString target = wd.path("sicherung.sqlite");
        const QStringList before = filesIn(wd.path());

        const Result result = ShopFile::copy(target);
        QVERIFY2(result.done(), qPrintable(result.reason));
        QCOMPARE(scalarIn(target, "SELECT Name FROM Kunde"), QVariant("Muster"));
        QCOMPARE(scalarIn(target, "SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
        QVERIFY(ShopFile::check(target, target).done());
        QCOMPARE(filesIn(wd.path()), QStringList(before) << "sicherung.sqlite");
    }

    // A target the backup refuses or cannot write: nothing is written, the live file keeps its
    // date, and the reason names what the user chose.
    void copyRefusals_data()
    {
        QTest::addColumn<QString>("target"); // in the working folder
        QTest::addColumn<QString>("reason"); // how it begins; %1 the working folder
        QTest::newRow("the live file")
            << "db.sqlite"
            << "Die Datei %1/db.sqlite ist die Datenbank des Programms selbst.";
        QTest::newRow("its journal") << "db.sqlite-journal"
                                     << "Die Datei %1/db.sqlite-journal gehört zur Datenbank";
        QTest::newRow("a missing folder")
            << "fehlt/sicherung.sqlite"
            << "Die Datei %1/fehlt/sicherung.sqlite konnte nicht geschrieben werden:\n";
    }
    void copyRefusals()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        TestWorkdir wd;
        TestWorkdir::setSetting("BackupDate", "01.01.2020");
        const QStringList before = filesIn(wd.path());
        const QByteArray live = bytes(wd.path("db.sqlite"));

        const Result result = ShopFile::copy(wd.path(target));
        QCOMPARE(result.status, Status::Failed);
        QVERIFY2(result.reason.startsWith(reason.arg(wd.path())), qPrintable(result.reason));
        QCOMPARE(filesIn(wd.path()), before);
        QCOMPARE(bytes(wd.path("db.sqlite")), live);
    }

    // A live file that fails SQLite's check is damage, told apart from another program's
    // lock, which is no damage.
    void copyTellsDamageFromALock()
    {
        TestWorkdir wd;
        const QString target = wd.path("sicherung.sqlite");
        {
            SqliteTool other(wd.path("db.sqlite"));
            QVERIFY(other.run("BEGIN EXCLUSIVE;"));
            const Result locked = ShopFile::copy(target);
            QCOMPARE(locked.status, Status::Locked);
            QVERIFY2(locked.reason.contains("locked"), qPrintable(locked.reason));
        }
        const qint64 root
            = TestWorkdir::scalar("SELECT rootpage FROM sqlite_master WHERE name = 'Kunde'")
                  .toLongLong();
        const qint64 page = TestWorkdir::scalar("PRAGMA page_size").toLongLong();
        QSqlDatabase::database().close();
        {
            QFile live(wd.path("db.sqlite"));
            QVERIFY(live.open(QIODevice::ReadWrite) && live.seek((root - 1) * page));
            QCOMPARE(live.write(QByteArray(page, 'U')), page);
        }
        const Result damaged = ShopFile::copy(target);
        QCOMPARE(damaged.status, Status::Damaged);
        QVERIFY2(damaged.reason.startsWith("Die Datenbank ist beschädigt:\n"),
            qPrintable(damaged.reason));
        QVERIFY(!QFile::exists(target));
        openDatabase();
    }

    void check_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a backup of the live file
        QTest::addColumn<QStringList>("statements"); // run on it first
        QTest::addColumn<QString>("reason"); // how it begins, empty when it passes
        QTest::newRow("a backup") << QByteArray() << QStringList() << QString();
        QTest::newRow("a text file")
            << QByteArray("Das ist keine Datenbank.\n") << QStringList()
            << "Die Datei gezeigt.sqlite ist keine Datenbank dieses Programms.\nfile is not a "
               "database";
        QTest::newRow("a table missing")
            << QByteArray() << QStringList("DROP TABLE Zurueckgegeben")
            << "Die Datei gezeigt.sqlite ist keine Datenbank dieses Programms.";
        QTest::newRow("a column missing")
            << QByteArray() << QStringList("ALTER TABLE Kunde DROP COLUMN Telefon")
            << "Die Datei gezeigt.sqlite ist keine Datenbank dieses Programms.";
    }
    // Whether a file may replace the live one; the reason names the file as shown to the user.
    void check()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        TestWorkdir wd;
        const QString file = wd.path("kandidat.sqlite");
        if (content.isEmpty())
            QCOMPARE(backupAt(file), file);
        else
            QVERIFY(writeBytes(file, content));
        for (const QString &statement : statements)
            scalarIn(file, statement);

        const Result result = ShopFile::check(file, "gezeigt.sqlite");
        QCOMPARE(result.done(), reason.isEmpty());
        QVERIFY2(result.reason.startsWith(reason), qPrintable(result.reason));
    }

    // The one reading of the master password: a row missing is the empty one, and a failed
    // read is no password at all.
    void masterPassword()
    {
        TestWorkdir wd;
        QString password = "alt";
        QSqlError error;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        QVERIFY(ShopFile::masterPassword(QSqlDatabase::database(), &password, &error));
        QCOMPARE(password, QString("Chef"));
        TestWorkdir::removeSetting("MasterPasswort");
        QVERIFY(ShopFile::masterPassword(QSqlDatabase::database(), &password, &error));
        QCOMPARE(password, QString());
        TestWorkdir::exec("DROP TABLE Systemdaten");
        QVERIFY(!ShopFile::masterPassword(QSqlDatabase::database(), &password, &error));
        QVERIFY(error.text().contains("Systemdaten"));
    }

    // The backup's data replace the live file's; the backup's own password is asked only when
    // the caller wants it, and a no keeps the live file. No working file stays either way.
    void replace()
    {
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Alt', 'A')");
        TestWorkdir::setSetting("MasterPasswort", "Sicherung");
        const QString backup = backupAt(wd.path("alt.sqlite"));
        TestWorkdir::exec("UPDATE Kunde SET Name = 'Neu'");
        TestWorkdir::setSetting("MasterPasswort", "Laden");
        const QStringList files = filesIn(wd.path());

        QStringList asked;
        const auto refuse = [&asked](const QString &password) {
            asked << password;
            return false;
        };
        Restore restore = ShopFile::replace(backup, QString(), refuse);
        QCOMPARE(restore.outcome, Restore::Outcome::NotRestored);
        QCOMPARE(restore.failure.status, Status::Failed);
        QCOMPARE(restore.failure.reason,
            QString("Ohne das MasterPasswort der Sicherung wird nichts ersetzt."));
        QCOMPARE(asked, QStringList("Sicherung"));
        QCOMPARE(customers(), QString("Neu"));
        QCOMPARE(filesIn(wd.path()), files);

        QSqlDatabase::database().close();
        restore = ShopFile::replace(backup);
        QVERIFY2(restored(restore), qPrintable(restore.failure.reason));
        QCOMPARE(customers(), QString("Alt"));
        QCOMPARE(filesIn(wd.path()), files);
        openDatabase();
    }

    // Another program that writes while the restore writes the backup's pages is refused: its
    // row would be lost under them. The restored shop holds the backup's.
    void replaceKeepsItsLockUntilItsCommit()
    {
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Alt', 'A')");
        const QString backup = backupAt(wd.path("alt.sqlite"));
        TestWorkdir::exec("UPDATE Kunde SET Name = 'Neu'");
        QSqlDatabase::database().close();

        bool asked = false;
        bool written = true;
        g_whileWriting = [&] {
            asked = true;
            SqliteTool other(databasePath());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
            written = other.run("INSERT INTO Kunde (Name, Vorname) VALUES ('Fremd', 'F');");
        };
        setWriteObserver(onWrite);
        const Restore restore = ShopFile::replace(backup);
        setWriteObserver(nullptr);
        QVERIFY2(restored(restore), qPrintable(restore.failure.reason));
        QVERIFY(asked);
        QVERIFY(!written);
        QCOMPARE(customers(), QString("Alt"));
        openDatabase();
    }

    // In a copy that holds the shop, the restore writes into the live file, which stays the
    // same file under the same claim. Only a file too damaged for SQLite to write into is
    // replaced whole: its successor is claimed before it takes the live name, so that a second
    // copy never finds the name on a file free to take, and the replaced file's descriptor
    // goes once no connection has that file open.
    void restoredFileKeepsTheClaim_data()
    {
        QTest::addColumn<bool>("damaged"); // the live file's first page overwritten
        QTest::newRow("sound: written into") << false;
        QTest::newRow("too damaged: replaced whole") << true;
    }
    void restoredFileKeepsTheClaim()
    {
        QFETCH(bool, damaged);
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Alt', 'A')");
        const QString backup = backupAt(wd.path("alt.sqlite"));
        const QString live = wd.path("db.sqlite");
        QCOMPARE(ShopClaim::claim(live), ShopClaim::Outcome::Claimed);
        QSqlDatabase::database().close();
        if (damaged)
            QVERIFY(writeBytes(live, QByteArray(4096, 'U') + bytes(live).mid(4096)));
        struct stat before;
        QVERIFY(::stat(QFile::encodeName(live).constData(), &before) == 0);

        QStringList claimedAhead;
        QStringList unclaimedAhead;
        g_whileWriting = [&] {
            // The working copies beside the live file.
            for (const QString &file : filesIn(wd.path()).filter(QRegularExpression("\\.tmp$")))
                (ShopClaim::claimed(wd.path(file)) ? claimedAhead : unclaimedAhead) << file;
        };
        setWriteObserver(onWrite);
        const Restore restore = ShopFile::replace(backup);
        setWriteObserver(nullptr);
        QVERIFY2(restored(restore), qPrintable(restore.failure.reason));
        QCOMPARE(claimedAhead.size(), damaged ? 1 : 0);
        QCOMPARE(unclaimedAhead.size(), damaged ? 0 : 1); // the backup's checked copy
        struct stat after;
        QVERIFY(::stat(QFile::encodeName(live).constData(), &after) == 0);
        QCOMPARE(after.st_ino == before.st_ino, !damaged);
        QVERIFY(ShopClaim::claimed(live));
        openDatabase();
        QCOMPARE(customers(), QString("Alt"));
        QCOMPARE(openRemoved(live), QStringList());
        ShopClaim::release();
        QVERIFY(!ShopClaim::claimed(live));
    }

    // A source that is missing, no regular file, or the live file itself: refused, the live
    // file untouched, the reason naming what was chosen.
    void replaceRefusals_data()
    {
        QTest::addColumn<QString>("source"); // in the working folder unless absolute
        QTest::addColumn<QString>("reason"); // how it begins; %1 the working folder
        const QString notRead = "Die Datei %1/%2 konnte nicht gelesen werden:\n";
        QTest::newRow("missing") << "fehlt.sqlite"
                                 << notRead.arg("%1", "fehlt.sqlite")
                + "Die Datei ist nicht vorhanden.\nNo such file";
        QTest::newRow("a folder") << "ordner" << notRead.arg("%1", "ordner");
        QTest::newRow("the live file")
            << "db.sqlite"
            << "Die Datei %1/db.sqlite ist die Datenbank des Programms selbst.";
    }
    void replaceRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, reason);
        TestWorkdir wd;
        QVERIFY(QDir(wd.path()).mkdir("ordner"));
        const QStringList files = filesIn(wd.path());
        const QByteArray live = bytes(wd.path("db.sqlite"));

        const Restore restore
            = ShopFile::replace(source.startsWith('/') ? source : wd.path(source));
        QCOMPARE(restore.outcome, Restore::Outcome::NotRestored);
        QCOMPARE(restore.failure.status, Status::Failed);
        QVERIFY2(restore.failure.reason.startsWith(reason.arg(wd.path())),
            qPrintable(restore.failure.reason));
        QCOMPARE(bytes(wd.path("db.sqlite")), live);
        QCOMPARE(filesIn(wd.path()), files);
    }

    // A backup another tool left in WAL mode is restored, and reading its working copy leaves
    // no log or index of it beside the live file.
    void walBackupLeavesNoWorkingFile()
    {
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Wal', 'W')");
        const QString backup = backupAt(wd.path("wal.sqlite"));
        QCOMPARE(scalarIn(backup, "PRAGMA journal_mode = WAL"), QVariant("wal"));
        QCOMPARE(bytes(backup).mid(18, 2), QByteArray("\x02\x02"));
        TestWorkdir::exec("DELETE FROM Kunde");
        const QStringList files = filesIn(wd.path());

        QSqlDatabase::database().close();
        const Restore restore
            = ShopFile::replace(backup, QString(), [](const QString &) { return true; });
        QVERIFY2(restored(restore), qPrintable(restore.failure.reason));
        QCOMPARE(customers(), QString("Wal"));
        QCOMPARE(filesIn(wd.path()), files);
        openDatabase();
    }

    // The business tables come back empty, the settings stay; another program's lock keeps
    // everything as it was and says so.
    void reset()
    {
        TestWorkdir wd;
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Muster', 'Max')");
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        {
            SqliteTool other(wd.path("db.sqlite"));
            QVERIFY(other.run("BEGIN IMMEDIATE;"));
            const Result locked = ShopFile::reset();
            QCOMPARE(locked.status, Status::Locked);
            QCOMPARE(TestWorkdir::rowCount("Kunde"), 1);
        }
        const Result result = ShopFile::reset();
        QVERIFY2(result.done(), qPrintable(result.reason));
        for (const QString &table : dataTables)
            QCOMPARE(TestWorkdir::rowCount(qPrintable(table)), 0);
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'MasterPasswort'"),
            QVariant("Chef"));
    }
};

QTEST_MAIN(TestShopFile)
#include "tst_shopfile.moc"
