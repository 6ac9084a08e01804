#include "admin/backup.h"

#include "app/database.h"
#include "app/dialogs.h"
#include "app/livefile.h"
#include "app/paths.h"
#include "app/savefile.h"
#include "app/sql.h"
#include "app/waitcursor.h"
#include "ui_backup.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

const QString kFehler = QStringLiteral("Fehler");
const QString kNichtGesichert = QStringLiteral("Daten wurden nicht gesichert.");
const QString kNichtWiederhergestellt = QStringLiteral("Daten wurden nicht wiederhergestellt.");
const QString kPasswortUnlesbar = QStringLiteral("Das MasterPasswort konnte nicht gelesen werden.");
// The prompt of the gates that ask for the live file's master password.
const QString kMasterPasswortFrage
    = QStringLiteral("Bitte geben Sie das MasterPasswort ein, um fortzufahren:");

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Why a step failed, for the one box of the failure.
struct Failure
{
    QString reason;
    bool damaged = false; // the live database itself
    bool locked = false; // held by another program

    void set(const QSqlError &error)
    {
        reason = error.text();
        damaged = isDamageError(error);
        locked = isLockError(error);
    }
    // The one box of the failure: first, and the reason below it. Another program's lock is
    // told once in a scope that waits for it (LockWait), as a statement's box is.
    void show(QWidget *parent, const QString &first) const
    {
        if (locked && !LockWait::claimBox()) {
            qDebug().noquote() << first << reason;
            return;
        }
        QString text = first;
        if (locked)
            text += QLatin1Char('\n') + kLockedText + QLatin1Char('\n');
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        Dialogs::critical(parent, kFehler, text.trimmed());
    }
};

std::function<void(const QString &)> g_copyObserver;

// rename() puts the file in the target's place in one step; QFile::rename would refuse an
// existing target.
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// What SQLite keeps beside a database file: its journal, its log and the log's index. Beside a
// file that is about to be written they belong to another file (or to a program killed while
// it had that name open), and SQLite would play them into the new one when it opens it.
bool removeLeftovers(const QString &file, Failure *failure)
{
    for (const char *suffix : kCompanions) {
        const QString leftover = file + QLatin1String(suffix);
        if (::unlink(QFile::encodeName(leftover).constData()) == 0 || errno == ENOENT)
            continue;
        const int error = errno;
        failure->reason = QStringLiteral("Die Datei %1 konnte nicht entfernt werden:\n%2")
                              .arg(QDir::toNativeSeparators(leftover), systemReason(error));
        return false;
    }
    return true;
}

// The first finding of quick_check, "ok" for a sound file: it reads every page as SQLite
// would, so damage shows here, not on the day the file is needed.
QString quickCheck(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check;")) || !query.next())
        return query.lastError().text();
    return query.value(0).toString();
}

bool passesQuickCheck(const QSqlDatabase &db)
{
    return quickCheck(db) == QLatin1String("ok");
}

// Stores the date of the last backup; false, with the statement's error, when it could not.
bool writeBackupDate(const QSqlDatabase &db, const QString &date, QSqlError *error)
{
    return storeSetting(db, QStringLiteral("BackupDate"), date, error);
}

// A file left in WAL mode by another tool keeps its newest commits in db.sqlite-wal, which a
// copy of db.sqlite alone would miss: they are written back first. A reader of another
// program on an older state keeps them there, and no backup is made.
bool walWrittenBack(const QSqlDatabase &db, Failure *failure, bool *wal)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode;")) || !query.next()) {
        failure->set(query.lastError());
        return false;
    }
    *wal = query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    if (!*wal)
        return true;
    // One row: busy, frames in the log, frames written back.
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")) || !query.next()) {
        failure->set(query.lastError());
        failure->damaged = false;
        return false;
    }
    if (query.value(0).toInt() == 0)
        return true;
    failure->reason
        = QStringLiteral("Das Protokoll %1 konnte nicht in die Datenbank zurückgeschrieben "
                         "werden: ein anderes Programm liest sie noch.")
              .arg(QDir::toNativeSeparators(databasePath() + QStringLiteral("-wal")));
    return false;
}

// A copy of a file in WAL mode would open in WAL mode too and leave -wal and -shm files
// beside it wherever it is read: the file header makes it a rollback-journal database.
bool toRollbackJournal(const QString &file, Failure *failure)
{
    QFile copy(file);
    if (copy.open(QIODevice::ReadWrite) && copy.seek(18) && copy.write("\x01\x01", 2) == 2
        && copy.flush() && ::fsync(copy.handle()) == 0)
        return true;
    failure->reason = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden:\n%2")
                          .arg(QDir::toNativeSeparators(file), copy.errorString());
    return false;
}

// The copy carries the day it was made, so that the shop's data restored from it tell when
// they were saved. Written before the check, which then reads it too.
bool dateTheCopy(const QString &copy, Failure *failure)
{
    ScopedConnection connection(QStringLiteral("backup-date"), copy);
    QSqlError error;
    if (writeBackupDate(connection.db(), today(), &error))
        return true;
    failure->reason = QStringLiteral("Das Datum der Sicherung konnte nicht in die Datei %1 "
                                     "geschrieben werden:\n%2")
                          .arg(QDir::toNativeSeparators(copy), error.text());
    return false;
}

// The first findings of SQLite's check of the live file, asked under the backup's read
// transaction; damaged tells whether they are damage. A check that cannot run counts as damage
// only when SQLite says so, so that a lock never passes for it.
QString checkLive(QSqlQuery &live, bool *damaged)
{
    QString found;
    if (live.exec(QStringLiteral("PRAGMA quick_check;")) && live.next()) {
        found = live.value(0).toString().section(QLatin1Char('\n'), 0, 2);
        *damaged = found != QLatin1String("ok");
    } else {
        found = live.lastError().text();
        *damaged = isDamageError(live.lastError());
    }
    live.finish();
    return found;
}

// Copies the live database as its last commit left it into a file of our own beside the
// target (*copy, empty when none was made) and checks the copy. While our read transaction
// lasts no other program can commit into the file; one that already holds it, its changes half
// written into it, keeps us from reading, and after the driver's usual busy wait nothing is
// copied. A copy that fails its check, or cannot even take its date, is compared with the live
// file under the same transaction, so a lock can never pass for damage: damaged only when
// SQLite finds the live file damaged too.
bool copyCommitted(const QString &target, QString *copy, Failure *failure)
{
    ScopedConnection reader(QStringLiteral("backup"));
    QSqlDatabase db = reader.db();
    bool wal = false;
    if (!walWrittenBack(db, failure, &wal))
        return false;
    if (!db.transaction()) {
        failure->set(db.lastError());
        return false;
    }
    QSqlQuery live(db);
    if (!live.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"))) {
        failure->set(live.lastError());
        db.rollback();
        return false;
    }
    live.finish();
    // A commit into the log between its write-back and our transaction is not in the file.
    if (wal && QFileInfo(databasePath() + QStringLiteral("-wal")).size() > 0) {
        failure->reason = QStringLiteral("Ein anderes Programm schreibt gerade in die Datenbank.");
        db.rollback();
        return false;
    }
    // POSIX locks belong to the process: closing any descriptor of the file drops SQLite's
    // lock with it. The one we read through stays open until the transaction has ended.
    QFile source(databasePath());
    source.open(QIODevice::ReadOnly); // one that did not open is reported by the copy
    *copy = saveNewCopy(source, target, &failure->reason);
    bool copied = !copy->isEmpty() && (!wal || toRollbackJournal(*copy, failure));
    if (copied && !dateTheCopy(*copy, failure)) {
        copied = false;
        // A damaged settings table takes no date: that is the live file's damage, not the
        // copy's, and the restore it stood before is what such a file needs.
        bool damaged = false;
        const QString found = checkLive(live, &damaged);
        if (damaged) {
            failure->damaged = true;
            failure->reason = QStringLiteral("Die Datenbank ist beschädigt:\n") + found;
        }
    }
    if (copied && g_copyObserver)
        g_copyObserver(*copy);
    if (copied) {
        ScopedConnection check(QStringLiteral("backup-check"), *copy, true);
        // Its first findings only: a damaged file may have thousands.
        const QString found = quickCheck(check.db()).section(QLatin1Char('\n'), 0, 2);
        if (found != QLatin1String("ok")) {
            copied = false;
            checkLive(live, &failure->damaged);
            failure->reason = failure->damaged
                ? QStringLiteral("Die Datenbank ist beschädigt:\n") + found
                : QStringLiteral("Die Kopie %1 ist fehlerhaft:\n%2")
                      .arg(QDir::toNativeSeparators(*copy), found);
        }
    }
    db.rollback();
    source.close();
    return copied;
}

using Outcome = Backup::Outcome;

// A backup is a sound copy of committed data, or it is not made: the copy is checked beside
// the target before it replaces an older backup of that name, and the rename is on disk before
// the live file takes the date. Damaged: the live database itself fails the check, so no sound
// copy of it can be made.
Outcome writeBackup(const QString &target, Failure *failure)
{
    QString copy;
    if (!copyCommitted(target, &copy, failure)) {
        if (!copy.isEmpty()) {
            QFile::remove(copy);
            Failure ours; // what the copy's date write may have left is ours to tidy, quietly
            removeLeftovers(copy, &ours);
            // The user chose the target; the file beside it is only ours.
            failure->reason.replace(
                QDir::toNativeSeparators(copy), QDir::toNativeSeparators(target));
        }
        return failure->damaged ? Outcome::Damaged : Outcome::NotSaved;
    }
    bool replaced = removeLeftovers(target, failure);
    if (replaced && !renameOver(copy, target)) {
        const int error = errno;
        replaced = false;
        failure->reason = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden:\n%2")
                              .arg(QDir::toNativeSeparators(target), systemReason(error));
    }
    if (!replaced) {
        QFile::remove(copy);
        return Outcome::NotSaved;
    }
    // Pulled out right after the success box, a stick must hold the new backup, not the older
    // file or our copy beside it.
    return syncFolderOf(target, &failure->reason) ? Outcome::Saved : Outcome::NotSaved;
}

// The live file takes the date of the backup only once the backup stands: whatever ends the
// program before (a failure, a kill, a power cut), its date stays that of the last backup made.
// Another program's lock may keep this write out; the close then asks once more, which is
// harmless.
void storeBackupDate()
{
    ScopedConnection connection(QStringLiteral("123"));
    const LockWait wait(connection.db(), kShortLockWaitMs);
    QSqlError error;
    if (!writeBackupDate(connection.db(), today(), &error))
        qDebug().noquote() << "BackupDate:" << error.text();
}

// A restore candidate must be an SQLite database with every table and column the program
// reads (another program's database may use the same table names), and readable throughout:
// a damaged file still lists its tables. False with the reason, naming shown.
bool isShopDatabase(const QString &file, const QString &shown, Failure *failure)
{
    ScopedConnection check(QStringLiteral("restore-check"), file, true);
    const QString notOurs = QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms.")
                                .arg(QDir::toNativeSeparators(shown));
    const int tables = tableCount(check.db(), allTables);
    if (tables < 0) {
        QSqlQuery probe(check.db());
        probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"));
        failure->reason = notOurs + QLatin1Char('\n') + probe.lastError().text();
        return false;
    }
    if (tables != allTables.size()) {
        failure->reason = notOurs;
        return false;
    }
    const QStringList missing = missingColumns(check.db());
    if (!missing.isEmpty()) {
        qDebug().noquote() << "missing columns:" << missing.join(QStringLiteral(", "));
        failure->reason = notOurs;
        return false;
    }
    const QString found = quickCheck(check.db()).section(QLatin1Char('\n'), 0, 2);
    if (found == QLatin1String("ok"))
        return true;
    failure->reason = QStringLiteral("Die Datei %1 ist beschädigt:\n%2")
                          .arg(QDir::toNativeSeparators(shown), found);
    return false;
}

// The master password stored in a backup; a backup without that row has the empty one, as at
// a page entry. False with the reason when it cannot be read.
bool backupPassword(const QString &file, QString *password, Failure *failure)
{
    ScopedConnection backup(QStringLiteral("restore-password"), file, true);
    QSqlQuery query(backup.db());
    if (!query.exec(
            QStringLiteral("SELECT Wert FROM Systemdaten WHERE Name = 'MasterPasswort';"))) {
        failure->reason = QStringLiteral("Das MasterPasswort der Sicherung konnte nicht gelesen "
                                         "werden:\n")
            + query.lastError().text();
        return false;
    }
    *password = query.next() ? query.value(0).toString() : QString();
    return true;
}

// Whether the file's header says WAL: it begins as an SQLite file does, and its read and write
// versions, bytes 18 and 19, are 2. A file without that beginning no program opens as SQLite.
bool walInHeader(const QString &file)
{
    QFile database(file);
    if (!database.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = database.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0"))
        && (header.at(18) == 2 || header.at(19) == 2);
}

// Puts the checked copy in place of the live file. A program in the middle of writing to it
// keeps it: its journal beside the file would be removed under it, and its commit lost. So the
// file is taken for writing first; a journal left beside it then belongs to the old file alone,
// and SQLite would play it back into the new one. A program that merely holds the file open in
// WAL mode keeps it too: SQLite refuses its next write into a file renamed over only in the
// rollback journal mode, in WAL mode the commit would go into the old file and be lost. Nothing
// is replaced unless that is sure; a file too damaged to take the lock is one no program can
// write into either.
bool replaceDatabase(const QString &candidate, Failure *failure)
{
    const QString live = databasePath();
    // From the first change to the old file's release: the old file or the new one, never a
    // mixture.
    std::optional<WriteMark> replacing;
    bool replaced = false;
    {
        ScopedConnection writer(QStringLiteral("restore-lock"));
        QSqlQuery take(writer.db());
        // Refused for the lock, or for anything but damage: another program may write on.
        const auto refused = [&] {
            if (isDamageError(take.lastError()))
                return false;
            failure->set(take.lastError());
            return true;
        };
        QSqlError leaving;
        {
            // Every program in WAL mode holds a shared lock on the file: leaving WAL fails
            // exactly while one has it open.
            const LockWait wait(writer.db(), kShortLockWaitMs);
            if (!take.exec(QStringLiteral("PRAGMA journal_mode = DELETE;"))) {
                if (refused())
                    return false;
                leaving = take.lastError();
            }
            take.finish();
        }
        if (!take.exec(QStringLiteral("BEGIN IMMEDIATE;")) && refused())
            return false;
        // Our write lock keeps anyone from switching back to WAL until the rename is done;
        // one who did before it, between our two statements, keeps the file. So does a file
        // whose header still says WAL, whatever kept it there.
        if (walInHeader(live)) {
            if (leaving.isValid()) {
                failure->reason = QStringLiteral("Die Datenbank ist im WAL-Modus und konnte "
                                                 "nicht daraus geholt werden: ein anderes "
                                                 "Programm könnte noch in sie schreiben.\n")
                    + leaving.text();
            } else {
                failure->locked = true;
                failure->reason = QStringLiteral("Ein anderes Programm hat die Datenbank im "
                                                 "WAL-Modus geöffnet.");
            }
            take.exec(QStringLiteral("ROLLBACK;"));
            return false;
        }
        replacing.emplace();
        replaced = removeLeftovers(live, failure);
        if (replaced && !renameOver(candidate, live)) {
            const int error = errno;
            replaced = false;
            failure->reason = QStringLiteral("Die Datei %1 konnte nicht ersetzt werden:\n%2")
                                  .arg(QDir::toNativeSeparators(live), systemReason(error));
        }
        QString unsynced;
        if (replaced && !syncFolderOf(live, &unsynced))
            qDebug().noquote() << unsynced; // replaced all the same; only a power cut undoes it
        take.exec(QStringLiteral("ROLLBACK;"));
    }
    return replaced;
}

// Runs the reset script on a connection of its own, all or nothing: it counts only when
// the five tables exist again and are empty.
bool recreateDataTables(Failure *failure)
{
    ScopedConnection connection(QStringLiteral("234"));
    QSqlDatabase db = connection.db();
    // The write lock first: another program's lock then costs one wait, not one per statement.
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE;"))) {
        failure->set(begin.lastError());
        qDebug() << failure->reason;
        return false;
    }
    runDbScript(resetScriptDaten, db);
    bool empty = tableCount(db, dataTables) == dataTables.size();
    for (const QString &table : dataTables) {
        if (!empty)
            break;
        QSqlQuery query(db);
        empty = query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && query.next()
            && query.value(0).toLongLong() == 0;
    }
    if (empty && db.commit())
        return true;
    qDebug() << db.lastError().text();
    db.rollback();
    return false;
}

} // namespace

Backup::Backup(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_Backup)
{
    ui->setupUi(this);
    // The button's clicked(bool) carries "checked", which is not the menu flag.
    connect(ui->pushButtonSichern, &QPushButton::clicked, this, [this] { sichern(true); });
    connect(ui->pushButtonWiederherstellen, &QPushButton::clicked, this, &Backup::wiederherstellen);
    connect(ui->label_16, &MenuLabel::clicked, this, &Backup::openMenuSlot);
    connect(ui->pushButton, &QPushButton::clicked, this, &Backup::resetDb);
}

void Backup::setCopyObserver(std::function<void(const QString &)> observer)
{
    g_copyObserver = std::move(observer);
}

Backup::~Backup()
{
    delete ui;
}

void Backup::refreshPage(bool readable)
{
    masterPasswortKnown = false;
    // A count that cannot be read now is not shown: one of an earlier visit would pass for it.
    for (QLabel *label : { ui->label_vertrage, ui->label_kunden, ui->label_artikel })
        label->clear();
    if (!readable)
        return;
    // ID is the row id and never NULL: COUNT(*) gives the same and may count a small index
    // instead of reading every row.
    const struct
    {
        const char *sql;
        QLabel *label;
    } counts[] = {
        { "SELECT COUNT(*) FROM Vertrag;", ui->label_vertrage },
        { "SELECT COUNT(*) FROM Kunde;", ui->label_kunden },
        { "SELECT COUNT(*) FROM Artikel;", ui->label_artikel },
    };
    for (const auto &count : counts) {
        QSqlQuery query;
        if (execOrWarn(query, QLatin1String(count.sql), this)) {
            if (query.next())
                count.label->setText(query.value(0).toString());
        } else if (isLockError(query.lastError())) {
            return; // the rest would wait for the same lock
        }
    }
    bool found = false;
    const QString stored
        = readSetting(QStringLiteral("MasterPasswort"), this, &found, &masterPasswortKnown);
    if (found)
        masterPasswort = stored;
}

bool Backup::readMasterPassword(QSqlError *error)
{
    if (masterPasswortKnown)
        return true;
    // The page's entry could not read it (the default connection is closed by now): once
    // more, with the short wait of what the user only passes through.
    ScopedConnection connection(QStringLiteral("backup-password"));
    const LockWait wait(connection.db(), kShortLockWaitMs);
    QSqlQuery query(connection.db());
    if (!query.exec(
            QStringLiteral("SELECT Wert FROM Systemdaten WHERE Name = 'MasterPasswort';"))) {
        *error = query.lastError();
        return false;
    }
    if (query.next())
        masterPasswort = query.value(0).toString();
    masterPasswortKnown = true;
    return true;
}

void Backup::openMenuSlot()
{
    emit openMenu();
}

QString Backup::folder() const
{
    if (!pfadBackup.isEmpty() && QDir(pfadBackup).exists())
        return pfadBackup;
    return QDir::homePath();
}

bool Backup::sichern(bool menu)
{
    return backup(menu) == Outcome::Saved;
}

Backup::Outcome Backup::backup(bool menu)
{
    const QString proposed = joinPath(folder(),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
            + QStringLiteral("_Velarix_Backup.sqlite"));
    const QString target
        = Dialogs::getSaveFileName(this, tr("Daten sichern"), proposed, tr("Database (*.sqlite)"));
    if (target.isEmpty())
        return Outcome::NotSaved;

    const WaitCursor wait;
    qDebug().noquote() << target;
    qDebug().noquote() << databasePath();
    // Never the live file nor a file SQLite takes for its companion: the copy would replace
    // what it is copying, or be played into it.
    Failure failure;
    failure.reason = refusedAsLive(target);
    Outcome outcome = Outcome::NotSaved;
    if (failure.reason.isEmpty()) {
        // The date goes into the live file only once the backup stands.
        outcome = writeBackup(target, &failure);
        if (outcome == Outcome::Saved)
            storeBackupDate();
    }
    if (outcome == Outcome::Saved) {
        Dialogs::information(
            this, QStringLiteral("Erfolg"), QStringLiteral("Daten wurden erfolgreich gesichert."));
    } else {
        qDebug().noquote() << failure.reason;
        // The reason (a full disk, a missing folder, a lock, a damaged database) tells the
        // user what to change.
        failure.show(this, kNichtGesichert);
    }
    if (menu)
        emit openMenu();
    return outcome;
}

bool Backup::masterPasswordAccepted(const QString &label, const QString &password)
{
    bool ok = false;
    const QString entered = Dialogs::getText(
        this, QStringLiteral("MasterPasswort"), label, QLineEdit::Password, QString(), &ok);
    return ok && entered == password;
}

// Who may replace the shop's data: whoever knows the master password of the live file, or,
// where that file is too damaged to give it, of the chosen backup. The damage is no proof of
// who is at the counter.
Backup::Gate Backup::restoreGate()
{
    QSqlError error;
    if (readMasterPassword(&error))
        return Gate::LivePassword;
    if (isDamageError(error))
        return Gate::BackupPassword;
    Failure unread;
    unread.set(error);
    unread.show(this, kPasswortUnlesbar);
    return Gate::Refused;
}

void Backup::wiederherstellen()
{
    const Gate gate = restoreGate();
    if (gate == Gate::Refused)
        return;
    const Outcome saved = backup(false);
    // A damaged database is what a restore is for; as no backup of it can be made, it is
    // replaced only when the user says so.
    if (saved == Outcome::Damaged) {
        if (Dialogs::question(this, QStringLiteral("Warnung"),
                QStringLiteral("Die Datenbank ist beschädigt und konnte nicht gesichert werden.\n"
                               "Trotzdem wiederherstellen?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    } else if (saved != Outcome::Saved) {
        return;
    }
    if (gate == Gate::LivePassword && !masterPasswordAccepted(kMasterPasswortFrage, masterPasswort))
        return;
    const QString source = Dialogs::getOpenFileName(
        this, tr("Daten wiederherstellen"), folder(), tr("Database (*.sqlite)"));
    if (source.isEmpty())
        return;

    const WaitCursor wait;

    // The live file stays until a checked copy of the backup, a file of our own, stands beside
    // it; the backup's password is read from that copy, which no one else can change.
    Failure failure;
    failure.reason = refusedAsLive(source);
    QString candidate;
    if (failure.reason.isEmpty()) {
        QFile from(source);
        from.open(QIODevice::ReadOnly); // one that did not open is reported by the copy
        candidate = saveNewCopy(from, databasePath(), &failure.reason);
    }
    bool restored = !candidate.isEmpty() && isShopDatabase(candidate, source, &failure);
    if (restored && gate == Gate::BackupPassword) {
        QString password;
        restored = backupPassword(candidate, &password, &failure);
        if (restored
            && !masterPasswordAccepted(QStringLiteral("Die Datenbank ist beschädigt. Bitte geben "
                                                      "Sie das MasterPasswort der gewählten "
                                                      "Sicherung ein:"),
                password)) {
            restored = false;
            failure.reason = QStringLiteral("Ohne das MasterPasswort der Sicherung wird nichts "
                                            "ersetzt.");
        }
    }
    restored = restored && replaceDatabase(candidate, &failure);
    if (!restored) {
        if (!candidate.isEmpty()) {
            QFile::remove(candidate);
            // The user chose the backup; the copy beside the live file is only ours.
            failure.reason.replace(
                QDir::toNativeSeparators(candidate), QDir::toNativeSeparators(source));
        }
        qDebug().noquote() << failure.reason;
        // A full disk, a missing permission, a file that is no backup of the shop: the reason
        // tells the user what to change.
        failure.show(this, kNichtWiederhergestellt);
        return;
    }
    emit openMenu();
}

void Backup::resetDb()
{
    QSqlError error;
    if (!readMasterPassword(&error)) {
        Failure unread;
        unread.set(error);
        unread.show(this, kPasswortUnlesbar);
        return;
    }
    if (!masterPasswordAccepted(kMasterPasswortFrage, masterPasswort))
        return;
    if (!sichern(true)) {
        Dialogs::warning(this, kFehler, kNichtGesichert + QStringLiteral("\nVorgang abgebrochen."));
        return;
    }
    // The menu is shown by now and its connection open again; the script runs on its own.
    Failure failure;
    if (recreateDataTables(&failure)) {
        Dialogs::information(
            this, QStringLiteral("Erfolg"), QStringLiteral("Daten wurden erfolgreich gelöscht."));
    } else {
        if (!failure.locked)
            failure.reason.clear(); // the debug output has it
        failure.show(this, QStringLiteral("Daten wurden nicht vollständig gelöscht."));
    }
    emit openMenu();
}
