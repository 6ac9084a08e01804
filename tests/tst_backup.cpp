#include "support/asclerk.h"
#include "support/craftedcompanions.h"
#include "support/intakedriver.h"
#include "support/loopreader.h"
#include "support/pagehelpers.h"
#include "support/shopfixture.h"
#include "support/sqlitetool.h"
#include "support/windowdriver.h"

#include "admin/backup.h"
#include "admin/shopfile.h"
#include "app/database.h"
#include "app/savefile.h"
#include "app/shopclaim.h"
#include "app/sql.h"
#include "app/sqlitelocks.h"
#include "shell/startup.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The failure box's words for another program's lock, above the driver's own.
// Stands for the box of a backup that stands without its date in the live file.
const QString kStandsWithoutDate = "(die Sicherung steht, ohne ihr Datum)";
const QString kLocked = "Ein anderes Programm greift gerade auf die Datenbank zu.\nBitte schließen "
                        "Sie das andere Programm und versuchen Sie es dann erneut.\n\n";

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString shown(const Shell &s, const char *label)
{
    return s.field<QLabel>("swBackup", label)->text();
}

void clickOn(Shell &s, const char *button)
{
    QTest::mouseClick(s.field("swBackup", button), Qt::LeftButton);
}

// A restore as the staff run it: the place of the backup before it chosen (before), the
// master password typed, the file chosen (none: the open dialog cancelled). The backup's box
// after the restore is confirmed as it comes.
void restore(Shell &s, const QString &before, const QString &password, const QString &source)
{
    Dialogs::takeRecords();
    Dialogs::setNextAnswer(before);
    Dialogs::setNextAnswer(password);
    if (!source.isEmpty())
        Dialogs::setNextAnswer(source);
    clickOn(s, "pushButtonWiederherstellen");
}

// A statement on a database file other than the live one, and its first value.
QVariant scalarIn(const QString &file, const QString &statement, bool readOnly = false)
{
    ScopedConnection other(QStringLiteral("probe"), file, readOnly);
    QSqlQuery query(other.db());
    return query.exec(statement) && query.next() ? query.value(0) : QVariant();
}

// Statements on a database file other than the live one; false (and why) at the first failure.
bool execIn(const QString &file, const QStringList &statements)
{
    ScopedConnection other(QStringLiteral("probe"), file);
    for (const QString &statement : statements) {
        QSqlQuery query(other.db());
        if (!query.exec(statement)) {
            qWarning().noquote() << statement << query.lastError().text();
            return false;
        }
    }
    return true;
}

// Every row of a table as one text, for before-and-after comparisons.
QString dump(const QString &table)
{
    QSqlQuery query;
    query.exec("SELECT * FROM " + table + " ORDER BY 1");
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join('|');
    }
    return rows.join('\n');
}

// All seven tables, for checks that nothing changed.
QStringList dumpAll()
{
    QStringList tables;
    for (const QString &table : allTables)
        tables << dump(table);
    return tables;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The files of a folder, sorted: what a failure or a kill must not leave there.
QStringList filesIn(const QString &folder)
{
    return sorted(QDir(folder).entryList(QDir::Files | QDir::System));
}

QString makeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// A size as a box names it ("272,8 MB"), in bytes; -1 for anything else.
qint64 sizeNamed(const QString &text)
{
    static const QStringList units = { "bytes", "kB", "MB", "GB", "TB" };
    const QStringList parts = text.split(' ');
    bool ok = false;
    double size = parts.size() == 2 ? QLocale().toDouble(parts.at(0), &ok) : 0;
    const int unit = parts.size() == 2 ? int(units.indexOf(parts.at(1))) : -1;
    if (!ok || unit < 0)
        return -1;
    for (int i = 0; i < unit; ++i)
        size *= 1000;
    return qRound64(size);
}

// The room a box names at "%room" of the box expected, in bytes; -1 for another box.
qint64 roomTold(const QString &box, const QString &expected)
{
    const QString before = expected.section("%room", 0, 0);
    const QString after = expected.section("%room", 1);
    return box.startsWith(before) && box.endsWith(after)
        ? sizeNamed(box.mid(before.size(), box.size() - before.size() - after.size()))
        : -1;
}

// Whether a box is the one expected, with the room it names at "%room" at least need and not
// much more (a journal's headers and page numbers, a log's index, the size's rounding).
bool isToldWithRoom(const QString &box, const QString &expected, qint64 need)
{
    const qint64 room = roomTold(box, expected);
    const bool told = room >= need - 50000 && room <= need + need / 20 + 50000;
    if (!told)
        qWarning().noquote() << box << "\n--- expected, with" << need << "bytes as the room:\n"
                             << expected;
    return told;
}

// The box of a restore whose copy of the backup the disk beside the shop could not take, with
// the system's error, its room at "%room".
QString copyFindsNoRoom(const QString &backup, const QString &folder, int error)
{
    return "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Sicherung " + backup
        + " konnte nicht neben die Datenbank in den Ordner " + folder
        + " kopiert werden; die Wiederherstellung braucht dort %room:\nAuf dem Datenträger ist "
          "nicht genug "
          "Platz frei.\n"
        + QString::fromLocal8Bit(std::strerror(error));
}

// The same for the pages the restore writes into the shop's file live.
QString pagesFindNoRoom(const QString &live, const QString &folder, int error)
{
    return "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Datei " + live
        + " konnte nicht geschrieben werden; die Wiederherstellung braucht im Ordner " + folder
        + " %room:\nAuf dem Datenträger ist nicht genug Platz frei.\n"
        + QString::fromLocal8Bit(std::strerror(error));
}

// What a restore takes on the shop's disk at its largest, in bytes: the backup's copy, grown
// to its size once SQLite has read it, with what lies beside it meanwhile (copying); then that
// copy while the pages go into the shop: their journal, the shop's growth, and the safety copy
// where it lies on the same disk.
qint64 restoreTakes(qint64 grown, qint64 copying, qint64 live, bool safetyCopyThere)
{
    return qMax(grown + copying,
        grown + live + qMax<qint64>(0, grown - live) + (safetyCopyThere ? live : 0));
}

// A mount namespace of the test's own, gone with it, for mounts no other program sees; false
// where the system allows none.
bool enterOwnMountNamespace()
{
    return ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Makes the disk (a tmpfs) at folder as large as what it holds and free bytes more.
bool leaveFree(const QString &folder, qint64 free)
{
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return false;
    const qint64 used = qint64(disk.f_blocks - disk.f_bfree) * qint64(disk.f_frsize);
    const QByteArray size = "size=" + QByteArray::number(used + free);
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT,
               size.constData())
        == 0;
}

// A backup left in WAL mode by a program killed after its commits: 2000 more customers of
// 500 letters each in its log. The size in bytes the backup grows to as SQLite reads it (read
// from a copy of both), and the log's size.
qint64 addLogOfCommits(const QString &backup, qint64 *logSize)
{
    SqliteTool other(backup);
    if (!other.run(".output /dev/null\nPRAGMA journal_mode = WAL;\nPRAGMA wal_autocheckpoint = "
                   "0;\n.output stdout\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                   "FROM n WHERE i < 2000) INSERT INTO Kunde (Name, Vorname) SELECT 'Spät ' || i, "
                   "printf('%.500c', 'x') FROM n;"))
        return -1;
    other.kill();
    QTemporaryDir scratch;
    if (!QFile::copy(backup, scratch.filePath("b.sqlite"))
        || !QFile::copy(backup + "-wal", scratch.filePath("b.sqlite-wal")))
        return -1;
    *logSize = QFileInfo(backup + "-wal").size();
    return scalarIn(scratch.filePath("b.sqlite"),
        "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size")
        .toLongLong();
}

// Runs the action once, when the program writes the line to its debug output: the backup
// writes its target there after the save dialog and before the copy.
class OnDebugLine
{
public:
    OnDebugLine(const QString &line, std::function<void()> action)
    {
        s_line = line;
        s_action = std::move(action);
        s_previous = qInstallMessageHandler(handle);
    }
    ~OnDebugLine()
    {
        qInstallMessageHandler(s_previous);
        s_action = nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_previous(type, context, message);
        if (type == QtDebugMsg && message == s_line && s_action)
            std::exchange(s_action, nullptr)();
    }
    static inline QString s_line;
    static inline std::function<void()> s_action;
    static inline QtMessageHandler s_previous = nullptr;
};

// Another database at file, left by a program killed in the middle of its writes: beside it
// a hot rollback journal, or a log (with its index) holding commits not yet in the file.
bool killedWhileWriting(const QString &file, bool wal)
{
    SqliteTool tool(file);
    const QString rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                         "i < 20000) INSERT INTO Fremd SELECT i, 'fremde Zeile ' || i FROM n;";
    const bool ran = wal
        ? tool.run(".output /dev/null\nPRAGMA journal_mode = WAL;\nPRAGMA wal_autocheckpoint = "
                   "0;\n.output stdout\nCREATE TABLE "
                   "Fremd (ID INTEGER, Text TEXT);"
            + rows)
        : tool.run("CREATE TABLE Fremd (ID INTEGER, Text TEXT);" + rows
            + "PRAGMA cache_size = 5; BEGIN; UPDATE Fremd SET Text = 'geändert';");
    tool.kill();
    return ran && QFileInfo(file + (wal ? "-wal" : "-journal")).size() > 0;
}

// Whether a lock lies on SQLite's lock bytes of the file, asked through a description of its
// own (the locks of the program's descriptions count, its own lock being none).
bool hasSqliteLock(const QString &file)
{
    const int fd = int(::syscall(
        SYS_openat, AT_FDCWD, QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC, 0));
    const bool locked = fd >= 0 && SqliteLocks::heldElsewhere(fd);
    if (fd >= 0)
        ::close(fd);
    return locked;
}

// One fsync of the program's: the file or folder synced, and what the recorder's probe found
// at that moment.
struct Synced
{
    QString path;
    QString found;
};

// Records every fsync of the process while it lives.
class SyncRecorder
{
public:
    SyncRecorder(QList<Synced> *synced, std::function<QString()> probe)
    {
        s_probe = std::move(probe);
        s_synced = synced;
    }
    ~SyncRecorder()
    {
        s_synced = nullptr;
        s_probe = nullptr;
    }
    static void record(int fd)
    {
        if (!s_synced || s_probing)
            return;
        char link[4096];
        const ssize_t size = ::readlink(
            QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link);
        s_probing = true;
        s_synced->append(
            { size > 0 ? QFile::decodeName(QByteArray(link, int(size))) : QString(), s_probe() });
        s_probing = false;
    }

private:
    static inline QList<Synced> *s_synced = nullptr;
    static inline std::function<QString()> s_probe;
    static inline bool s_probing = false;
};

} // namespace

// The program's calls reach this one (it is linked into the test program, ahead of the C
// library's): it records them and syncs.
extern "C" int fsync(int fd)
{
    SyncRecorder::record(fd);
    return int(::syscall(SYS_fsync, fd));
}

namespace {
// Non-zero: every step of SQLite's online backup is refused with this code as a statement is,
// while the connection's last error of the system's is a full disk, as one of long before.
std::atomic<int> g_refusedStep { 0 };
// True: a file cannot be given another owner, as for a program that does not run as root.
std::atomic<bool> g_refusedChown { false };
} // namespace

extern "C" int chown(const char *path, uid_t owner, gid_t group)
{
    if (g_refusedChown) {
        errno = EPERM;
        return -1;
    }
    return int(::syscall(SYS_fchownat, AT_FDCWD, path, owner, group, 0));
}

namespace {
// Non-empty: this file cannot be opened for writing, as for a clerk's user who may read the
// backup but not write it (another user's, or 0444).
QByteArray g_readOnlyFile;
// Non-empty: this file cannot be opened at all, as for a clerk's user who may not read it.
QByteArray g_unreadableFile;
// Told of every file the process opens, with the flags, before it is opened.
std::function<void(const char *path, int flags)> g_openObserver;
// Told of every file the process has opened, with its descriptor.
std::function<void(const char *path, int fd)> g_openedObserver;

} // namespace

// Every open of the process reaches this, ahead of the C library's.
extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (__OPEN_NEEDS_MODE(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (g_openObserver)
        g_openObserver(path, flags);
    if (((flags & O_ACCMODE) != O_RDONLY && !g_readOnlyFile.isEmpty() && g_readOnlyFile == path)
        || (!g_unreadableFile.isEmpty() && g_unreadableFile == path)) {
        errno = EACCES;
        return -1;
    }
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    if (fd >= 0 && g_openedObserver)
        g_openedObserver(path, fd);
    return fd;
}

// The same for the name large-file builds call.
extern "C" int open64(const char *path, int flags, ...) __attribute__((alias("open")));

// The program's calls reach these ahead of the library's.
extern "C" int sqlite3_backup_step(sqlite3_backup *backup, int pages)
{
    using Step = int (*)(sqlite3_backup *, int);
    static const auto real = reinterpret_cast<Step>(::dlsym(RTLD_NEXT, "sqlite3_backup_step"));
    return g_refusedStep ? int(g_refusedStep) : real(backup, pages);
}

extern "C" int sqlite3_system_errno(sqlite3 *db)
{
    using Errno = int (*)(sqlite3 *);
    static const auto real = reinterpret_cast<Errno>(::dlsym(RTLD_NEXT, "sqlite3_system_errno"));
    return g_refusedStep ? ENOSPC : real(db);
}

namespace {

// The prompt for the master password of the backup a damaged database is restored from.
const QString kBackupsPassword = "Text|MasterPasswort|Die Datenbank ist beschädigt. Bitte geben "
                                 "Sie das MasterPasswort der gewählten Sicherung ein:";

// A restore over a damaged shop as the staff run it: the safety copy's place, the backup
// chosen, its master password "Chef", the failed safety copy confirmed, and yes to restoring
// all the same.
void restoreOverDamage(Shell &s, const QString &backup)
{
    Dialogs::takeRecords();
    Dialogs::setNextAnswer(s.dir.path("vorher.sqlite"));
    Dialogs::setNextAnswer(backup);
    Dialogs::setNextAnswer("Chef");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Yes);
    clickOn(s, "pushButtonWiederherstellen");
}

// The boxes of a restore whose safety copy the damage of the live file stopped, from index
// first on, and nothing after them: the failure, then whether to restore all the same.
bool damageAskedAfter(const QStringList &log, int first)
{
    const QString question = "Question|Warnung|Die Datenbank ist beschädigt und konnte nicht "
                             "gesichert werden.\nTrotzdem wiederherstellen?";
    const bool asked = log.size() == first + 2
        && log.at(first).startsWith(
            "Critical|Fehler|Daten wurden nicht gesichert.\nDie Datenbank ist beschädigt:\n")
        && log.at(first + 1) == question;
    if (!asked)
        qWarning().noquote() << log.mid(first).join("\n---\n");
    return asked;
}

// Sets the backup's copy observer for its own life.
struct CopyObserver
{
    explicit CopyObserver(std::function<void(const QString &)> observer)
    {
        Backup::setCopyObserver(std::move(observer));
    }
    ~CopyObserver() { Backup::setCopyObserver(nullptr); }
};

// Overwrites the page that holds the start of a table (the whole of a small one), as a disk
// fault would.
bool spoilRootPage(const QString &file, const QString &table)
{
    const qint64 root
        = scalarIn(file, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'", true)
              .toLongLong();
    const qint64 size = scalarIn(file, "PRAGMA page_size", true).toLongLong();
    QFile live(file);
    return root > 1 && size > 0 && live.open(QIODevice::ReadWrite) && live.seek((root - 1) * size)
        && live.write(QByteArray(size, 'U')) == size;
}

// So many customers that a transaction over all of them spills into the file.
void addCustomers(int count)
{
    TestWorkdir::exec(
        QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO Kunde (Name, Vorname, Telefon, PLZ, Ort, Strasse) SELECT 'Kunde ' "
                "|| i, 'Vorname', '0123 4567', '12345', 'Musterhausen', 'Musterweg ' || i FROM n")
            .arg(count));
}

// The small shop, with its master password (invalid: no row) and that many more customers,
// backed up from the backup page to "alt.sqlite" in the working folder, whose path it gives.
QString backedUpShop(Shell &s, const QVariant &masterPasswort, int customers = 0)
{
    const ShopFixture shop;
    if (customers > 0)
        addCustomers(customers);
    if (masterPasswort.isValid())
        TestWorkdir::setSetting("MasterPasswort", masterPasswort.toString());
    else
        TestWorkdir::removeSetting("MasterPasswort");
    s.key("6");
    const QString backup = s.dir.path("alt.sqlite");
    Dialogs::setNextAnswer(backup);
    clickOn(s, "pushButtonSichern");
    return backup;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void entryShowsTheCountsAndClosesTheConnection()
    {
        Shell s;
        QVERIFY(s.start());
        s.key("6");
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(shown(s, "label_vertrage"), QString("0"));
        QVERIFY(!s.dbOpen());
        s.key("Esc");
        QVERIFY(s.dbOpen());

        const ShopFixture shop;
        s.key("6");
        QCOMPARE(shown(s, "label_vertrage"), QString("3"));
        QCOMPARE(shown(s, "label_kunden"), QString("2"));
        QCOMPARE(shown(s, "label_artikel"), QString("8"));
        QCOMPARE(dialogLog(), QStringList());
    }

    void backupIsACopyCarryingTodaysDate()
    {
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::removeSetting("BackupDate"); // the backup adds it
        QTemporaryDir usb;
        TestWorkdir::setSetting("PfadBackup", usb.path());
        // An older file of the chosen name is replaced.
        const QString target = usb.filePath("sicherung.sqlite");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();

        s.key("6");
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Information|Erfolg|Daten wurden erfolgreich gesichert." }));
        QCOMPARE(s.page(), QString("swMenu"));
        QVERIFY(s.dbOpen());
        QCOMPARE(bytes(target), bytes(s.dir.path("db.sqlite")));
        QCOMPARE(scalarIn(target, "SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
        QCOMPARE(scalarIn(target, "SELECT COUNT(*) FROM Artikel"), QVariant(8));
        // No temporary file stays behind.
        QCOMPARE(QDir(usb.path()).entryList(QDir::Files), QStringList("sicherung.sqlite"));

        // With today's backup, closing asks nothing.
        Dialogs::takeRecords();
        QVERIFY(s.window->close());
        QCOMPARE(dialogLog(), QStringList());
    }

    // A copy that fails half-way leaves the older backup of that name as it was.
    void fullDiskKeepsTheOlderBackup()
    {
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        const QString target = makeFile(s.dir.path("sicherung.sqlite"), "alt");
        s.key("6");
        Dialogs::setNextAnswer(target);
        bool saved = true;
        {
            FileSizeLimit full(QFileInfo(s.dir.path("db.sqlite")).size() - 4096);
            saved = s.page<Backup>("swBackup")->sichern(true);
        }
        QVERIFY(!saved);
        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Critical|Fehler|Daten wurden nicht gesichert.\nDie Datei " + target
                    + " konnte nicht geschrieben werden:\nAuf dem Datenträger ist nicht genug "
                      "Platz frei.\n"
                    + QString::fromLocal8Bit(strerror(EFBIG)) }));
        QCOMPARE(bytes(target), QByteArray("alt"));
        QCOMPARE(QDir(s.dir.path()).entryList({ "sicherung*" }, QDir::Files),
            QStringList("sicherung.sqlite"));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant("01.02.2020"));
    }

    // What another program does while the save dialog is open. A transaction whose changes
    // already lie in the file keeps the backup from reading it; one that holds its changes
    // in memory does not, and the backup holds only what was committed. A copy that is not
    // sound never replaces the older backup.
    void backupBesideAnotherProgram_data()
    {
        // Statements for the sqlite3 tool, or "damage" (of customers' pages or the settings').
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("reason"); // the start of the failure box's second line
        QTest::newRow("exclusive transaction, cache spilled")
            << "PRAGMA cache_size = 5; BEGIN EXCLUSIVE; UPDATE Kunde SET Name = 'X' || ID;" << false
            << kLocked + "database is locked";
        // A cache large enough that the changes stay in memory.
        QTest::newRow("reserved transaction")
            << "PRAGMA cache_size = -200000; BEGIN IMMEDIATE; UPDATE Kunde SET Name = 'X' || ID;"
            << true << "";
        QTest::newRow("the file damaged")
            << "damage" << false << "Die Datenbank ist beschädigt:\n*** in database main ***";
        // The copy cannot even take its date: the damage is still called damage.
        QTest::newRow("the settings damaged")
            << "damage settings" << false
            << "Die Datenbank ist beschädigt:\n*** in database main ***";
    }
    void backupBesideAnotherProgram()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, saved);
        QFETCH(QString, reason);
        Shell s;
        QVERIFY(s.start());
        addCustomers(30000);
        QTemporaryDir usb;
        const QString target = makeFile(usb.filePath("sicherung.sqlite"), "alt");
        s.key("6");
        SqliteTool other(s.dir.path("db.sqlite"));
        bool done = false;
        OnDebugLine whileTheDialogIsOpen(target, [&] {
            if (meanwhile == "damage settings") {
                done = spoilRootPage(s.dir.path("db.sqlite"), "Systemdaten");
                return;
            }
            if (meanwhile != "damage") {
                done = other.run(meanwhile);
                return;
            }
            // The last 64 KiB are customers' pages, far from the table list.
            QFile live(s.dir.path("db.sqlite"));
            done = live.open(QIODevice::ReadWrite) && live.seek(live.size() - 65536)
                && live.write(QByteArray(65536, 'U')) == 65536;
        });
        // The other program ends its transaction when the backup's box comes, so that the
        // return to the menu after it meets no lock.
        Dialogs::setRecordHook([&](const Dialogs::Record &) {
            if (!meanwhile.startsWith("damage"))
                other.run("ROLLBACK;");
        });
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");
        Dialogs::setRecordHook({});

        QVERIFY(done);
        const QStringList log = dialogLog();
        // A backup that stands but whose date the other program kept out of the live file says
        // so, instead of a success that the close would contradict.
        const bool stands = log.contains("Information|Erfolg|Daten wurden erfolgreich gesichert.")
            || std::any_of(log.begin(), log.end(), [&](const QString &line) {
                   return line.startsWith("Warning|Warnung|Die Sicherung " + target
                       + " ist vollständig, aber ihr Datum konnte nicht");
               });
        QCOMPARE(stands, saved);
        const QString refused = "Critical|Fehler|Daten wurden nicht gesichert.\n" + reason;
        QCOMPARE(std::any_of(log.begin(), log.end(),
                     [&](const QString &line) { return line.startsWith(refused); }),
            !saved);
        // One failure, one box: taking the date back under the same lock adds none.
        QVERIFY2(!log.join('\n').contains("SQL-Fehler"), qPrintable(log.join('\n')));
        QCOMPARE(QDir(usb.path()).entryList(QDir::Files), QStringList("sicherung.sqlite"));
        if (!saved) {
            QCOMPARE(bytes(target), QByteArray("alt"));
            return;
        }
        QCOMPARE(scalarIn(target, "PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(scalarIn(target, "SELECT COUNT(*) FROM Kunde WHERE Name LIKE 'Kunde %'"),
            QVariant(30000));
        QCOMPARE(scalarIn(target, "SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
    }

    // Another program in the middle of a write, its changes still in memory: the backup holds
    // what was committed and carries today's date, but the live file takes the date only
    // when the lock allows. Until then closing asks once more, which is harmless; the reset
    // that asked for the backup waits once for the lock and touches no table.
    void writerKeepsTheDateOutOfTheLiveFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("log");
        const QStringList saved = { "SaveFile|Daten sichern|", kStandsWithoutDate };
        QTest::newRow("Sichern") << "pushButtonSichern" << saved;
        QTest::newRow("Daten löschen")
            << "pushButton"
            << QStringList { "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um "
                             "fortzufahren:" }
                + saved
                + QStringList { "Critical|Fehler|Es wurden keine Daten gelöscht.\n" + kLocked
                      + "database is locked Unable to fetch row" };
    }
    void writerKeepsTheDateOutOfTheLiveFile()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, log);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        const QStringList before = dumpAll();
        const QString target = s.dir.path("sicherung.sqlite");
        s.key("6");
        {
            SqliteTool other(s.dir.path("db.sqlite"));
            QVERIFY(other.run("PRAGMA cache_size = -200000; BEGIN IMMEDIATE; UPDATE Kunde SET Name "
                              "= 'X';"));
            if (button == "pushButton")
                Dialogs::setNextAnswer("Chef");
            Dialogs::setNextAnswer(target);
            clickOn(s, qPrintable(button));
            QStringList shown = dialogLog();
            const QString withoutDate = "Warning|Warnung|Die Sicherung " + target
                + " ist vollständig, aber ihr Datum konnte nicht in der Datenbank gespeichert "
                  "werden; beim Beenden wird deshalb noch einmal nach einer Sicherung gefragt.\n\n"
                + kLocked;
            for (QString &line : shown)
                if (line.startsWith(withoutDate))
                    line = kStandsWithoutDate;
            QCOMPARE(shown, log);
            QCOMPARE(s.page(), QString("swMenu"));
            QCOMPARE(scalarIn(target, "SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
                QVariant(today()));
            QCOMPARE(scalarIn(target, "SELECT COUNT(*) FROM Kunde WHERE Name = 'X'"), QVariant(0));

            Dialogs::takeRecords();
            Dialogs::setNextAnswer(QMessageBox::No);
            QVERIFY(s.window->close());
            QCOMPARE(dialogLog(),
                QStringList("Question|Warnung|Die Daten wurden heute noch nicht gesichert.\nWollen "
                            "Sie sichern?"));
        }
        QCOMPARE(dumpAll(), before);
    }

    // The live file and its companions under other names: SQLite would take a copy written
    // as the journal or log for the live file's own (and remove it at its next read), and the
    // backup would remove the journal of a program in the middle of its write and rename its
    // copy over the live file. Such a target is refused by what the file is, whatever its
    // spelling, with the box saying why; the other program's commit goes through.
    void liveFileUnderAnyNameIsNoTarget_data()
    {
        QTest::addColumn<QString>("target"); // in the working folder, "link/" or "mount/"
        QTest::addColumn<bool>("itself"); // the live file, else a companion
        QTest::newRow("its journal") << "db.sqlite-journal" << false;
        QTest::newRow("its log") << "db.sqlite-wal" << false;
        QTest::newRow("its log's index") << "db.sqlite-shm" << false;
        QTest::newRow("its journal in capitals") << "DB.SQLITE-JOURNAL" << false;
        QTest::newRow("a second link to it") << "zweiter-name.sqlite" << true;
        QTest::newRow("it through a linked folder") << "link/db.sqlite" << true;
        QTest::newRow("its journal through a linked folder") << "link/db.sqlite-journal" << false;
        QTest::newRow("it through a second mount") << "mount/db.sqlite" << true;
        QTest::newRow("its journal through a second mount") << "mount/db.sqlite-journal" << false;
        // "db.sqlite" a link to daten/laden.sqlite: SQLite keeps the journal beside that file.
        QTest::newRow("the file its link leads to") << "daten/laden.sqlite" << true;
        QTest::newRow("the journal beside the file its link leads to")
            << "daten/laden.sqlite-journal" << false;
    }
    void liveFileUnderAnyNameIsNoTarget()
    {
        QFETCH(QString, target);
        QFETCH(bool, itself);
        Shell s;
        QString shopFile = s.dir.path("db.sqlite"); // the file SQLite opens
        if (target.startsWith("daten/")) {
            QSqlDatabase::database().close();
            shopFile = s.dir.path("daten/laden.sqlite");
            QVERIFY(QDir(s.dir.path()).mkdir("daten"));
            QVERIFY(QFile::rename(s.dir.path("db.sqlite"), shopFile));
            QVERIFY(QFile::link(shopFile, s.dir.path("db.sqlite")));
        }
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        QTemporaryDir elsewhere;
        QString path = s.dir.path(target);
        if (target == "zweiter-name.sqlite") {
            QVERIFY(
                ::link(QFile::encodeName(s.dir.path("db.sqlite")), QFile::encodeName(path)) == 0);
        } else if (target.startsWith("link/")) {
            QVERIFY(QFile::link(s.dir.path(), s.dir.path("link")));
        } else if (target.startsWith("mount/")) {
            // In a mount namespace of the test's own, gone with it.
            if (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(QFile::encodeName(s.dir.path()), QFile::encodeName(elsewhere.path()),
                       nullptr, MS_BIND, nullptr)
                    != 0)
                QSKIP(qPrintable("no second mount here: " + QString(strerror(errno))));
            path = elsewhere.filePath(target.mid(6));
        }
        SqliteTool other(s.dir.path("db.sqlite"));
        QVERIFY(other.run("BEGIN; UPDATE Kunde SET Name = 'X';"));
        QVERIFY(QFile::exists(shopFile + "-journal"));
        const QStringList files = QDir(s.dir.path()).entryList(QDir::Files);
        s.key("6");
        Dialogs::setNextAnswer(path);
        clickOn(s, "pushButtonSichern");

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Critical|Fehler|Daten wurden nicht gesichert.\nDie Datei " + path
                    + (itself ? " ist die Datenbank des Programms selbst."
                              : " gehört zur Datenbank des Programms: SQLite hält sie für deren "
                                "Journal oder Protokoll.")
                    + "\nBitte wählen Sie einen anderen Namen oder einen anderen Ordner." }));
        QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files), files);
        QVERIFY(other.run("COMMIT;"));
        if (target.startsWith("mount/"))
            QVERIFY(::umount(QFile::encodeName(elsewhere.path())) == 0);
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Name <> 'X'"), QVariant(0));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant("01.02.2020"));
    }

    // Nor is a backup or a restore's safety copy saved under a name SQLite takes for the
    // journal or log of another database, whether or not that one lies beside it yet: whatever
    // opens that database next would take the copy for its journal, play nothing from it and
    // delete it. Refused before anything is written, with the reason.
    void companionNameIsNoTarget_data()
    {
        QTest::addColumn<QString>("kind"); // "backup" or "safety copy"
        QTest::addColumn<QString>("target"); // in the working folder
        QTest::addColumn<QString>("database"); // whose companion SQLite takes it for
        QTest::newRow("a backup named as the journal of the backup beside it")
            << "backup"
            << "Sicherung.sqlite-journal"
            << "Sicherung.sqlite";
        QTest::newRow("a backup named as a log in capitals, on a stick without a database")
            << "backup"
            << "stick/MONTAG.SQLITE-WAL"
            << "stick/MONTAG.SQLITE";
        QTest::newRow("a backup named as the index of a log") << "backup"
                                                              << "montag-shm"
                                                              << "montag";
        QTest::newRow("a safety copy named as the journal of the backup chosen")
            << "safety copy"
            << "alt.sqlite-journal"
            << "alt.sqlite";
    }
    void companionNameIsNoTarget()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, database);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        makeFile(s.dir.path("Sicherung.sqlite"), bytes(backup));
        QVERIFY(QDir(s.dir.path()).mkdir("stick"));
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        s.key("6");
        const QStringList files = filesIn(s.dir.path()) + filesIn(s.dir.path("stick"));
        const QByteArray liveBytes = bytes(s.dir.path("db.sqlite"));
        const QString path = s.dir.path(target);
        Dialogs::takeRecords();
        if (kind == "backup") {
            Dialogs::setNextAnswer(path);
            clickOn(s, "pushButtonSichern");
        } else {
            restore(s, path, "Chef", backup);
        }

        QCOMPARE(dialogLog().last(),
            "Critical|Fehler|Daten wurden nicht gesichert.\nSQLite hielte die Datei " + path
                + " für das Journal oder Protokoll der Datenbank " + s.dir.path(database)
                + " und würde sie überschreiben oder löschen, sobald jemand diese Datenbank "
                  "öffnet.\nBitte wählen "
                  "Sie einen anderen Namen.");
        QCOMPARE(filesIn(s.dir.path()) + filesIn(s.dir.path("stick")), files);
        // Not even the date of a backup.
        QCOMPARE(bytes(s.dir.path("db.sqlite")), liveBytes);
    }

    // The safety copy of a restore fails its check, and another program takes the database the
    // moment the restore lets go of it: the live file is judged under that lock, which does not
    // pass for damage. The restore stops without offering to replace a sound database.
    void aBadCopyOfASoundDatabaseIsNoDamage()
    {
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        QTemporaryDir usb;
        const QString target = usb.filePath("sicherung.sqlite");
        s.key("6");
        Dialogs::setNextAnswer(s.dir.path("alt.sqlite"));
        clickOn(s, "pushButtonSichern");
        s.key("6");

        // The other program takes the database once it is told to, and holds it until the end.
        std::atomic<bool> ask { false };
        std::atomic<bool> release { false };
        std::atomic<bool> locked { false };
        std::thread other([&] {
            ScopedConnection connection(QStringLiteral("other"));
            QSqlDatabase db = connection.db();
            db.close();
            db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=30000");
            db.open();
            while (!ask && !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QSqlQuery query(db);
            locked = !release && query.exec("BEGIN EXCLUSIVE");
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            query.exec("ROLLBACK");
        });
        // Between the copy and its check: the copy is spoilt after its first page.
        const CopyObserver betweenCopyAndCheck([&](const QString &copy) {
            QFile file(copy);
            if (file.open(QIODevice::ReadWrite) && file.seek(4096))
                file.write(QByteArray(file.size() - 4096, 'U'));
        });
        // Let go of: the other program has the database before the judge reads it.
        ShopFile::setMomentObserver([&](ShopFile::Moment moment) {
            if (moment != ShopFile::Moment::LetGo)
                return;
            ask = true;
            for (int i = 0; i < 60000 && !locked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        restore(s, target, "Chef", s.dir.path("alt.sqlite"));
        ShopFile::setMomentObserver(nullptr);
        release = true;
        other.join();

        QVERIFY(locked);
        const QStringList log = dialogLog();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.value(0), QString("SaveFile|Daten sichern|"));
        QCOMPARE(log.value(2), QString("OpenFile|Daten wiederherstellen|"));
        QVERIFY2(log.value(3).startsWith("Critical|Fehler|Daten wurden nicht gesichert.\nDie Kopie "
                     + target + " ist fehlerhaft:\n"),
            qPrintable(log.value(3)));
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(QDir(usb.path()).entryList(QDir::Files), QStringList());
    }

    // A shop saves to the same name every evening. A journal or a log beside that name belongs
    // to the file it replaces (or to a program killed while it had it open): SQLite would play
    // it into the new backup. A database of another program at the name an earlier version
    // gave its copy is no concern of the backup's, and stays as it is.
    void leftoversDoNotSpoilTheBackup_data()
    {
        QTest::addColumn<QString>("beside"); // the database the leftovers belong to
        QTest::addColumn<bool>("wal");
        QTest::newRow("hot journal of the older file") << "sicherung.sqlite" << false;
        QTest::newRow("log of another database") << "sicherung.sqlite" << true;
        QTest::newRow("hot journal beside the former copy's name")
            << "sicherung.sqlite.tmp" << false;
        QTest::newRow("log beside the former copy's name") << "sicherung.sqlite.tmp" << true;
    }
    void leftoversDoNotSpoilTheBackup()
    {
        QFETCH(QString, beside);
        QFETCH(bool, wal);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        QTemporaryDir usb;
        const QString target = usb.filePath("sicherung.sqlite");
        QVERIFY(killedWhileWriting(usb.filePath(beside), wal));
        // The target's own leftovers go, another file's stay; no working file stays.
        QStringList files = { "sicherung.sqlite" };
        for (const QString &file : filesIn(usb.path())) {
            if (!file.startsWith("sicherung.sqlite-") && file != "sicherung.sqlite")
                files << file;
        }
        s.key("6");
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Information|Erfolg|Daten wurden erfolgreich gesichert." }));
        // The shop's data, opened read-only (as a viewer would) and for writing.
        for (const bool readOnly : { true, false }) {
            QCOMPARE(scalarIn(target, "PRAGMA quick_check", readOnly), QVariant("ok"));
            QCOMPARE(scalarIn(target, "SELECT COUNT(*) FROM Artikel", readOnly), QVariant(8));
            QCOMPARE(scalarIn(target, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Fremd'",
                         readOnly),
                QVariant(0));
        }
        QCOMPARE(filesIn(usb.path()), sorted(files));
    }

    // A leftover that cannot be removed stops the backup, names itself, and the older file
    // stays as it was.
    void leftoverThatStaysStopsTheBackup_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("beside the older file") << "sicherung.sqlite-journal";
        QTest::newRow("the older file's log") << "sicherung.sqlite-wal";
    }
    void leftoverThatStaysStopsTheBackup()
    {
        QFETCH(QString, leftover);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        QTemporaryDir usb;
        const QString target = makeFile(usb.filePath("sicherung.sqlite"), "alt");
        // A folder of that name, with a file in it: no program removes it in passing.
        QVERIFY(QDir(usb.path()).mkpath(leftover));
        makeFile(usb.filePath(leftover + "/inhalt"), "x");
        s.key("6");
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Critical|Fehler|Daten wurden nicht gesichert.\nDie Datei " + usb.filePath(leftover)
                    + " konnte nicht entfernt werden:\n"
                    + QString::fromLocal8Bit(strerror(EISDIR)) }));
        QCOMPARE(bytes(target), QByteArray("alt"));
        QCOMPARE(QDir(usb.path()).entryList(QDir::Files), QStringList("sicherung.sqlite"));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant("01.02.2020"));
    }

    // Another program takes the database while the save dialog is open, and the backup fails:
    // the box says why and what to do. The live file never held today's date, so whatever
    // the lock does next, and however the program ends, closing reminds of the backup, that
    // day and after the next start. A lock that lasts costs one short wait, with one box, on
    // the return to the menu and on the close.
    void failedBackupLeavesTheReminder_data()
    {
        QTest::addColumn<QString>("then"); // what the other program does after the failure
        QTest::addColumn<QStringList>("onClose"); // the close's boxes, each by its start
        const QString question
            = "Question|Warnung|Die Daten wurden heute noch nicht gesichert.\nWollen Sie sichern?";
        QTest::newRow("lock released") << "ROLLBACK;" << QStringList(question);
        // Reading is allowed again, writing not.
        QTest::newRow("lock eased to a reservation")
            << "ROLLBACK; PRAGMA cache_size = -200000; BEGIN IMMEDIATE; UPDATE Kunde SET Name = "
               "'Y';"
            << QStringList(question);
        QTest::newRow("lock outlasting the program")
            << ""
            << QStringList({ "Warning|SQL-Fehler|" + kLocked + "database is locked", question });
    }
    void failedBackupLeavesTheReminder()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, onClose);
        Shell s;
        QVERIFY(s.start());
        addCustomers(30000);
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        QTemporaryDir usb;
        const QString target = usb.filePath("sicherung.sqlite");
        s.key("6");
        SqliteTool other(s.dir.path("db.sqlite"));
        bool locked = false;
        OnDebugLine whileTheDialogIsOpen(target, [&] {
            locked = other.run(
                "PRAGMA cache_size = 5; BEGIN EXCLUSIVE; UPDATE Kunde SET Name = 'X' || ID;");
        });
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");
        QVERIFY(locked);
        QCOMPARE(dialogLog().value(0), QString("SaveFile|Daten sichern|"));
        QVERIFY2(dialogLog().value(1).startsWith("Critical|Fehler|Daten wurden nicht gesichert.\n"
                     + kLocked + "database is locked"),
            qPrintable(dialogLog().join('\n')));
        // The button's return to the menu, still under the lock: one wait, under the wait
        // cursor, and one box.
        const QList<Dialogs::Record> records = Dialogs::takeRecords();
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.last().title, QString("SQL-Fehler"));
        QVERIFY2(records.last().text.startsWith(kLocked + "database is locked"),
            qPrintable(records.last().text));
        QVERIFY(records.last().busy);
        QVERIFY(then.isEmpty() || other.run(then));

        // Whether the close asked these boxes, each beginning so, and closed.
        const auto closeAsks = [&](const QStringList &boxes) {
            Dialogs::takeRecords();
            for (int i = 1; i < boxes.size(); ++i)
                Dialogs::setNextAnswer(QMessageBox::Ok);
            Dialogs::setNextAnswer(QMessageBox::No);
            const bool closed = s.window->close();
            const QStringList log = dialogLog();
            bool asked = closed && log.size() == boxes.size();
            for (int i = 0; asked && i < boxes.size(); ++i)
                asked = log.at(i).startsWith(boxes.at(i));
            if (!asked)
                qWarning().noquote() << "closed:" << closed << log.join("\n---\n");
            return asked;
        };
        QVERIFY(closeAsks(onClose));
        other.kill();
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant("01.02.2020"));
        // The next start, the same day.
        QVERIFY(s.start());
        QVERIFY(closeAsks({ onClose.last() }));
    }

    // A database tool may leave the file in WAL mode, and while it keeps the file open our
    // commits stay in db.sqlite-wal. The start switches back to the rollback journal where it
    // can; the backup writes the log back before its copy, so the contract just concluded is
    // in it, or it says why it cannot.
    void walFileIsWrittenBackBeforeTheCopy_data()
    {
        QTest::addColumn<bool>("heldOpen"); // by the other program since before the start
        QTest::addColumn<bool>("oldReader"); // it reads the state before the contract
        QTest::newRow("switched back at the start") << false << false;
        QTest::newRow("held open by another program") << true << false;
        QTest::newRow("another program reading the older state") << true << true;
    }
    void walFileIsWrittenBackBeforeTheCopy()
    {
        QFETCH(bool, heldOpen);
        QFETCH(bool, oldReader);
        Shell s;
        TestWorkdir::exec("PRAGMA journal_mode = WAL"); // stored in the file
        std::unique_ptr<SqliteTool> other;
        if (heldOpen) {
            other = std::make_unique<SqliteTool>(s.dir.path("db.sqlite"));
            QVERIFY(other->run("SELECT ID FROM Kunde WHERE ID < 0;"));
        }
        QSqlDatabase::database().close(); // the program opens it itself
        QVERIFY(s.start());
        QCOMPARE(TestWorkdir::scalar("PRAGMA journal_mode").toString(),
            QString(heldOpen ? "wal" : "delete"));
        TestWorkdir::setPrinters();
        if (oldReader)
            QVERIFY(other->run("BEGIN; SELECT ID FROM Vertrag WHERE ID < 0;"));

        QVERIFY(s.enter(Qt::Key_1, "swArrive"));
        auto &page = *s.page<Anlieferung>("swArrive");
        pages::type(pages::edit(page, "lineEditNA"), "Krause");
        pages::type(pages::edit(page, "lineEditVNA"), "Lena");
        intake::addArticle(page, "Sessel", 1, "20");
        pages::click(pages::button(page, "pushButtonVertrAbsch"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Vertrag"), QVariant(1));
        QVERIFY(s.toMenu());

        QTemporaryDir usb;
        const QString target = makeFile(usb.filePath("sicherung.sqlite"), "alt");
        s.key("6");
        Dialogs::takeRecords();
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");
        const QStringList log = dialogLog();
        if (oldReader) {
            QCOMPARE(log,
                QStringList({ "SaveFile|Daten sichern|",
                    "Critical|Fehler|Daten wurden nicht gesichert.\nDas Protokoll "
                        + s.dir.path("db.sqlite-wal")
                        + " konnte nicht in die Datenbank zurückgeschrieben werden: ein anderes "
                          "Programm liest sie noch." }));
            QCOMPARE(bytes(target), QByteArray("alt"));
            return;
        }
        QCOMPARE(log,
            QStringList({ "SaveFile|Daten sichern|",
                "Information|Erfolg|Daten wurden erfolgreich gesichert." }));
        QCOMPARE(scalarIn(target, "PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(scalarIn(target, "SELECT Name FROM Kunde k JOIN Vertrag v ON v.Kunde = k.ID"),
            QVariant("Krause"));
        QCOMPARE(scalarIn(target, "SELECT Bezeichnung FROM Artikel"), QVariant("Sessel"));
        // A file of its own: in the rollback journal mode, nothing left beside it.
        QCOMPARE(scalarIn(target, "PRAGMA journal_mode"), QVariant("delete"));
        QCOMPARE(QDir(usb.path()).entryList(QDir::Files), QStringList("sicherung.sqlite"));
    }

    // The backup's working copy is a file the program creates itself: a link at the name an
    // earlier version gave its copy leads nowhere, neither into the live file nor into another
    // program's, and the backup is a file of its own.
    void backupNeverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("pointsAt"); // the link at "<target>.tmp"
        QTest::newRow("to the live file") << "db.sqlite";
        QTest::newRow("to another program's file") << "fremd.txt";
    }
    void backupNeverWritesThroughALink()
    {
        QFETCH(QString, pointsAt);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        makeFile(s.dir.path("fremd.txt"), "fremd");
        QTemporaryDir usb;
        const QString target = makeFile(usb.filePath("sicherung.sqlite"), "alt");
        const QString link = target + ".tmp";
        QVERIFY(QFile::link(s.dir.path(pointsAt), link));
        const QByteArray pointedAt = bytes(s.dir.path(pointsAt));
        s.key("6");
        Dialogs::setNextAnswer(target);
        clickOn(s, "pushButtonSichern");

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Information|Erfolg|Daten wurden erfolgreich gesichert." }));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(scalarIn(target, "PRAGMA quick_check", true), QVariant("ok"));
        QCOMPARE(scalarIn(target, "SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'", true),
            QVariant(today()));
        // The link and what it points at stay as they were; no working file stays.
        QCOMPARE(QFileInfo(link).symLinkTarget(), s.dir.path(pointsAt));
        if (pointsAt == "fremd.txt")
            QCOMPARE(bytes(s.dir.path(pointsAt)), pointedAt);
        QCOMPARE(filesIn(usb.path()), QStringList({ "sicherung.sqlite", "sicherung.sqlite.tmp" }));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Artikel"), QVariant(8));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
    }

    // Pulled out right after the success box, a stick holds the new backup: the rename into its
    // folder is on disk (the folder synced) before the live file says "backed up today". The
    // test's own fsync sees every sync of the program's.
    void backupIsOnDiskBeforeTheLiveFileIsDated()
    {
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("BackupDate", "01.02.2020");
        QTemporaryDir usb;
        const QString target = makeFile(usb.filePath("sicherung.sqlite"), "alt");
        const QString live = s.dir.path("db.sqlite");
        s.key("6");
        QList<Synced> synced;
        {
            const SyncRecorder recorder(&synced, [&] {
                return QString("live ")
                    + (bytes(live).contains(today().toLatin1()) ? "dated" : "older") + ", backup "
                    + (bytes(target).contains(today().toLatin1()) ? "new" : "older");
            });
            Dialogs::setNextAnswer(target);
            clickOn(s, "pushButtonSichern");
        }

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Information|Erfolg|Daten wurden erfolgreich gesichert." }));
        // The copy itself is synced too: none recorded means the program's calls miss the test's.
        QVERIFY2(!synced.isEmpty(), "no fsync recorded: none made, or the interposition fails");
        const QString folder = QFileInfo(usb.path()).canonicalFilePath();
        QStringList folderSyncs, all;
        for (const Synced &sync : qAsConst(synced)) {
            all << sync.path + ": " + sync.found;
            if (sync.path == folder)
                folderSyncs << sync.found;
        }
        QVERIFY2(folderSyncs.contains("live older, backup new"), qPrintable(all.join('\n')));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
    }

    // Another program holds the database while the page is entered: no count is shown (nor
    // one of an earlier visit), and the master password is read when restore or reset is
    // pressed. When it still cannot be read, one box says why, before any backup is made.
    void passwordIsReadAtThePressWhenTheEntryCouldNot_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("released"); // the lock, before the press
        QTest::addColumn<QStringList>("log");
        const QString prompt
            = "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um fortzufahren:";
        const QStringList unread = { "Critical|Fehler|Das MasterPasswort konnte nicht gelesen "
                                     "werden.\n"
            + kLocked + "database is locked Unable to execute statement" };
        QTest::newRow("restore, lock released") << "pushButtonWiederherstellen" << true
                                                << QStringList({ "SaveFile|Daten sichern|", prompt,
                                                       "OpenFile|Daten wiederherstellen|" });
        QTest::newRow("reset, lock released")
            << "pushButton" << true
            << QStringList({ prompt, "SaveFile|Daten sichern|",
                   "Warning|Fehler|Daten wurden nicht gesichert.\nVorgang abgebrochen." });
        QTest::newRow("restore, lock lasting") << "pushButtonWiederherstellen" << false << unread;
        QTest::newRow("reset, lock lasting") << "pushButton" << false << unread;
    }
    void passwordIsReadAtThePressWhenTheEntryCouldNot()
    {
        QFETCH(QString, button);
        QFETCH(bool, released);
        QFETCH(QStringList, log);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        s.key("6");
        QCOMPARE(shown(s, "label_artikel"), QString("8"));
        s.key("Esc");
        const QStringList before = dumpAll();
        SqliteTool other(s.dir.path("db.sqlite"));
        QVERIFY(other.run("BEGIN EXCLUSIVE;"));
        s.key("6");
        QCOMPARE(s.page(), QString("swBackup"));
        for (const char *label : { "label_vertrage", "label_kunden", "label_artikel" })
            QCOMPARE(shown(s, label), QString());
        Dialogs::takeRecords(); // the entry's box about the lock
        if (released)
            QVERIFY(other.run("ROLLBACK;"));
        if (button == "pushButtonWiederherstellen")
            Dialogs::setNextAnswer(s.dir.path("vorher.sqlite"));
        // The prompt; then the reset's save dialog, or the restore's open dialog, is cancelled.
        Dialogs::setNextAnswer("Chef");
        clickOn(s, qPrintable(button));

        QCOMPARE(dialogLog(), log);
        if (released)
            return;
        QCOMPARE(s.page(), QString("swBackup"));
        QVERIFY(!QFile::exists(s.dir.path("vorher.sqlite")));
        QVERIFY(other.run("ROLLBACK;"));
        s.key("Esc");
        QCOMPARE(dumpAll(), before);
    }

    void proposedName_data()
    {
        QTest::addColumn<QString>("folder"); // "usb": an existing folder
        QTest::addColumn<bool>("home");
        QTest::newRow("existing folder") << "usb" << false;
        QTest::newRow("default e:, missing here") << "e:" << true;
        QTest::newRow("empty") << "" << true;
    }
    void proposedName()
    {
        QFETCH(QString, folder);
        QFETCH(bool, home);
        Shell s;
        QVERIFY(s.start());
        QTemporaryDir usb;
        TestWorkdir::setSetting("PfadBackup", folder == "usb" ? usb.path() : folder);
        s.key("6");
        clickOn(s, "pushButtonSichern"); // unscripted: cancelled
        const QVariantMap call = Dialogs::lastCall();
        QCOMPARE(call.value("filter").toString(), QString("Database (*.sqlite)"));
        const QFileInfo proposed(call.value("dir").toString());
        QCOMPARE(proposed.absolutePath(), home ? QDir::homePath() : usb.path());
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_Velarix_Backup\\."
                                    "sqlite$")
                     .match(proposed.fileName())
                     .hasMatch(),
            qPrintable(proposed.fileName()));
        QVERIFY(proposed.fileName().startsWith(QDate::currentDate().toString("yyyy-MM-dd_")));
    }

    // Nothing saved: the previous date stays, so the reminder still comes.
    void unsavedBackupKeepsThePreviousDate_data()
    {
        QTest::addColumn<QString>("target"); // empty: cancelled
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("page");
        const QStringList refused
            = { "SaveFile|Daten sichern|", "Critical|Fehler|Daten wurden nicht gesichert." };
        QTest::newRow("cancelled") << "" << QStringList("SaveFile|Daten sichern|") << "swBackup";
        QTest::newRow("the live file")
            << "db.sqlite"
            << QStringList({ refused.first(),
                   refused.last()
                       + "\nDie Datei WORKDIR/db.sqlite ist die Datenbank des Programms "
                         "selbst.\nBitte wählen Sie einen anderen Namen oder einen anderen "
                         "Ordner." })
            << "swMenu";
        // WORKDIR stands for the test's working folder.
        QTest::newRow("missing folder")
            << "fehlt/x.sqlite"
            << QStringList({ refused.first(),
                   refused.last()
                       + "\nDie Datei WORKDIR/fehlt/x.sqlite konnte nicht geschrieben "
                         "werden:\n"
                       + QString::fromLocal8Bit(strerror(ENOENT)) })
            << "swMenu";
    }
    void unsavedBackupKeepsThePreviousDate()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, log);
        QFETCH(QString, page);
        for (const bool rowPresent : { true, false }) {
            Shell s;
            QVERIFY(s.start());
            const ShopFixture shop;
            if (rowPresent)
                TestWorkdir::setSetting("BackupDate", "01.02.2020");
            else
                TestWorkdir::removeSetting("BackupDate");
            s.key("6");
            if (!target.isEmpty())
                Dialogs::setNextAnswer(s.dir.path(target));
            clickOn(s, "pushButtonSichern");
            QCOMPARE(dialogLog(), QStringList(log).replaceInStrings("WORKDIR", s.dir.path()));
            QCOMPARE(s.page(), page);
            if (!s.dbOpen())
                s.key("Esc");
            QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
            QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Artikel"), QVariant(8));
            QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten WHERE Name = "
                                         "'BackupDate' AND Wert = '01.02.2020'"),
                QVariant(rowPresent ? 1 : 0));
            QCOMPARE(
                TestWorkdir::scalar("SELECT COUNT(*) FROM Systemdaten WHERE Name = 'BackupDate'"),
                QVariant(rowPresent ? 1 : 0));
        }
    }
    // The backup before the restore may have any name the user gives it, also one beside the
    // live file that the restore's own working copy once had: that copy is a file the program
    // creates itself, and never takes another's place.
    void restoreSwapsTheData_data()
    {
        QTest::addColumn<QString>("before"); // in the backup folder, or beside the live file
        QTest::newRow("in the backup folder") << "usb/vorher.sqlite";
        QTest::newRow("beside the live file, as db.sqlite.restore") << "db.sqlite.restore";
    }
    void restoreSwapsTheData()
    {
        QFETCH(QString, before);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        QTemporaryDir usb;
        TestWorkdir::setSetting("PfadBackup", usb.path());
        s.key("6");
        Dialogs::setNextAnswer(usb.filePath("alt.sqlite"));
        clickOn(s, "pushButtonSichern");
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        TestWorkdir::exec("UPDATE Systemdaten SET Wert = '01.01.2020' WHERE Name = 'BackupDate'");
        // The intake page keeps its customers between entries; the restored ones replace them.
        const auto listedOnIntake = [&s] {
            if (!s.enter(Qt::Key_1, "swArrive"))
                return QList<int>();
            auto *search = s.field("swArrive", "lineEditSearch");
            search->setFocus();
            pages::type(search, "e");
            const QList<int> ids
                = pages::listedIds(*s.field<QListWidget>("swArrive", "listWidget"));
            s.toMenu();
            return ids;
        };
        QCOMPARE(listedOnIntake(), QList<int>({ 2, 1, 3 }));

        s.key("6");
        const QString backupBefore
            = before.startsWith("usb/") ? usb.filePath(before.mid(4)) : s.dir.path(before);
        QVariantMap openDialog;
        Dialogs::setRecordHook([&](const Dialogs::Record &record) {
            if (record.kind == Dialogs::Kind::OpenFile)
                openDialog = Dialogs::lastCall();
        });
        restore(s, backupBefore, "Chef", usb.filePath("alt.sqlite"));
        Dialogs::setRecordHook({});

        QCOMPARE(dialogLog(),
            QStringList({ "SaveFile|Daten sichern|",
                "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um fortzufahren:",
                "OpenFile|Daten wiederherstellen|",
                "Information|Erfolg|Daten wurden erfolgreich gesichert." }));
        QCOMPARE(openDialog.value("dir").toString(), usb.path());
        QCOMPARE(openDialog.value("filter").toString(), QString("Database (*.sqlite)"));
        QCOMPARE(s.page(), QString("swMenu"));
        QVERIFY(s.dbOpen());
        QCOMPARE(TestWorkdir::scalar(
                     "SELECT group_concat(Name) FROM (SELECT Name FROM Kunde ORDER BY ID)"),
            QVariant("Muster,Beispiel"));
        QCOMPARE(listedOnIntake(), QList<int>({ 2, 1 }));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'"),
            QVariant(today()));
        // The backup before the restore holds what was replaced; no working file stays.
        QCOMPARE(scalarIn(backupBefore, "SELECT COUNT(*) FROM Kunde", true), QVariant(3));
        QCOMPARE(QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files),
            sorted(QStringList({ "db.sqlite", before }).filter(QRegularExpression("^db"))));
    }

    // The live file stays exactly as the backup before the restore found it, and the box
    // says why.
    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("source"); // empty: the open dialog cancelled
        QTest::addColumn<QString>("last"); // how the last box begins; %1 the working folder
        const QString refused = "Critical|Fehler|Daten wurden nicht wiederhergestellt.\n";
        QTest::newRow("a text file") << "Chef"
                                     << "kaputt.sqlite"
                                     << refused
                + "Die Datei %1/kaputt.sqlite ist keine Datenbank dieses Programms.\nfile "
                  "is not a database";
        QTest::newRow("SQLite without the shop's tables")
            << "Chef"
            << "fremd.sqlite"
            << refused + "Die Datei %1/fremd.sqlite ist keine Datenbank dieses Programms.";
        QTest::newRow("a damaged backup")
            << "Chef"
            << "kaputt2.sqlite"
            << refused + "Die Datei %1/kaputt2.sqlite ist beschädigt:\n*** in database main ***";
        QTest::newRow("the live file")
            << "Chef"
            << "db.sqlite"
            << refused + "Die Datei %1/db.sqlite ist die Datenbank des Programms selbst.";
        QTest::newRow("a missing file") << "Chef"
                                        << "fehlt.sqlite"
                                        << refused
                + "Die Datei %1/fehlt.sqlite konnte nicht gelesen werden:\nDie Datei ist nicht "
                  "vorhanden.\n";
        QTest::newRow("a link that leads nowhere") << "Chef"
                                                   << "verweis.sqlite"
                                                   << refused
                + "Die Sicherung %1/verweis.sqlite ist eine Verknüpfung, die zu keiner Datei "
                  "führt: %1/archiv/fehlt.sqlite ist nicht vorhanden.";
        QTest::newRow("a link into a folder the clerk may not enter") << "Chef"
                                                                      << "verborgen.sqlite"
                                                                      << refused
                + "Die Datei %1/verborgen.sqlite konnte nicht gelesen werden:\nDas Programm darf "
                  "diese Datei nicht lesen.\n";
        QTest::newRow("a file the clerk may not read") << "Chef"
                                                       << "gesperrt.sqlite"
                                                       << refused
                + "Die Datei %1/gesperrt.sqlite konnte nicht gelesen werden:\nDas Programm darf "
                  "diese Datei nicht lesen.\n";
        // SQLite would wait on a pipe for ever; the restore never opens one.
        QTest::newRow("a pipe for the journal beside the backup") << "Chef"
                                                                  << "rohr.sqlite"
                                                                  << refused
                + "Die Datei %1/rohr.sqlite-journal neben der Sicherung konnte nicht gelesen "
                  "werden:\nDie Datei %1/rohr.sqlite-journal ist keine gewöhnliche Datei.";
        QTest::newRow("a pipe for the log beside the backup") << "Chef"
                                                              << "leitung.sqlite"
                                                              << refused
                + "Die Datei %1/leitung.sqlite-wal neben der Sicherung konnte nicht gelesen "
                  "werden:\nDie Datei %1/leitung.sqlite-wal ist keine gewöhnliche Datei.";
        // SQLite opens no journal or log through a link, nor the database beside one: here
        // links to another database's hot journal and to another's log of commits.
        const QString linked = "Die Datei %1/%2 neben der Sicherung konnte nicht gelesen "
                               "werden:\nDie Datei %1/%2 ist eine Verknüpfung: SQLite öffnet "
                               "eine solche Datei nicht, und die Datenbank neben ihr auch nicht.";
        QTest::newRow("a link for the journal beside the backup")
            << "Chef"
            << "verknuepft.sqlite" << refused + linked.arg("%1", "verknuepft.sqlite-journal");
        QTest::newRow("a link for the log beside the backup")
            << "Chef"
            << "verbunden.sqlite" << refused + linked.arg("%1", "verbunden.sqlite-wal");
        QTest::newRow("a link for the index of the log beside the backup") << "Chef"
                                                                           << "indiziert.sqlite"
                                                                           << refused
                + "Die Datei %1/indiziert.sqlite-wal neben der Sicherung konnte nicht gelesen "
                  "werden:\nSQLite liest sie nur mit ihrem Index %1/indiziert.sqlite-shm, und "
                  "der ist eine Verknüpfung: SQLite öffnet ihn nicht, und die Datenbank auch "
                  "nicht.";
        QTest::newRow("wrong password")
            << "chef"
            << "alt.sqlite"
            << "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um fortzufahren:";
        QTest::newRow("open dialog cancelled") << "Chef"
                                               << ""
                                               << "OpenFile|Daten wiederherstellen|";
    }
    void restoreRefusals()
    {
        QFETCH(QString, password);
        QFETCH(QString, source);
        QFETCH(QString, last);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        makeFile(s.dir.path("kaputt.sqlite"), "Das ist keine Datenbank.\n");
        scalarIn(s.dir.path("fremd.sqlite"), "CREATE TABLE Kunde (ID INTEGER)");
        s.key("6");
        Dialogs::setNextAnswer(s.dir.path("alt.sqlite"));
        clickOn(s, "pushButtonSichern");
        const QByteArray backup = bytes(s.dir.path("alt.sqlite"));
        // Its list of tables intact, everything after the first page overwritten.
        makeFile(s.dir.path("kaputt2.sqlite"),
            backup.left(4096) + QByteArray(backup.size() - 4096, 'U'));
        makeFile(s.dir.path("gesperrt.sqlite"), backup);
        makeFile(s.dir.path("rohr.sqlite"), backup);
        makeFile(s.dir.path("leitung.sqlite"), backup);
        QVERIFY(::mkfifo(QFile::encodeName(s.dir.path("rohr.sqlite-journal")), 0644) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(s.dir.path("leitung.sqlite-wal")), 0644) == 0);
        if (source == "verknuepft.sqlite" || source == "verbunden.sqlite") {
            const bool wal = source == "verbunden.sqlite";
            const QString other = s.dir.path("fremd2.sqlite");
            const QString companion = wal ? "-wal" : "-journal";
            QVERIFY(killedWhileWriting(other, wal));
            makeFile(s.dir.path(source), backup);
            QVERIFY(QFile::link(other + companion, s.dir.path(source) + companion));
        }
        if (source == "indiziert.sqlite") {
            const QString indexed = makeFile(s.dir.path(source), backup);
            qint64 logSize = 0;
            QVERIFY(addLogOfCommits(indexed, &logSize) > 0);
            QFile::remove(indexed + "-shm");
            QVERIFY(QFile::link(s.dir.path("anderswo-shm"), indexed + "-shm"));
        }
        QVERIFY(QFile::link(s.dir.path("archiv/fehlt.sqlite"), s.dir.path("verweis.sqlite")));
        QVERIFY(QDir(s.dir.path()).mkdir("geheim"));
        makeFile(s.dir.path("geheim/alt.sqlite"), backup);
        QVERIFY(QFile::link(s.dir.path("geheim/alt.sqlite"), s.dir.path("verborgen.sqlite")));
        QVERIFY(makeOthers(s.dir.path("geheim")));
        const auto opened
            = qScopeGuard([&] { ::chmod(QFile::encodeName(s.dir.path("geheim")), 0700); });
        s.key("6");
        const QStringList files = filesIn(s.dir.path());
        const QByteArray liveBytes = bytes(s.dir.path("db.sqlite"));
        g_unreadableFile = QFile::encodeName(s.dir.path("gesperrt.sqlite"));
        {
            const AsClerk clerk;
            restore(s, s.dir.path("vorher.sqlite"), password,
                source.isEmpty() ? QString() : s.dir.path(source));
        }
        g_unreadableFile.clear();

        QVERIFY2(
            dialogLog().last().startsWith(last.arg(s.dir.path())), qPrintable(dialogLog().last()));
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(s.dir.path("db.sqlite")), liveBytes);
        // The backup before the restore is made with it, so none is; no working file stays.
        QCOMPARE(filesIn(s.dir.path()), sorted(files));
    }

    // A journal or log beside the shop that is a link keeps SQLite from opening the shop at
    // all, whatever the link leads to: the restore writes nothing and says which file it is.
    void linkBesideTheShopIsNamed_data()
    {
        QTest::addColumn<QString>("companion");
        QTest::newRow("a link for the journal") << "-journal";
        QTest::newRow("a link for the log") << "-wal";
    }
    void linkBesideTheShopIsNamed()
    {
        QFETCH(QString, companion);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        const QString live = s.dir.path("db.sqlite");
        s.key("6");
        // Come while the page is shown, as a sync tool or another program may put it there.
        QVERIFY(
            QFile::link(makeFile(s.dir.path("anderswo"), QByteArray(5000, 'X')), live + companion));
        const QStringList files = filesIn(s.dir.path());
        const QByteArray liveBytes = bytes(live);
        // Nor does SQLite itself.
        QVERIFY(!scalarIn(live, "SELECT COUNT(*) FROM Kunde", true).isValid());
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);

        QCOMPARE(dialogLog().last(),
            "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nNeben der Datenbank " + live
                + " liegt " + live + companion + ", die SQLite nicht öffnen kann:\nDie Datei "
                + live + companion
                + " ist eine Verknüpfung: SQLite öffnet eine solche Datei nicht, und die "
                  "Datenbank neben ihr auch nicht.\nSolange das so ist, wird sie nicht ersetzt.");
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(live), liveBytes);
        QCOMPARE(filesIn(s.dir.path()), files);
    }

    // A backup on a read-only medium (a stick with its write protection on) cannot be held
    // for writing while it is copied: a reader's lock keeps writers out, and it is restored.
    void restoreFromAReadOnlyMedium()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        QTemporaryDir stick, readOnly;
        QVERIFY(QFile::copy(backup, stick.filePath("montag.sqlite")));
        // In a mount namespace of the test's own, gone with it.
        if (!enterOwnMountNamespace()
            || ::mount(QFile::encodeName(stick.path()), QFile::encodeName(readOnly.path()), nullptr,
                   MS_BIND, nullptr)
                != 0
            || ::mount(nullptr, QFile::encodeName(readOnly.path()), nullptr,
                   MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                != 0)
            QSKIP(qPrintable("no read-only mount here: " + QString(strerror(errno))));
        const QString chosen = readOnly.filePath("montag.sqlite");
        s.key("6");
        restore(s, s.dir.path("vorher.sqlite"), "Chef", chosen);
        QVERIFY(::umount(QFile::encodeName(readOnly.path())) == 0);

        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Name = 'Neu'"), QVariant(0));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
    }

    // A program in the middle of its write keeps the database: the restore would remove its
    // journal and put another file in its place, and its commit would be lost. So does one that
    // merely holds the file open in WAL mode: its next commit would go into the old file. The
    // box says what to do; the live file and the other program's write stay whole.
    void restoreWaitsForAWriter_data()
    {
        QTest::addColumn<QString>("before"); // what the other program does before the restore
        QTest::addColumn<QString>("companion"); // what that leaves beside the live file
        QTest::addColumn<QString>("after"); // and then
        QTest::newRow("in the middle of a write") << "BEGIN; UPDATE Kunde SET Name = 'X';"
                                                  << "-journal"
                                                  << "COMMIT;";
        QTest::newRow("holding the file open in WAL mode")
            << ".output /dev/null\nPRAGMA journal_mode = WAL;\nSELECT COUNT(*) FROM Kunde;\n"
               ".output stdout\n"
            << "-wal"
            << "UPDATE Kunde SET Name = 'X';";
    }
    void restoreWaitsForAWriter()
    {
        QFETCH(QString, before);
        QFETCH(QString, companion);
        QFETCH(QString, after);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        s.key("6");
        Dialogs::setNextAnswer(s.dir.path("alt.sqlite"));
        clickOn(s, "pushButtonSichern");
        SqliteTool other(s.dir.path("db.sqlite"));
        QVERIFY(other.run(before));
        QVERIFY(QFile::exists(s.dir.path("db.sqlite" + companion)));
        struct stat live;
        QVERIFY(::stat(QFile::encodeName(s.dir.path("db.sqlite")), &live) == 0);
        const QByteArray liveBytes = bytes(s.dir.path("db.sqlite"));
        s.key("6");
        const QStringList files = filesIn(s.dir.path());
        restore(s, s.dir.path("vorher.sqlite"), "Chef", s.dir.path("alt.sqlite"));

        const QString last = dialogLog().last();
        QVERIFY2(last.startsWith("Critical|Fehler|Daten wurden nicht wiederhergestellt.\n" + kLocked
                     + "database is locked"),
            qPrintable(last));
        QCOMPARE(s.page(), QString("swBackup"));
        struct stat now;
        QVERIFY(::stat(QFile::encodeName(s.dir.path("db.sqlite")), &now) == 0);
        QCOMPARE(now.st_ino, live.st_ino);
        if (companion == "-journal") // the log was written back before the backup's copy
            QCOMPARE(bytes(s.dir.path("db.sqlite")), liveBytes);
        // No working file stays.
        QCOMPARE(filesIn(s.dir.path()), sorted(files));
        QVERIFY(other.run(after));
        s.key("Esc");
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Name <> 'X'"), QVariant(0));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(2));
    }

    // A shop too damaged for SQLite to write into is replaced whole, but not while another
    // program holds it or has left changes beside it, whatever its damaged header says: one in
    // WAL mode would go on committing into the old file, one in the middle of a write would lose
    // its journal and its commit, a killed one's log holds commits. Nothing is deleted or
    // renamed, and the box names the other program.
    void damagedFileHeldByAnotherIsKept_data()
    {
        QTest::addColumn<QString>("other"); // what the other program does
        QTest::addColumn<QString>("damage"); // "header": the first 100 bytes, "tables": the rest
                                             // of the first page
        QTest::addColumn<QString>("companion"); // what it leaves beside the live file
        QTest::addColumn<QString>("told"); // in the last box; %1 the live file
        const QString held = "Ein anderes Programm hat die Datenbank %1 geöffnet.\nSolange es "
                             "sie offen hält, wird sie nicht ersetzt";
        QTest::newRow("in WAL mode, its header damaged") << "wal"
                                                         << "header"
                                                         << "-wal" << held;
        QTest::newRow("in WAL mode, its tables damaged") << "wal"
                                                         << "tables"
                                                         << "-wal" << held;
        QTest::newRow("in the middle of a write, its header damaged") << "write"
                                                                      << "header"
                                                                      << "-journal" << held;
        // Come while nobody held it, after SQLite last looked at the file.
        QTest::newRow("a log left beside it, its header damaged")
            << "left"
            << "header"
            << "-wal"
            << "Neben der Datenbank %1 liegt %1-wal: ein anderes Programm hat in sie "
               "geschrieben";
    }
    void damagedFileHeldByAnotherIsKept()
    {
        QFETCH(QString, other);
        QFETCH(QString, damage);
        QFETCH(QString, companion);
        QFETCH(QString, told);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        QSqlDatabase::database().close();
        const QString live = s.dir.path("db.sqlite");
        SqliteTool tool(live);
        const QString wal = ".output /dev/null\nPRAGMA journal_mode = WAL;\nPRAGMA "
                            "wal_autocheckpoint = 0;\n.output stdout\n";
        const QString inserts = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 200) INSERT INTO Kunde (Name, Vorname) SELECT 'Fremd', "
                                "i FROM n;";
        if (other == "write")
            QVERIFY(tool.run("BEGIN; " + inserts));
        else if (other == "wal")
            QVERIFY(tool.run(wal + inserts));
        {
            QFile file(live);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == "header")
                QVERIFY(file.write(QByteArray(100, 'U')) == 100);
            else
                QVERIFY(file.seek(100) && file.write(QByteArray(3996, 'U')) == 3996);
        }
        struct stat before;
        QVERIFY(::stat(QFile::encodeName(live), &before) == 0);
        const QByteArray liveBytes = bytes(live);
        QByteArray besideBytes = bytes(live + companion);
        QVERIFY(!besideBytes.isEmpty() || other == "left");

        s.key("6");
        QStringList files = filesIn(s.dir.path());
        if (other == "left") {
            // A program killed in WAL mode while the clerk answered, its log's index since gone:
            // a log with frames, which SQLite would write into the file.
            const QString killed = s.dir.path("anderes.sqlite");
            QVERIFY(killedWhileWriting(killed, true));
            besideBytes = bytes(killed + companion);
            QVERIFY(QFile::remove(killed) && QFile::remove(killed + companion)
                && QFile::remove(killed + "-shm"));
            files = sorted(filesIn(s.dir.path()) << "db.sqlite" + companion);
            ShopFile::setMomentObserver([&](ShopFile::Moment moment) {
                if (moment == ShopFile::Moment::ReplacingWhole)
                    makeFile(live + companion, besideBytes);
            });
        }
        restoreOverDamage(s, backup);
        ShopFile::setMomentObserver(nullptr);

        const QStringList log = dialogLog();
        QVERIFY(damageAskedAfter(log.mid(0, 5), 3));
        QCOMPARE(log.size(), 6);
        QVERIFY2(log.last().startsWith("Critical|Fehler|Daten wurden nicht wiederhergestellt.\n"),
            qPrintable(log.last()));
        QVERIFY2(log.last().contains(told.arg(live)), qPrintable(log.last()));
        QCOMPARE(s.page(), QString("swBackup"));
        struct stat after;
        QVERIFY(::stat(QFile::encodeName(live), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(bytes(live), liveBytes);
        QCOMPARE(bytes(live + companion), besideBytes);
        QCOMPARE(filesIn(s.dir.path()), files);
        // The other program writes on into the shop's file.
        if (other != "left")
            QVERIFY(tool.run(other == "write" ? QString("COMMIT;") : inserts));
    }

    // Before a damaged shop is replaced whole, what lies beside its file is judged as SQLite
    // judges it: what SQLite would not play (the journal a program in PERSIST mode keeps, the
    // empty one of TRUNCATE mode, a log of a write cut off before its commit, the journal of a
    // commit across databases that stood: its super-journal is gone) is no change of another
    // program's, while the journal of a write cut off and a log of commits are, and keep the
    // shop. A shop reached through a link is rescued at the file the link leads to, beside which
    // SQLite keeps its journal: the link stays the shop's name.
    void rescueJudgesWhatLiesBesideAsSqliteDoes_data()
    {
        QTest::addColumn<bool>("linked"); // "db.sqlite" a link to daten/laden.sqlite
        QTest::addColumn<QString>("beside"); // what another program left, or nothing
        QTest::addColumn<bool>("rescued");
        QTest::newRow("a persisted journal beside it") << false << "persisted" << true;
        QTest::newRow("an empty journal beside it") << false << "empty" << true;
        // Come while nobody held it, after SQLite last looked at the file.
        QTest::newRow("a log of a write cut off before its commit beside it")
            << false << "uncommitted log" << true;
        QTest::newRow("a journal whose super-journal is gone beside it")
            << false << "super-journal gone" << true;
        // A header SQLite does not read: it plays nothing back, and deletes it.
        QTest::newRow("a journal of 5000 bytes of X beside it") << false << "headerless" << true;
        QTest::newRow("the journal of a write cut off beside it") << false << "cut off" << false;
        QTest::newRow("a log of commits beside it") << false << "log" << false;
        QTest::newRow("a journal whose super-journal is still there beside it")
            << false << "super-journal there" << false;
        // SQLite opens none through a link, nor the database beside it, whatever it leads to
        // (here 5000 bytes of X, which it would take for no journal and no log).
        QTest::newRow("a link for the journal beside it") << false << "linked journal" << false;
        QTest::newRow("a link for the log beside it") << false << "linked log" << false;
        QTest::newRow("reached through a link") << true << "" << true;
        QTest::newRow("reached through a link, the journal of a write cut off beside its file")
            << true << "cut off" << false;
    }
    void rescueJudgesWhatLiesBesideAsSqliteDoes()
    {
        QFETCH(bool, linked);
        QFETCH(QString, beside);
        QFETCH(bool, rescued);
        Shell s;
        const QString live = s.dir.path("db.sqlite");
        QString shop = live; // the file SQLite opens
        if (linked) {
            // The shop on another disk, as the program finds it when it starts.
            QSqlDatabase::database().close();
            shop = s.dir.path("daten/laden.sqlite");
            QVERIFY(QDir(s.dir.path()).mkdir("daten"));
            QVERIFY(QFile::rename(live, shop));
            QVERIFY(QFile::link(shop, live));
        }
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        QSqlDatabase::database().close();
        const bool inWal = beside.endsWith("log");
        const QString companion = inWal ? "-wal" : "-journal";
        const bool linkedBeside = beside.startsWith("linked");
        const QString linkTarget = s.dir.path("anderswo" + companion);
        if (beside == "headerless")
            makeFile(shop + companion, QByteArray(5000, 'X'));
        else if (linkedBeside)
            QVERIFY(QFile::link(makeFile(linkTarget, QByteArray(5000, 'X')), shop + companion));
        else if (!beside.isEmpty()) {
            // Through the shop's name, as another program is pointed at it.
            SqliteTool other(live);
            const QString customers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM n WHERE i < 20000) INSERT INTO Kunde (Name, Vorname) "
                                      "SELECT 'Fremd', i FROM n;";
            const QString mode = beside == "persisted" ? "PERSIST"
                : beside == "empty"                    ? "TRUNCATE"
                : inWal                                ? "WAL"
                                                       : "DELETE";
            QVERIFY(other.run(".output /dev/null\nPRAGMA journal_mode = " + mode
                + ";\nPRAGMA wal_autocheckpoint = 0;\n.output stdout\n"));
            if (beside == "log")
                QVERIFY(other.run(customers));
            else if (beside == "uncommitted log")
                QVERIFY(other.run("PRAGMA cache_size = 5; BEGIN; " + customers));
            else if (beside == "cut off" || beside.startsWith("super-journal"))
                QVERIFY(other.run(
                    customers + "PRAGMA cache_size = 5; BEGIN; UPDATE Kunde SET Ort = 'HALB';"));
            else
                QVERIFY(other.run(customers));
            if (beside != "persisted" && beside != "empty")
                other.kill();
        }
        if (beside.startsWith("super-journal")) {
            // Gone once the commit stood; there while it had not.
            const QString superJournal = s.dir.path("anderes.sqlite-mj1A2B3C4D");
            QFile journal(shop + companion);
            QVERIFY(journal.open(QIODevice::Append));
            QVERIFY(journal.write(superJournalRecord(QFile::encodeName(superJournal))) > 0);
            if (beside == "super-journal there")
                makeFile(superJournal, QFile::encodeName(shop + companion));
        }
        const QByteArray besideBytes = bytes(shop + companion);
        QVERIFY(beside.isEmpty() || besideBytes.size() > 0 || beside == "empty");
        QVERIFY(beside != "empty" || QFile::exists(shop + companion));
        QVERIFY(!linked || !QFileInfo::exists(live + companion));
        const bool comesLater = !beside.isEmpty() && beside != "persisted" && beside != "empty";
        if (comesLater) {
            // Put back once the restore is past its last look at the file, its log's index gone.
            QVERIFY(QFile::remove(shop + companion));
            QFile::remove(shop + "-shm");
            ShopFile::setMomentObserver([&](ShopFile::Moment moment) {
                if (moment != ShopFile::Moment::ReplacingWhole)
                    return;
                if (linkedBeside)
                    QFile::link(linkTarget, shop + companion);
                else
                    makeFile(shop + companion, besideBytes);
            });
        }
        {
            QFile file(shop);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(QByteArray(100, 'U')) == 100);
        }
        struct stat before;
        QVERIFY(::stat(QFile::encodeName(shop), &before) == 0);
        const QByteArray damagedBytes = bytes(shop);
        const QString shopFolder = QFileInfo(shop).absolutePath();
        const auto files = [&] {
            QStringList all = filesIn(s.dir.path());
            for (const QString &name : filesIn(shopFolder))
                all << QDir(s.dir.path()).relativeFilePath(QDir(shopFolder).filePath(name));
            all.removeDuplicates();
            return sorted(all);
        };
        s.key("6");
        QStringList filesBefore = files();
        if (comesLater)
            filesBefore
                = sorted(filesBefore << QDir(s.dir.path()).relativeFilePath(shop + companion));

        restoreOverDamage(s, backup);
        ShopFile::setMomentObserver(nullptr);

        const QStringList log = dialogLog();
        QVERIFY(damageAskedAfter(log.mid(0, 5), 3));
        if (linked)
            QCOMPARE(QFileInfo(live).symLinkTarget(), shop);
        if (!rescued) {
            QCOMPARE(log.size(), 6);
            QVERIFY2(log.last().startsWith("Critical|Fehler|Daten wurden nicht "
                                           "wiederhergestellt.\n")
                    && log.last().contains(shop + companion)
                    && log.last().contains("Verknüpfung") == linkedBeside,
                qPrintable(log.last()));
            QCOMPARE(s.page(), QString("swBackup"));
            struct stat after;
            QVERIFY(::stat(QFile::encodeName(shop), &after) == 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(bytes(shop), damagedBytes);
            QCOMPARE(bytes(shop + companion), besideBytes);
            QCOMPARE(files(), filesBefore);
            return;
        }
        QVERIFY2(log.size() == 5, qPrintable(log.last()));
        QCOMPARE(s.page(), QString("swMenu"));
        const QString names = "SELECT group_concat(Name) FROM (SELECT Name FROM Kunde ORDER BY ID)";
        QCOMPARE(scalarIn(shop, "PRAGMA integrity_check", true), QVariant("ok"));
        QCOMPARE(scalarIn(shop, names, true), QVariant("Muster,Beispiel"));
        QCOMPARE(TestWorkdir::scalar(names), QVariant("Muster,Beispiel"));
        // What SQLite would not play beside the old file may go with it or stay.
        QStringList filesAfter = files();
        filesBefore.removeAll("db.sqlite" + companion);
        filesAfter.removeAll("db.sqlite" + companion);
        QCOMPARE(filesAfter, filesBefore);
    }

    // A rescue that cannot give the new file the shop's owner, group and mode (only root may
    // give a file away) replaces nothing, and its box names the shop's file and why, not the
    // chosen backup nor a working file.
    void rescueThatCannotKeepTheOwnerSaysWhy()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        QSqlDatabase::database().close();
        const QString live = s.dir.path("db.sqlite");
        {
            QFile file(live);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(QByteArray(100, 'U')) == 100);
        }
        const QByteArray damaged = bytes(live);
        s.key("6");
        const QStringList files = filesIn(s.dir.path());
        g_refusedChown = true;
        restoreOverDamage(s, backup);
        g_refusedChown = false;

        const QStringList log = dialogLog();
        QVERIFY(damageAskedAfter(log.mid(0, 5), 3));
        QCOMPARE(log.size(), 6);
        QCOMPARE(log.last(),
            "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Datenbank " + live
                + " wird nicht ersetzt: die neue Datei kann nicht mit ihrem Besitzer, ihrer "
                  "Gruppe und ihren Rechten angelegt werden.\n"
                + (::geteuid() != 0 ? "Einer Datei einen anderen Besitzer geben darf nur ein "
                                      "Programm, das als Administrator (root) läuft.\n"
                                    : "")
                + "Das Programm darf hier nicht schreiben.\n"
                + QString::fromLocal8Bit(std::strerror(EPERM)));
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(live), damaged);
        QCOMPARE(filesIn(s.dir.path()), files);
    }

    // A damaged database cannot be backed up, yet it is what a restore is for: after the
    // failed safety copy the user decides whether it is replaced. With the settings damaged
    // the master password cannot be read, at the entry nor at the press: the one of the chosen
    // backup is asked for instead. A copy that cannot take its date is judged like one that
    // fails its check.
    void damagedDatabaseIsReplacedWhenTheUserSaysSo_data()
    {
        QTest::addColumn<QString>("damaged"); // "customers" or "settings"
        QTest::addColumn<bool>("yes");
        QTest::newRow("customers, yes") << "customers" << true;
        QTest::newRow("customers, no") << "customers" << false;
        QTest::newRow("settings, yes") << "settings" << true;
        QTest::newRow("settings, no") << "settings" << false;
    }
    void damagedDatabaseIsReplacedWhenTheUserSaysSo()
    {
        QFETCH(QString, damaged);
        QFETCH(bool, yes);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        addCustomers(30000);
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        s.key("6");
        const QString good = s.dir.path("alt.sqlite");
        Dialogs::setNextAnswer(good);
        clickOn(s, "pushButtonSichern");
        // The main window reads the file afresh at the next entry, as after a start.
        QSqlDatabase::database().close();
        if (damaged == "settings") {
            QVERIFY(spoilRootPage(s.dir.path("db.sqlite"), "Systemdaten"));
        } else {
            // The last 64 KiB are customers' pages, far from the settings.
            QFile live(s.dir.path("db.sqlite"));
            QVERIFY(live.open(QIODevice::ReadWrite) && live.seek(live.size() - 65536)
                && live.write(QByteArray(65536, 'U')) == 65536);
        }
        const QByteArray damagedBytes = bytes(s.dir.path("db.sqlite"));
        s.key("6");
        Dialogs::takeRecords();
        Dialogs::setNextAnswer(s.dir.path("vorher.sqlite"));
        if (damaged == "customers")
            Dialogs::setNextAnswer("Chef");
        Dialogs::setNextAnswer(good);
        if (damaged == "settings")
            Dialogs::setNextAnswer("Chef");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        clickOn(s, "pushButtonWiederherstellen");

        const QStringList log = dialogLog();
        QStringList asked = { "SaveFile|Daten sichern|", "OpenFile|Daten wiederherstellen|" };
        if (damaged == "customers")
            asked.insert(
                1, "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um fortzufahren:");
        else
            asked.append(kBackupsPassword);
        QCOMPARE(log.mid(0, 3), asked);
        QVERIFY(damageAskedAfter(log, 3));
        QVERIFY(!QFile::exists(s.dir.path("vorher.sqlite")));
        // No working file stays.
        QCOMPARE(QDir(s.dir.path()).entryList({ "db.sqlite*", "vorher*" }, QDir::Files),
            QStringList("db.sqlite"));
        if (!yes) {
            // Return alone does not give the data away.
            QCOMPARE(Dialogs::lastCall().value("defaultButton").toInt(), int(QMessageBox::No));
            QCOMPARE(s.page(), QString("swBackup"));
            QCOMPARE(bytes(s.dir.path("db.sqlite")), damagedBytes);
            return;
        }
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(30002));
        QCOMPARE(TestWorkdir::scalar("SELECT Wert FROM Systemdaten WHERE Name = 'MasterPasswort'"),
            QVariant("Chef"));
    }

    // A file too damaged to give its master password is no proof of who is at the counter:
    // the restore compares what is typed with the password of the chosen backup (none there:
    // the empty one), and without it replaces nothing. The backup page's entry says what the
    // damage means, once.
    void damagedDatabaseNeedsTheBackupsPassword_data()
    {
        QTest::addColumn<QString>("damage"); // "first page" or "settings"
        QTest::addColumn<QVariant>("stored"); // the backup's password; invalid: no row
        QTest::addColumn<QVariant>("typed"); // invalid: the prompt cancelled
        QTest::addColumn<bool>("restored");
        for (const char *damage : { "first page", "settings" }) {
            QTest::addRow("%s, nothing typed", damage)
                << damage << QVariant("Alt") << QVariant("") << false;
            QTest::addRow("%s, cancelled", damage)
                << damage << QVariant("Alt") << QVariant() << false;
            QTest::addRow("%s, a wrong password", damage)
                << damage << QVariant("Alt") << QVariant("Neu") << false;
            QTest::addRow("%s, the backup's password", damage)
                << damage << QVariant("Alt") << QVariant("Alt") << true;
        }
        QTest::newRow("settings, a backup without the row, nothing typed")
            << "settings" << QVariant() << QVariant("") << true;
    }
    void damagedDatabaseNeedsTheBackupsPassword()
    {
        QFETCH(QString, damage);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, typed);
        QFETCH(bool, restored);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, stored);
        // Since that backup: a new password, and a contract that the restore would take away.
        TestWorkdir::setSetting("MasterPasswort", "Neu");
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde, Laufzeit) VALUES (1, 90)");
        QSqlDatabase::database().close();
        // A file the shop's two users share: so is the one that replaces it.
        const QByteArray name = QFile::encodeName(s.dir.path("db.sqlite"));
        const gid_t shopGroup = ::geteuid() == 0 ? 65534 : ::getegid();
        QVERIFY(::chown(name.constData(), ::geteuid(), shopGroup) == 0);
        QVERIFY(::chmod(name.constData(), 0664) == 0);
        if (damage == "settings") {
            QVERIFY(spoilRootPage(s.dir.path("db.sqlite"), "Systemdaten"));
        } else {
            QFile live(s.dir.path("db.sqlite"));
            QVERIFY(live.open(QIODevice::ReadWrite) && live.write(QByteArray(4096, 'U')) == 4096);
        }
        const QByteArray damagedBytes = bytes(s.dir.path("db.sqlite"));

        Dialogs::takeRecords();
        s.key("6");
        QCOMPARE(s.page(), QString("swBackup"));
        const QList<Dialogs::Record> entry = Dialogs::takeRecords();
        QCOMPARE(entry.size(), 1);
        QCOMPARE(entry[0].title, QString("SQL-Fehler"));
        QVERIFY2(entry[0].text.startsWith("Die Datenbank ist beschädigt.\nAuf der Seite „Daten "
                                          "sichern“ bringt „Wiederherstellen“ eine Sicherung "
                                          "zurück.\n\n"
                     + QString(damage == "settings" ? "database disk image "
                                                      "is malformed"
                                                    : "file is not a "
                                                      "database")),
            qPrintable(entry[0].text));

        Dialogs::setNextAnswer(s.dir.path("vorher.sqlite"));
        Dialogs::setNextAnswer(backup);
        Dialogs::setNextAnswer(typed);
        if (restored) {
            Dialogs::setNextAnswer(QMessageBox::Ok);
            Dialogs::setNextAnswer(QMessageBox::Yes);
        }
        clickOn(s, "pushButtonWiederherstellen");
        const QStringList log = dialogLog();
        QCOMPARE(log.mid(0, 3),
            QStringList({ "SaveFile|Daten sichern|", "OpenFile|Daten wiederherstellen|",
                kBackupsPassword }));
        if (!restored) {
            QCOMPARE(log.mid(3),
                QStringList("Critical|Fehler|Daten wurden nicht wiederhergestellt.\nOhne das "
                            "MasterPasswort der Sicherung wird nichts ersetzt."));
            QCOMPARE(s.page(), QString("swBackup"));
            QCOMPARE(bytes(s.dir.path("db.sqlite")), damagedBytes);
            QCOMPARE(QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files),
                QStringList("db.sqlite"));
            return;
        }
        QVERIFY(damageAskedAfter(log, 3));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Vertrag"),
            scalarIn(backup, "SELECT COUNT(*) FROM Vertrag", true));
        struct stat after;
        QVERIFY(::stat(name.constData(), &after) == 0);
        QCOMPARE(after.st_mode & 07777, mode_t(0664));
        QCOMPARE(after.st_uid, ::geteuid());
        QCOMPARE(after.st_gid, shopGroup);
    }

    // Another program holds the shop open and reads it in a loop, as a report tool left open
    // does, in a file that two users share (mode 0664, the shop's group). The restore writes
    // into that same file: its owners and mode stay, the other program reads the restored
    // shop, and the program's writes after it go on, each told as it went and stored.
    void restoreWritesIntoTheFileOthersHold()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        addCustomers(500);
        const QString live = s.dir.path("db.sqlite");
        const QByteArray name = QFile::encodeName(live);
        const gid_t shopGroup = ::geteuid() == 0 ? 65534 : ::getegid();
        QVERIFY(::chown(name.constData(), ::geteuid(), shopGroup) == 0);
        QVERIFY(::chmod(name.constData(), 0664) == 0);
        struct stat before;
        QVERIFY(::stat(name.constData(), &before) == 0);
        LoopReader other(live, "Kunde");
        QVERIFY(other.reads(502));

        s.key("6");
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        struct stat after;
        QVERIFY(::stat(name.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, shopGroup);
        QVERIFY(other.reads(2));
        QCOMPARE(scalarIn(s.dir.path("vorher.sqlite"), "SELECT COUNT(*) FROM Kunde", true),
            QVariant(502));

        Dialogs::takeRecords();
        QStringList told;
        for (int i = 1; i <= 400; ++i) {
            Transaction write(s.window.get());
            QSqlQuery query;
            if (write.begin()
                && execOrWarn(query, "INSERT INTO Kunde (Name, Vorname) VALUES (?, 'Nina')",
                    { "Neu " + QString::number(i) }, s.window.get())
                && write.commit())
                told << "Neu " + QString::number(i);
        }
        QCOMPARE(dialogLog(), QStringList());
        QCOMPARE(told.size(), 400);
        QCOMPARE(TestWorkdir::scalar("SELECT group_concat(Name, '|') FROM (SELECT Name FROM Kunde "
                                     "WHERE Name LIKE 'Neu %' ORDER BY ID)")
                     .toString(),
            told.join('|'));
        QVERIFY(other.reads(402));
        QCOMPARE(other.seen().filter(QRegularExpression("^error")), QStringList());
    }

    // The safety copy is what the restore replaced: another program's commit while the clerk
    // chooses the backup is in it, and not in the restored shop.
    void safetyCopyHoldsWhatTheRestoreReplaced()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        s.key("6");
        SqliteTool other(s.dir.path("db.sqlite"));
        bool committed = false;
        Dialogs::setRecordHook([&](const Dialogs::Record &record) {
            if (record.kind == Dialogs::Kind::OpenFile)
                committed = other.run("INSERT INTO Kunde (Name, Vorname) VALUES ('Spät', 'Sven');");
        });
        const QString before = s.dir.path("vorher.sqlite");
        restore(s, before, "Chef", backup);
        Dialogs::setRecordHook({});
        QVERIFY(committed);

        const QString customers = "SELECT group_concat(Name) FROM (SELECT Name FROM Kunde ORDER "
                                  "BY ID)";
        QCOMPARE(scalarIn(before, customers, true), QVariant("Muster,Beispiel,Spät"));
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(scalarIn(before, "SELECT Wert FROM Systemdaten WHERE Name = 'BackupDate'", true),
            QVariant(today()));
        QCOMPARE(TestWorkdir::scalar(customers), QVariant("Muster,Beispiel"));
    }

    // A restore that cannot write its copy of the backup (a full disk, here the file-size
    // limit) replaces nothing and says why, in the shop's words and the system's: what could
    // not be written where, and the room it needs there. The shop's own file is not at fault.
    // So when the copy's bytes fit and the commits of a log beside the backup, written into
    // the copy, do not.
    void restoreThatCannotWriteSaysWhy_data()
    {
        QTest::addColumn<bool>("log"); // the backup's own bytes fit, its log's commits not
        QTest::newRow("the backup's bytes") << false;
        QTest::newRow("the commits of its log") << true;
    }
    void restoreThatCannotWriteSaysWhy()
    {
        QFETCH(bool, log);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef", 20000);
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde, Laufzeit) VALUES (1, 90)");
        // What the copy grows to beside the shop, with the log beside it.
        qint64 grown = QFileInfo(backup).size();
        qint64 logSize = 0;
        if (log) {
            grown = addLogOfCommits(backup, &logSize);
            QVERIFY(grown > QFileInfo(backup).size());
        }
        const QByteArray liveBytes = bytes(s.dir.path("db.sqlite"));
        // The whole restore's room, the safety copy beside the shop included.
        const qint64 need = restoreTakes(grown, logSize, liveBytes.size(), true);
        s.key("6");
        // The backup before the restore is written before the limit; the restore's copy of
        // the larger backup is cut by it, or, with the log, the copy's growth by its commits.
        std::optional<FileSizeLimit> limit;
        ShopFile::setMomentObserver([&](ShopFile::Moment moment) {
            if (moment == ShopFile::Moment::CopyingBackup)
                limit.emplace(log
                        ? qMax(QFileInfo(backup).size(), QFileInfo(backup + "-wal").size()) + 4096
                        : QFileInfo(backup).size() / 2);
        });
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        ShopFile::setMomentObserver(nullptr);
        limit.reset();

        QVERIFY(
            isToldWithRoom(dialogLog().last(), copyFindsNoRoom(backup, s.dir.path(), EFBIG), need));
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(s.dir.path("db.sqlite")), liveBytes);
        QCOMPARE(
            QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files), QStringList("db.sqlite"));
    }

    // A disk that fills while the backup's log is written back into its copy, one that fills
    // while the safety copy is written, and one that fills while the copy's pages go into the
    // shop (here a small disk of the shop's own, reached through a link): SQLite reports a full
    // disk without the system's error. Each box says so in the shop's words, with the folder
    // and the room the whole restore takes there, the pages the log's commits add included,
    // measured before anything was written: every box on the shop's disk names the same room,
    // and with that room free the restore goes through. A safety copy on a stick of its own
    // names the stick's room.
    void fullDiskAtEachStepNamesItsRoom_data()
    {
        QTest::addColumn<QString>("safetyCopy"); // where: "elsewhere", "disk" or "stick"
        QTest::newRow("the safety copy on another disk with room") << "elsewhere";
        QTest::newRow("the safety copy on the shop's disk") << "disk";
        QTest::newRow("the safety copy on a full stick") << "stick";
    }
    void fullDiskAtEachStepNamesItsRoom()
    {
        QFETCH(QString, safetyCopy);
        Shell s;
        const QString disk = s.dir.path("daten");
        const QString stick = s.dir.path("stick");
        QVERIFY(QDir(s.dir.path()).mkdir("daten") && QDir(s.dir.path()).mkdir("stick"));
        if (!enterOwnMountNamespace()
            || ::mount("tmpfs", QFile::encodeName(disk), "tmpfs", 0, "size=256m") != 0
            || ::mount("tmpfs", QFile::encodeName(stick), "tmpfs", 0, "size=256m") != 0)
            QSKIP(qPrintable("no disk of its own here: " + QString(strerror(errno))));
        const auto unmounted = qScopeGuard([&] {
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
            ::umount2(QFile::encodeName(stick).constData(), MNT_DETACH);
        });
        const QString live = s.dir.path("db.sqlite");
        const QString shop = disk + "/laden.sqlite";
        QSqlDatabase::database().close();
        QVERIFY(QFile::copy(live, shop) && QFile::remove(live) && QFile::link(shop, live));
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef", 20000);
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        // A shop larger than the backup's log: its safety copy does not fit where the log did.
        addCustomers(20000);
        qint64 logSize = 0;
        const qint64 grown = addLogOfCommits(backup, &logSize);
        QVERIFY(grown > QFileInfo(backup).size());
        const auto newStays = [&] {
            return scalarIn(shop, "SELECT COUNT(*) FROM Kunde WHERE Name = 'Neu'", true)
                == QVariant(1);
        };
        const QString saved = safetyCopy == "disk" ? disk + "/vorher.sqlite"
            : safetyCopy == "stick"                ? stick + "/vorher.sqlite"
                                                   : s.dir.path("vorher.sqlite");
        const QStringList shopOnly { "laden.sqlite" };
        s.key("6");

        // Room for the backup's bytes and its log, not for the pages its commits add.
        const qint64 liveSize = QFileInfo(shop).size();
        QVERIFY(leaveFree(disk, QFileInfo(backup).size() + logSize + 64 * 1024));
        restore(s, saved, "Chef", backup);
        const QString copyBox = copyFindsNoRoom(backup, disk, ENOSPC);
        QVERIFY(isToldWithRoom(dialogLog().last(), copyBox,
            restoreTakes(grown, logSize, liveSize, safetyCopy == "disk")));
        const qint64 room = roomTold(dialogLog().last(), copyBox);
        QVERIFY(newStays());
        QCOMPARE(filesIn(disk), shopOnly);

        if (safetyCopy == "stick") {
            // Room on the shop's disk; on the stick, not for the safety copy.
            QVERIFY(leaveFree(disk, room) && leaveFree(stick, liveSize / 2));
            restore(s, saved, "Chef", backup);
            const QString stickBox = "Critical|Fehler|Daten wurden nicht gesichert.\nDie Datei "
                + saved
                + " konnte nicht geschrieben werden; die Wiederherstellung braucht im Ordner "
                + stick + " %room:\nAuf dem Datenträger ist nicht genug Platz frei.\n"
                + QString::fromLocal8Bit(std::strerror(ENOSPC));
            QVERIFY(isToldWithRoom(dialogLog().last(), stickBox, liveSize));
            QVERIFY(newStays());
            QCOMPARE(filesIn(disk), shopOnly);
            QCOMPARE(filesIn(stick), QStringList());
            QVERIFY(leaveFree(stick, roomTold(dialogLog().last(), stickBox)));
        } else {
            // Room for the copy, not for the safety copy beside it on the shop's disk nor for
            // the pages that then go into the shop.
            QVERIFY(liveSize > logSize + 256 * 1024);
            QVERIFY(leaveFree(disk, grown + logSize + 256 * 1024));
            restore(s, saved, "Chef", backup);
            if (safetyCopy == "disk") {
                QCOMPARE(roomTold(dialogLog().last(),
                             "Critical|Fehler|Daten wurden nicht gesichert.\nDie Datei " + saved
                                 + " konnte nicht geschrieben werden; die Wiederherstellung "
                                   "braucht im Ordner "
                                 + disk
                                 + " %room:\nAuf dem Datenträger ist nicht genug Platz "
                                   "frei.\n"
                                 + QString::fromLocal8Bit(std::strerror(ENOSPC))),
                    room);
                QVERIFY(newStays());
                QCOMPARE(filesIn(disk), shopOnly);

                // Room for the copy and the safety copy, not for the pages.
                QVERIFY(leaveFree(disk, grown + liveSize + 256 * 1024));
                restore(s, saved, "Chef", backup);
            }
            QCOMPARE(roomTold(dialogLog().last(), pagesFindNoRoom(live, disk, ENOSPC)), room);
            QVERIFY(newStays());
            // The safety copy made stays; the user clears it away with what else is freed.
            QVERIFY(!QFile::exists(saved) || QFile::remove(saved));
            QCOMPARE(filesIn(disk), shopOnly);
            // The room named, as it is shown.
            QVERIFY(leaveFree(disk, room));
        }
        restore(s, saved, "Chef", backup);
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(22002));
        const QStringList shopAndSafetyCopy { "laden.sqlite", "vorher.sqlite" };
        QCOMPARE(filesIn(disk), safetyCopy == "disk" ? shopAndSafetyCopy : shopOnly);
    }

    // The room the first box names is enough on a shop of ten years, as the benchmarks write
    // it: the page write spills SQLite's cache into the file hundreds of times, each time with
    // a journal header more, and every file takes whole blocks of the disk. Freeing exactly that
    // room lets the restore through, the safety copy elsewhere or beside the shop.
    void roomNamedIsEnoughForATenYearShop_data()
    {
        QTest::addColumn<bool>("besideTheShop"); // the safety copy on the shop's disk
        QTest::newRow("the safety copy elsewhere") << false;
        QTest::newRow("the safety copy on the shop's disk") << true;
    }
    void roomNamedIsEnoughForATenYearShop()
    {
        QFETCH(bool, besideTheShop);
        Shell s;
        const QString disk = s.dir.path("daten");
        QVERIFY(QDir(s.dir.path()).mkdir("daten"));
        if (!enterOwnMountNamespace()
            || ::mount("tmpfs", QFile::encodeName(disk), "tmpfs", 0, "size=2g") != 0)
            QSKIP(qPrintable("no disk of its own here: " + QString(strerror(errno))));
        const auto unmounted
            = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const QString live = s.dir.path("db.sqlite");
        const QString shop = disk + "/laden.sqlite";
        QSqlDatabase::database().close();
        QVERIFY(QFile::remove(live));
        QProcess generator;
        generator.start(VELARIX_BENCHGEN, { "-o", shop });
        QVERIFY(generator.waitForFinished(600000));
        QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0,
            generator.readAllStandardError().constData());
        QVERIFY(QFile::link(shop, live));
        QVERIFY(s.start());
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        s.key("6");
        const QString backup = s.dir.path("sicherung.sqlite");
        Dialogs::setNextAnswer(backup);
        clickOn(s, "pushButtonSichern");
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        const QString saved = besideTheShop ? disk + "/vorher.sqlite" : s.dir.path("vorher.sqlite");
        s.key("6");

        QVERIFY(leaveFree(disk, 1024 * 1024));
        restore(s, saved, "Chef", backup);
        const qint64 room = roomTold(dialogLog().last(), copyFindsNoRoom(backup, disk, ENOSPC));
        QVERIFY2(room > 2 * QFileInfo(shop).size(), qPrintable(dialogLog().last()));
        QVERIFY(leaveFree(disk, room));
        restore(s, saved, "Chef", backup);
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Name = 'Neu'"), QVariant(0));
    }

    // A disk with room for the safety copy but not for the journal of the restore's write
    // (here the file-size limit, from the moment the safety copy is written): the write fails
    // before the live file changes, the box says why, and the safety copy stands.
    void restoreWithoutRoomForItsJournalReplacesNothing()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef", 20000);
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde, Laufzeit) VALUES (1, 90)");
        const QString live = s.dir.path("db.sqlite");
        s.key("6");
        const QByteArray liveBytes = bytes(live);
        std::optional<FileSizeLimit> full;
        const CopyObserver onceTheSafetyCopyIsWritten(
            [&](const QString &) { full.emplace(64 * 1024); });
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        full.reset();

        const QStringList log = dialogLog();
        QCOMPARE(log.value(3), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        // The system's reason, in the shop's words and its own, with the folder and the room
        // the whole restore takes there: the backup's copy, the journal of every page of the
        // shop, its growth, and the safety copy beside it.
        QVERIFY(isToldWithRoom(log.value(4), pagesFindNoRoom(live, s.dir.path(), EFBIG),
            restoreTakes(bytes(backup).size(), 0, liveBytes.size(), true)));
        QCOMPARE(log.size(), 5);
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(live), liveBytes);
        QCOMPARE(bytes(s.dir.path("vorher.sqlite")).size(), liveBytes.size());
        QCOMPARE(
            QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files), QStringList("db.sqlite"));
    }

    // A disk that fills while the backup's pages go into the shop (here the file-size limit,
    // past the journal of the small shop and short of the large backup, larger than SQLite's
    // cache, so that pages are in the file before the commit): the write stops half way, and its
    // journal is played back before the box, so that the shop's file is the old shop whole at
    // once, not only when the next reader comes. A copy of the folder taken while the box is up
    // is a sound shop.
    void restoreCutShortByAFullDiskLeavesTheOldShop()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        QVERIFY(execIn(backup,
            { "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
              "INSERT INTO Kunde (Name, Vorname, Strasse) SELECT 'Kunde ' || i, 'Vorname', "
              "hex(randomblob(500)) FROM n" }));
        QVERIFY(QFileInfo(backup).size() > 16 * 1024 * 1024);
        TestWorkdir::exec("DELETE FROM Kunde WHERE ID > 2");
        TestWorkdir::exec("VACUUM");
        const QString live = s.dir.path("db.sqlite");
        const qint64 limit = QFileInfo(backup).size() / 2;
        QVERIFY(limit > 2 * QFileInfo(live).size());
        s.key("6");
        const QByteArray liveBytes = bytes(live);
        std::optional<FileSizeLimit> full;
        const CopyObserver onceTheSafetyCopyIsWritten(
            [&](const QString &) { full.emplace(limit); });
        QByteArray atTheBox;
        bool journalAtTheBox = true;
        Dialogs::setRecordHook([&](const Dialogs::Record &record) {
            if (record.kind != Dialogs::Kind::Critical)
                return;
            atTheBox = bytes(live);
            journalAtTheBox = QFile::exists(live + "-journal");
        });
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        Dialogs::setRecordHook({});
        full.reset();

        const QStringList log = dialogLog();
        QCOMPARE(log.size(), 5);
        QCOMPARE(log.at(3), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QVERIFY(isToldWithRoom(log.at(4), pagesFindNoRoom(live, s.dir.path(), EFBIG),
            restoreTakes(bytes(backup).size(), 0, liveBytes.size(), true)));
        QVERIFY(!journalAtTheBox);
        QVERIFY(atTheBox == liveBytes);
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(
            QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files), QStringList("db.sqlite"));
        s.key("Esc");
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(2));
    }

    // A write SQLite refuses as a statement (here its answer that the file is read-only, with
    // an earlier error of the system's still on record) names SQLite's reason: the system's
    // would tell of a full disk that has nothing to do with it.
    void refusedWriteNamesSqlitesReason()
    {
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        const QString live = s.dir.path("db.sqlite");
        s.key("6");
        const QByteArray liveBytes = bytes(live);
        g_refusedStep = SQLITE_READONLY;
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        g_refusedStep = 0;

        QCOMPARE(dialogLog().last(),
            "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Datei " + live
                + " konnte nicht geschrieben werden:\nattempt to write a readonly database");
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(live), liveBytes);
    }

    // A program that opens the backup while the restore copies it (a database tool, the
    // backup program of another PC) is kept out until the copy is whole. In WAL mode it needs
    // no writer's lock to commit and to write its log back into the file, so that a reader's
    // lock would let it change pages under the copy; and a reader's lock is all the restore can
    // take where the clerk may read the backup but not write it (another user's file, one
    // made read-only). Its pairs of rows at both ends of the customers, one commit each, show
    // whether it got in: the restored shop is the backup as it was chosen, or the restore is
    // refused, the shop stays and the box tells of the other program, never of damage. With
    // nobody coming, the backup is restored.
    void programComingDuringTheCopyIsKeptOut_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::addColumn<bool>("writable"); // the clerk may write the backup
        QTest::addColumn<bool>("comes"); // the other program comes during the copy
        QTest::newRow("a program in WAL mode") << true << true << true;
        QTest::newRow("a program with a rollback journal") << false << true << true;
        QTest::newRow("a program in WAL mode, the backup read-only to the clerk")
            << true << false << true;
        QTest::newRow("a program with a rollback journal, the backup read-only to the clerk")
            << false << false << true;
        QTest::newRow("nobody, the backup in WAL mode and read-only to the clerk")
            << true << false << false;
        QTest::newRow("nobody, the backup read-only to the clerk") << false << false << false;
    }
    void programComingDuringTheCopyIsKeptOut()
    {
        QFETCH(bool, wal);
        QFETCH(bool, writable);
        QFETCH(bool, comes);
        Shell s;
        QVERIFY(s.start());
        // The first and the last customer on pages far apart.
        const QString backup = backedUpShop(s, "Chef", 20000);
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        const QString live = s.dir.path("db.sqlite");
        const QString both = QString("(%1, %2)")
                                 .arg(scalarIn(backup, "SELECT MIN(ID) FROM Kunde", true).toInt())
                                 .arg(scalarIn(backup, "SELECT MAX(ID) FROM Kunde", true).toInt());
        const QString ends
            = "SELECT group_concat(Ort, '|') FROM (SELECT Ort FROM Kunde WHERE ID IN " + both
            + " ORDER BY ID)";
        const QVariant endsBefore = scalarIn(backup, ends, true);
        if (wal) {
            // The tool leaves the file in WAL mode when it ends, and nothing beside it.
            SqliteTool mode(backup);
            QVERIFY(mode.run(".output /dev/null\nPRAGMA journal_mode = WAL;\n.output stdout\n"));
        }
        QCOMPARE(bytes(backup).mid(18, 2), wal ? QByteArray("\x02\x02") : QByteArray("\x01\x01"));
        QString pairs = "PRAGMA synchronous = OFF;\n";
        for (int i = 1; i <= 200; ++i) {
            pairs += QString("UPDATE Kunde SET Ort = 'Paar %1' WHERE ID IN %2;\n").arg(i).arg(both);
            if (wal)
                pairs += "PRAGMA wal_checkpoint;\n"; // its pages into the file
            pairs += QString(".print paar %1\n").arg(i);
        }
        pairs += ".print fertig";
        s.key("6");
        const QStringList files = filesIn(s.dir.path());
        const QByteArray liveBytes = bytes(live);
        // Comes once the backup is held for the copy, and goes on while it is made.
        std::optional<SqliteTool> other;
        bool firstPairTried = false;
        ShopFile::setMomentObserver([&](ShopFile::Moment moment) {
            if (moment != ShopFile::Moment::CopyingBackup || other || !comes)
                return;
            other.emplace(backup);
            other->send(pairs);
            firstPairTried = other->waitForLine("paar 1");
        });
        if (!writable)
            g_readOnlyFile = QFile::encodeName(backup);
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        g_readOnlyFile.clear();
        ShopFile::setMomentObserver(nullptr);
        if (comes) {
            QVERIFY2(firstPairTried, other ? qPrintable(other->said()) : "the tool never came");
            // Ended as a program ends, once through its statements: its log goes with it.
            QVERIFY2(other->waitForLine("fertig"), qPrintable(other->said()));
            other.reset();
        }

        const QString last = dialogLog().last();
        // Held for writing, the backup keeps the other program out altogether; held for reading,
        // a change throws the copy away.
        if (!writable && comes
            && last.startsWith("Critical|Fehler|Daten wurden nicht wiederhergestellt.\n")) {
            // Told of the other program, never of damage.
            QCOMPARE(last,
                "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nEin anderes Programm hat "
                "während des Kopierens in die Sicherung "
                    + backup
                    + " oder neben sie geschrieben.\nBitte schließen Sie das andere Programm und "
                      "versuchen Sie es dann erneut.");
            QCOMPARE(s.page(), QString("swBackup"));
            QCOMPARE(bytes(live), liveBytes);
            QCOMPARE(filesIn(s.dir.path()), files);
            return;
        }
        QCOMPARE(last, QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar(ends), endsBefore);
        QCOMPARE(
            TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Ort LIKE 'Paar %'"), QVariant(0));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(20002));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(filesIn(s.dir.path()), sorted(files + QStringList("vorher.sqlite")));
    }

    // Another backup renamed over the chosen one, its log with it, just after the restore
    // opened the chosen file: the bytes read are the opened file's, the log beside the name
    // another's. Or, once the restore holds the backup's folder too, that folder renamed over by
    // another that holds the same file (a hard link) with a log beside it: which log SQLite
    // reads with the file depends on the name it is opened by. Or a link to another backup
    // renamed over the chosen name after the restore resolved it to its file and before it
    // opens it: the file opened through it would be the other's, the log beside the name the
    // chosen one's. A copy of any would be a shop the chosen backup never held, or not the one
    // its name leads to; the restore says another program wrote there, and the shop stays as it
    // is.
    void nameLeadingElsewhereAfterTheOpen_data()
    {
        QTest::addColumn<bool>("writable"); // the clerk may write the backup
        QTest::addColumn<QString>("taken"); // what is renamed over: "file", "folder" or "link"
        QTest::newRow("the backup writable to the clerk") << true << "file";
        QTest::newRow("the backup read-only to the clerk") << false << "file";
        QTest::newRow("its folder, the backup writable to the clerk") << true << "folder";
        QTest::newRow("its folder, the backup read-only to the clerk") << false << "folder";
        QTest::newRow("a link before the open, the backup writable to the clerk") << true << "link";
        QTest::newRow("a link before the open, the backup read-only to the clerk")
            << false << "link";
    }
    void nameLeadingElsewhereAfterTheOpen()
    {
        QFETCH(bool, writable);
        QFETCH(QString, taken);
        const bool folder = taken == "folder";
        const bool link = taken == "link";
        Shell s;
        QVERIFY(s.start());
        const QString made = backedUpShop(s, "Chef", 20000);
        QVERIFY(QDir(s.dir.path()).mkdir("usb") && QDir(s.dir.path()).mkdir("usb2"));
        const QString backup = s.dir.path("usb/alt.sqlite");
        QVERIFY(QFile::rename(made, backup));
        // What takes the chosen name: another backup, or the same file in another folder.
        const QString other = s.dir.path(folder ? "usb2/alt.sqlite" : "usb2/andere.sqlite");
        if (folder) {
            QVERIFY(::link(QFile::encodeName(backup), QFile::encodeName(other)) == 0);
        } else {
            QVERIFY(QFile::copy(backup, other));
            QVERIFY(execIn(other, { "INSERT INTO Kunde (Name, Vorname) VALUES ('Andere', 'A')" }));
        }
        // The log beside the name, where the file read is not the one it belongs to.
        qint64 logSize = 0;
        QVERIFY(addLogOfCommits(link ? backup : other, &logSize) > 0);
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        const QString live = s.dir.path("db.sqlite");
        const QByteArray liveBytes = bytes(live);
        s.key("6");
        // Renamed over once the restore has opened the file, or the folder as well; a link just
        // before the open.
        const QByteArray chosen = QFile::encodeName(folder ? s.dir.path("usb") : backup);
        const auto renameOver = [](const QString &from, const QString &to) {
            return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
                == 0;
        };
        bool renamed = false;
        const auto takeTheName = [&](const char *path) {
            if (renamed || chosen != path)
                return;
            renamed = folder ? renameOver(s.dir.path("usb"), s.dir.path("usb-alt"))
                    && renameOver(s.dir.path("usb2"), s.dir.path("usb"))
                : link
                ? QFile::link(other, backup + ".verweis") && renameOver(backup + ".verweis", backup)
                : renameOver(other, backup) && renameOver(other + "-wal", backup + "-wal");
        };
        if (link)
            g_openObserver = [&](const char *path, int) { takeTheName(path); };
        else
            g_openedObserver = [&](const char *path, int) { takeTheName(path); };
        if (!writable)
            g_readOnlyFile = chosen;
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        g_readOnlyFile.clear();
        g_openObserver = nullptr;
        g_openedObserver = nullptr;

        QVERIFY(renamed);
        QCOMPARE(dialogLog().last(),
            "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nEin anderes Programm hat "
            "während des Kopierens in die Sicherung "
                + backup
                + " oder neben sie geschrieben.\nBitte schließen Sie das andere Programm und "
                  "versuchen Sie es dann erneut.");
        QCOMPARE(s.page(), QString("swBackup"));
        QCOMPARE(bytes(live), liveBytes);
        QCOMPARE(
            QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files), QStringList("db.sqlite"));
    }

    // An empty journal or log is none to SQLite, whoever owns it: another user's, that the
    // clerk may not even read, beside a backup the clerk may read, is no hindrance, and stays.
    void emptyCompanionOfAnotherUserIsNone_data()
    {
        QTest::addColumn<QString>("companion");
        QTest::newRow("an empty journal") << "-journal";
        QTest::newRow("an empty log") << "-wal";
    }
    void emptyCompanionOfAnotherUserIsNone()
    {
        QFETCH(QString, companion);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef", 2000);
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        const QString beside = makeFile(backup + companion, QByteArray());
        QVERIFY(makeOthers(beside));
        const QFileInfo before(beside);
        s.key("6");
        {
            const AsClerk clerk;
            QVERIFY(!QFile(beside).open(QIODevice::ReadOnly));
            restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        }

        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(2002));
        const QFileInfo after(beside);
        QCOMPARE(after.size(), 0);
        QCOMPARE(after.ownerId(), before.ownerId());
        QCOMPARE(after.permissions(), before.permissions());
    }

    // A backup chosen through a link (the folder of the latest backup, pointing into the
    // archive) is read as SQLite reads it: the file the link leads to, with the journal or the
    // log beside that file, where SQLite keeps and finds them. The link, its file and what lies
    // beside it stay as they are.
    void backupChosenThroughALinkIsReadAtItsFile_data()
    {
        QTest::addColumn<QString>("companion"); // what a killed program left beside the file
        QTest::addColumn<int>("customers"); // in the restored shop
        QTest::newRow("the journal of a write cut off") << "-journal" << 20002;
        QTest::newRow("a log of commits") << "-wal" << 20502;
    }
    void backupChosenThroughALinkIsReadAtItsFile()
    {
        QFETCH(QString, companion);
        QFETCH(int, customers);
        Shell s;
        QVERIFY(s.start());
        const QString made = backedUpShop(s, "Chef", 20000);
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        QVERIFY(QDir(s.dir.path()).mkdir("usb") && QDir(s.dir.path()).mkdir("archiv"));
        const QString file = s.dir.path("archiv/montag.sqlite");
        const QString link = s.dir.path("usb/letzte.sqlite");
        QVERIFY(QFile::rename(made, file));
        QVERIFY(QFile::link(file, link));
        {
            // Pointed at the link, as the user would.
            SqliteTool other(link);
            if (companion == "-wal") {
                QString commits = ".output /dev/null\nPRAGMA journal_mode = WAL;\nPRAGMA "
                                  "wal_autocheckpoint = 0;\n.output stdout\n";
                for (int i = 1; i <= 500; ++i)
                    commits += QString("INSERT INTO Kunde (Name, Vorname) VALUES ('Spät %1', "
                                       "'S');\n")
                                   .arg(i);
                QVERIFY(other.run(commits));
            } else {
                QVERIFY(other.run("PRAGMA cache_size = 5; BEGIN; UPDATE Kunde SET Ort = 'HALB';"));
            }
            other.kill();
        }
        QVERIFY(QFileInfo(file + companion).size() > 0);
        QVERIFY(!QFileInfo::exists(link + companion));
        const QByteArray fileBytes = bytes(file);
        const QByteArray besideBytes = bytes(file + companion);
        const QStringList archive = filesIn(s.dir.path("archiv"));
        s.key("6");
        const QStringList files = filesIn(s.dir.path());
        restore(s, s.dir.path("vorher.sqlite"), "Chef", link);

        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(customers));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Ort = 'HALB'"), QVariant(0));
        QCOMPARE(QFileInfo(link).symLinkTarget(), file);
        QCOMPARE(bytes(file), fileBytes);
        QCOMPARE(bytes(file + companion), besideBytes);
        QCOMPARE(filesIn(s.dir.path("usb")), QStringList("letzte.sqlite"));
        QCOMPARE(filesIn(s.dir.path("archiv")), archive);
        QCOMPARE(filesIn(s.dir.path()), sorted(files + QStringList("vorher.sqlite")));
    }

    // A journal SQLite would not play back is no change of another program's: the one a
    // program in PERSIST mode keeps, its header zeroed after each commit, and the empty one of
    // TRUNCATE mode. The backup is restored as SQLite reads it, and the journal stays beside it
    // as it was.
    void journalSqliteWouldNotPlayIsNoHindrance_data()
    {
        QTest::addColumn<QString>("mode"); // the other program's journal mode
        QTest::newRow("the journal a program in PERSIST mode keeps") << "PERSIST";
        QTest::newRow("the empty journal of TRUNCATE mode") << "TRUNCATE";
    }
    void journalSqliteWouldNotPlayIsNoHindrance()
    {
        QFETCH(QString, mode);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef");
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        {
            SqliteTool other(backup);
            QVERIFY(other.run(".output /dev/null\nPRAGMA journal_mode = " + mode
                + ";\n.output stdout\nINSERT INTO Kunde (Name, Vorname) VALUES ('Spät', 'Sven');"));
        } // ended as a program ends: its journal stays
        const QString journal = backup + "-journal";
        const QByteArray journalBytes = bytes(journal);
        QVERIFY(QFile::exists(journal));
        QVERIFY(mode == "TRUNCATE"
                ? journalBytes.isEmpty()
                : journalBytes.size() > 28 && journalBytes.left(28).count('\0') == 28);
        const QByteArray backupBytes = bytes(backup);
        s.key("6");
        const QStringList files = filesIn(s.dir.path());
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);

        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar(
                     "SELECT group_concat(Name) FROM (SELECT Name FROM Kunde ORDER BY ID)"),
            QVariant("Muster,Beispiel,Spät"));
        QCOMPARE(bytes(backup), backupBytes);
        QCOMPARE(bytes(journal), journalBytes);
        QCOMPARE(filesIn(s.dir.path()), sorted(files + QStringList("vorher.sqlite")));
    }

    // A backup beside which a program was killed in the middle of its write (a database tool,
    // a copy tool, the old PC that died): SQLite reads the file with that journal played back,
    // or with the log's commits, and so does the restore, into a copy of its own; the chosen
    // file and everything beside it stay as they are, the super-journal a journal names too,
    // which SQLite removes once it has played back a journal that names it. A program that still
    // has the backup open may be writing into it: the restore says so, and the shop stays as it
    // is.
    void restoreReadsTheBackupAsSqliteDoes_data()
    {
        // "journal", "log", "uncommitted", or "writing": not killed; then how
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("companion");
        QTest::addColumn<int>("customers"); // in the restored shop; -1: refused
        QTest::newRow("the journal of a write cut off") << "journal"
                                                        << "-journal" << 20002;
        QTest::newRow("the journal of a write cut off, naming a super-journal that is there")
            << "journal, super-journal there"
            << "-journal" << 20002;
        QTest::newRow("the journal of a write cut off, naming its super-journal by a zero byte")
            << "journal, super-journal by a zero byte"
            << "-journal" << 20002;
        QTest::newRow("a log of commits") << "log"
                                          << "-wal" << 20502;
        // Where the backup's folder cannot be named through the descriptor that holds it, its
        // journal and log are read by the folder's name, never taken for none.
        QTest::newRow("the journal of a write cut off, without /proc") << "journal, without /proc"
                                                                       << "-journal" << 20002;
        QTest::newRow("a log of commits, without /proc") << "log, without /proc"
                                                         << "-wal" << 20502;
        QTest::newRow("a log of a write cut off before its commit") << "uncommitted"
                                                                    << "-wal" << 20002;
        QTest::newRow("a program still writing into it") << "writing"
                                                         << "-journal" << -1;
    }
    void restoreReadsTheBackupAsSqliteDoes()
    {
        QFETCH(QString, left);
        QFETCH(QString, companion);
        QFETCH(int, customers);
        Shell s;
        QVERIFY(s.start());
        const QString backup = backedUpShop(s, "Chef", 20000);
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");
        const QString live = s.dir.path("db.sqlite");
        SqliteTool other(backup);
        const QString wal = ".output /dev/null\nPRAGMA journal_mode = WAL;\nPRAGMA "
                            "wal_autocheckpoint = 0;\n.output stdout\n";
        if (left.startsWith("log")) {
            QString commits = wal;
            for (int i = 1; i <= 500; ++i)
                commits += QString("INSERT INTO Kunde (Name, Vorname) VALUES ('Spät %1', 'S');\n")
                               .arg(i);
            QVERIFY(other.run(commits));
        } else if (left == "uncommitted") {
            QVERIFY(
                other.run(wal + "PRAGMA cache_size = 5; BEGIN; UPDATE Kunde SET Ort = 'HALB';"));
        } else {
            QVERIFY(other.run("PRAGMA cache_size = 5; BEGIN; UPDATE Kunde SET Ort = 'HALB';"));
        }
        if (left != "writing")
            other.kill();
        if (left.contains("super-journal")) {
            // A commit across several databases, made where the other database's journal is
            // not: SQLite finds none of the journals its super-journal lists still naming it.
            const QString superJournal = s.dir.path("anderes.sqlite-mj1A2B3C4D");
            const QByteArray name = QFile::encodeName(superJournal);
            QFile journal(backup + companion);
            QVERIFY(journal.open(QIODevice::Append));
            QVERIFY(journal.write(superJournalRecord(
                        left.endsWith("zero byte") ? QByteArray(1, '\0') + name : name))
                > 0);
            if (left.endsWith("there"))
                makeFile(
                    superJournal, "/altes/Laufwerk/anderes.sqlite-journal" + QByteArray(1, '\0'));
        }
        QVERIFY(QFileInfo(backup + companion).size() > 0);
        // The backup's folder as it was, but for the shop and its safety copy.
        const auto folder = [&] {
            QStringList files;
            for (const QString &name : filesIn(s.dir.path())) {
                if (!name.startsWith("db.sqlite") && name != "vorher.sqlite")
                    files << name + ": "
                            + QCryptographicHash::hash(
                                bytes(s.dir.path(name)), QCryptographicHash::Sha1)
                                  .toHex();
            }
            return files;
        };
        const QStringList folderBefore = folder();
        const QByteArray liveBytes = bytes(live);
        s.key("6");
        // What lies beside the backup is read while the backup is held still: of one moment
        // with the file.
        int opened = 0;
        int openedUnheld = 0;
        const QByteArray besideName
            = QFile::encodeName(QFileInfo(backup + companion).canonicalFilePath());
        g_openObserver = [&](const char *path, int) {
            // By whatever name it is opened.
            char *file = ::realpath(path, nullptr);
            const bool beside = file && besideName == file;
            std::free(file);
            if (!beside)
                return;
            ++opened;
            if (!hasSqliteLock(backup))
                ++openedUnheld;
        };
        std::optional<QScopeGuard<std::function<void()>>> procBack;
        if (left.endsWith("without /proc")) {
            if (!enterOwnMountNamespace() || ::umount2("/proc", MNT_DETACH) != 0)
                QSKIP(qPrintable("/proc cannot be hidden here: " + QString(strerror(errno))));
            procBack.emplace([] { ::mount("proc", "/proc", "proc", 0, nullptr); });
            QVERIFY(!QFile::exists("/proc/self/fd"));
        }
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);
        g_openObserver = nullptr;
        procBack.reset();
        QVERIFY(customers < 0 || opened > 0);
        QCOMPARE(openedUnheld, 0);

        QCOMPARE(folder(), folderBefore);
        QCOMPARE(
            QDir(s.dir.path()).entryList({ "db.sqlite*" }, QDir::Files), QStringList("db.sqlite"));
        if (customers < 0) {
            QCOMPARE(dialogLog().last(),
                "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Sicherung " + backup
                    + " ist gerade in einem anderen Programm geöffnet.\nBitte schließen Sie das "
                      "andere Programm und versuchen Sie es dann erneut.");
            QCOMPARE(s.page(), QString("swBackup"));
            QCOMPARE(bytes(live), liveBytes);
            return;
        }
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(customers));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde WHERE Ort = 'HALB'"), QVariant(0));
    }

    // What a kill left of a backup's or a safety copy's working file, with whatever SQLite kept
    // beside it, goes: beside the shop at the next start, in any folder at the next backup or
    // restore there, whatever name it was made for. Files of like names that the program did
    // not make stay, and so does a link under the program's own mark.
    void workingFilesOfAKillGo_data()
    {
        QTest::addColumn<QString>("killed"); // "backup" or "safety copy"
        QTest::addColumn<QString>("next"); // "start", "backup" or "restore"
        QTest::newRow("a backup's copy beside the shop, at the next start") << "backup"
                                                                            << "start";
        QTest::newRow("a backup's copy, at the next backup there") << "backup"
                                                                   << "backup";
        QTest::newRow("a backup's copy, at the next restore there") << "backup"
                                                                    << "restore";
        QTest::newRow("a safety copy, at the next backup there") << "safety copy"
                                                                 << "backup";
        QTest::newRow("a safety copy, at the next restore there") << "safety copy"
                                                                  << "restore";
    }
    void workingFilesOfAKillGo()
    {
        QFETCH(QString, killed);
        QFETCH(QString, next);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        const QString backup = s.dir.path("alt.sqlite");
        s.key("6");
        Dialogs::setNextAnswer(backup);
        clickOn(s, "pushButtonSichern");
        QTemporaryDir usb, aside;
        const QString folder = next == "start" ? s.dir.path() : usb.path();
        const QString target = QDir(folder).filePath("montag.sqlite");

        // The kill: the working file, written and dated, stays under its name with the journal
        // SQLite kept beside it, and nobody holds it any more.
        QString left;
        bool linked = false;
        {
            const CopyObserver observer([&](const QString &copy) {
                if (copy.startsWith(target + ".") && left.isEmpty()) {
                    left = copy;
                    linked = ::link(QFile::encodeName(copy), QFile::encodeName(aside.filePath("k")))
                        == 0;
                }
            });
            s.key("6");
            if (killed == "backup") {
                Dialogs::setNextAnswer(target);
                clickOn(s, "pushButtonSichern");
            } else {
                restore(s, target, "Chef", backup);
            }
        }
        QVERIFY(linked);
        QVERIFY(!QFile::exists(left));
        QVERIFY(::link(QFile::encodeName(aside.filePath("k")), QFile::encodeName(left)) == 0);
        makeFile(left + "-journal", QByteArray(512, 'j'));
        const QString mark = left.mid(target.size());
        const QStringList kept = { makeFile(target + ".20240315.tmp", "x"),
            makeFile(QDir(folder).filePath("montag.sqlite.kopie001.tmp"), "x"),
            makeFile(QDir(folder).filePath("velarix.tmp"), "x"),
            makeFile(target + mark + ".alt", "x") };
        const QString link = QDir(folder).filePath("anderes.sqlite") + mark;
        QVERIFY(QFile::link(kept.first(), link));
        const QStringList before = filesIn(folder);

        Dialogs::takeRecords();
        if (next == "start") {
            QVERIFY(claimShopAtStart());
            ShopClaim::release();
        } else {
            s.key("6");
            if (next == "backup") {
                Dialogs::setNextAnswer(QDir(folder).filePath("dienstag.sqlite"));
                clickOn(s, "pushButtonSichern");
            } else {
                restore(s, QDir(folder).filePath("dienstag.sqlite"), "Chef", backup);
            }
            QCOMPARE(dialogLog().last(),
                QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        }
        QStringList expected = before;
        expected.removeAll(QFileInfo(left).fileName());
        expected.removeAll(QFileInfo(left).fileName() + "-journal");
        if (next != "start")
            expected << "dienstag.sqlite";
        QCOMPARE(filesIn(folder), sorted(expected));
        for (const QString &file : kept + QStringList(link))
            QVERIFY2(QFileInfo(file).exists(), qPrintable(file));
    }

    // A working file that another copy of the program still writes (another shop's backup into
    // the same folder) is no leftover: a backup there leaves it; once that copy is gone without
    // its clean-up, the next backup there removes it.
    void workingFileOfAnotherCopyStays()
    {
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        QTemporaryDir usb;
        const QString near = usb.filePath("montag.sqlite");
        int toParent[2], toChild[2];
        QVERIFY(::pipe2(toParent, O_CLOEXEC) == 0 && ::pipe2(toChild, O_CLOEXEC) == 0);
        const pid_t other = ::fork();
        if (other == 0) {
            // The other copy: its working file made and held until it is told to end, or its
            // parent is gone.
            ::close(toParent[0]);
            ::close(toChild[1]);
            QByteArray content(1 << 16, 'o');
            QBuffer source(&content);
            source.open(QIODevice::ReadOnly);
            const WorkingFile file = saveNewCopy(source, near);
            const QByteArray path = QFile::encodeName(file.path()) + '\n';
            char go = 0;
            const bool told = ::write(toParent[1], path.constData(), size_t(path.size()))
                == ssize_t(path.size());
            if (told)
                (void)::read(toChild[0], &go, 1);
            ::_exit(told ? 0 : 1);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        // Whatever the test comes to, the other copy ends with it: its pipe closes.
        struct Ending
        {
            int pipes[2];
            pid_t child;
            ~Ending()
            {
                for (const int fd : pipes)
                    ::close(fd);
                if (child > 0)
                    ::waitpid(child, nullptr, 0);
            }
        } const ending { { toChild[1], toParent[0] }, other };
        QVERIFY(other > 0);
        char read[4096];
        const ssize_t size = ::read(toParent[0], read, sizeof read);
        QVERIFY(size > 1);
        const QString written = QFile::decodeName(QByteArray(read, int(size) - 1));
        QVERIFY(QFile::exists(written));

        const auto backupTo = [&s, &usb](const QString &name) {
            s.key("6");
            Dialogs::takeRecords();
            Dialogs::setNextAnswer(usb.filePath(name));
            clickOn(s, "pushButtonSichern");
            return dialogLog().last()
                == QString("Information|Erfolg|Daten wurden erfolgreich gesichert.");
        };
        QVERIFY(backupTo("dienstag.sqlite"));
        QVERIFY(QFile::exists(written));
        // Ended as a kill ends it: its working file left behind.
        QVERIFY(::kill(other, SIGKILL) == 0);
        int status = 0;
        QVERIFY(::waitpid(other, &status, 0) == other && WIFSIGNALED(status));
        QVERIFY(QFile::exists(written));
        QVERIFY(backupTo("mittwoch.sqlite"));
        QVERIFY(!QFile::exists(written));
    }

    // A backup must hold every column the program reads; what the schema upgrade adds may be
    // missing (it completes the file on the return to the menu), and columns of its own stay.
    void restoreChecksTheColumns_data()
    {
        QTest::addColumn<QStringList>("change"); // made to the backup before it is restored
        QTest::addColumn<bool>("restored");
        QStringList foreign;
        for (const QString &table : allTables)
            foreign << "DROP TABLE " + table << "CREATE TABLE " + table + " (x)";
        QTest::newRow("another program's tables") << foreign << false;
        QTest::newRow("a customer column missing")
            << QStringList("ALTER TABLE Kunde DROP COLUMN Telefon") << false;
        QStringList older;
        for (const char *column : { "EAN", "ISBN", "Images", "Kategorie", "Beschreibung" })
            older << QString("ALTER TABLE Artikel DROP COLUMN ") + column;
        QTest::newRow("an older shop without the later article columns") << older << true;
        QTest::newRow("a column of its own")
            << QStringList("ALTER TABLE Kunde ADD Notiz TEXT") << true;
    }
    void restoreChecksTheColumns()
    {
        QFETCH(QStringList, change);
        QFETCH(bool, restored);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        s.key("6");
        const QString backup = s.dir.path("alt.sqlite");
        Dialogs::setNextAnswer(backup);
        clickOn(s, "pushButtonSichern");
        QVERIFY(execIn(backup, change));
        TestWorkdir::exec("INSERT INTO Kunde (Name, Vorname) VALUES ('Neu', 'Nina')");

        s.key("6");
        const QByteArray liveBytes = bytes(s.dir.path("db.sqlite"));
        restore(s, s.dir.path("vorher.sqlite"), "Chef", backup);

        if (!restored) {
            QCOMPARE(dialogLog().last(),
                "Critical|Fehler|Daten wurden nicht wiederhergestellt.\nDie Datei " + backup
                    + " ist keine Datenbank dieses Programms.");
            QCOMPARE(bytes(s.dir.path("db.sqlite")), liveBytes);
            return;
        }
        QCOMPARE(
            dialogLog().last(), QString("Information|Erfolg|Daten wurden erfolgreich gesichert."));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Kunde"), QVariant(2));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM Artikel"), QVariant(8));
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM pragma_table_info('Artikel') WHERE name "
                                     "IN ('EAN', 'ISBN', 'Images', 'Kategorie', 'Beschreibung')"),
            QVariant(5));
    }

    void reset_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("done");
        QTest::newRow("whole shop") << "" << true;
        QTest::newRow("a data table missing") << "DROP TABLE Zurueckgegeben" << true;
        // The script cannot recreate the table: nothing of it may stay done, and the box says
        // why.
        QTest::newRow("a view in a table's place")
            << "CREATE VIEW Verkauf AS SELECT 1 AS x" << false;
    }
    void reset()
    {
        QFETCH(QString, damage);
        QFETCH(bool, done);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        if (damage.startsWith("CREATE VIEW"))
            TestWorkdir::exec("DROP TABLE Verkauf");
        if (!damage.isEmpty())
            TestWorkdir::exec(damage);
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        TestWorkdir::setSetting("BackupDate", today());
        TestWorkdir::exec("UPDATE Verkaufspreis SET Wert = 3 WHERE Einkaufspreis = 0");
        const QString settings = dump("Systemdaten"), rules = dump("Verkaufspreis");
        QStringList data;
        for (const QString &table : dataTables)
            data << dump(table);

        s.key("6");
        Dialogs::setNextAnswer("Chef");
        Dialogs::setNextAnswer(s.dir.path("vorher.sqlite"));
        clickOn(s, "pushButton");

        QCOMPARE(dialogLog(),
            QStringList({ "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um "
                          "fortzufahren:",
                "SaveFile|Daten sichern|", "Information|Erfolg|Daten wurden erfolgreich gesichert.",
                done ? "Information|Erfolg|Daten wurden erfolgreich gelöscht."
                     : "Critical|Fehler|Es wurden keine Daten gelöscht.\nuse DROP VIEW to "
                       "delete view Verkauf Unable to execute statement" }));
        QCOMPARE(s.page(), QString("swMenu"));
        QCOMPARE(dump("Systemdaten"), settings);
        QCOMPARE(dump("Verkaufspreis"), rules);
        if (!done) {
            for (const QString &table : dataTables)
                QCOMPARE(dump(table), data.takeFirst());
            return;
        }
        for (const char *table : { "Vertrag", "Artikel", "Kunde", "Verkauf", "Zurueckgegeben" })
            QCOMPARE(TestWorkdir::scalar(QString("SELECT COUNT(*) FROM ") + table), QVariant(0));
        // The new tables carry what the script's lack.
        QVERIFY(TestWorkdir::scalar("SELECT COUNT(*) FROM pragma_table_info('Artikel') "
                                    "WHERE name = 'Beschreibung'")
                    .toInt()
            == 1);
        QCOMPARE(TestWorkdir::scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND name LIKE 'idx_%'"),
            QVariant(int(indexNames().size())));
        TestWorkdir::exec("INSERT INTO Kunde (Name) VALUES ('Erste')");
        TestWorkdir::exec("INSERT INTO Vertrag (Kunde, Laufzeit) VALUES (1, 90)");
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(ID) FROM Kunde"), QVariant(1));
        QCOMPARE(TestWorkdir::scalar("SELECT MAX(ID) FROM Vertrag"), QVariant(1));
        s.key("6");
        QCOMPARE(shown(s, "label_artikel"), QString("0"));
    }

    void resetRefusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QStringList>("log");
        const QString prompt
            = "Text|MasterPasswort|Bitte geben Sie das MasterPasswort ein, um fortzufahren:";
        QTest::newRow("wrong password: not even a backup")
            << "" << QVariantList { "chef" } << QStringList(prompt);
        QTest::newRow("prompt cancelled")
            << "" << QVariantList { QVariant() } << QStringList(prompt);
        QTest::newRow("backup cancelled")
            << "" << QVariantList { "Chef" }
            << QStringList({ prompt, "SaveFile|Daten sichern|",
                   "Warning|Fehler|Daten wurden nicht gesichert.\nVorgang abgebrochen." });
        // The empty entry would match the password the page starts with: no prompt, and the
        // box says why.
        QTest::newRow("password unreadable: one box")
            << "ALTER TABLE Systemdaten RENAME TO Einstellungen" << QVariantList { "" }
            << QStringList("Critical|Fehler|Das MasterPasswort konnte nicht gelesen werden.\nno "
                           "such table: Systemdaten Unable to execute statement");
    }
    void resetRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(QVariantList, answers);
        QFETCH(QStringList, log);
        Shell s;
        QVERIFY(s.start());
        const ShopFixture shop;
        TestWorkdir::setSetting("MasterPasswort", "Chef");
        if (!setup.isEmpty())
            TestWorkdir::exec(setup);
        const QStringList before = dumpAll();
        s.key("6");
        QCOMPARE(s.page(), QString("swBackup"));
        Dialogs::takeRecords(); // what the entry could not read
        for (const QVariant &answer : answers)
            Dialogs::setNextAnswer(answer);
        clickOn(s, "pushButton");
        QCOMPARE(dialogLog(), log);
        QCOMPARE(s.page(), QString("swBackup"));
        s.key("Esc");
        const QStringList after = dumpAll();
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
