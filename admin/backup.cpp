#include "admin/backup.h"

#include "admin/shopfile.h"
#include "app/database.h"
#include "app/dialogs.h"
#include "app/paths.h"
#include "app/shopclaim.h"
#include "app/sql.h"
#include "app/waitcursor.h"
#include "ui_backup.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using ShopFile::Result;

const QString kFehler = QStringLiteral("Fehler");
const QString kNichtGesichert = QStringLiteral("Daten wurden nicht gesichert.");
const QString kNichtWiederhergestellt = QStringLiteral("Daten wurden nicht wiederhergestellt.");
const QString kPasswortUnlesbar = QStringLiteral("Das MasterPasswort konnte nicht gelesen werden.");
// The prompt of the gates that ask for the live file's master password.
const QString kMasterPasswortFrage
    = QStringLiteral("Bitte geben Sie das MasterPasswort ein, um fortzufahren:");

// The one box of a failure: first, and the reason below it. Another program's lock is told
// once in a scope that waits for it (LockWait), as a statement's box is.
void showFailure(QWidget *parent, const QString &first, const Result &failure)
{
    const bool locked = failure.status == Result::Status::Locked;
    if (locked && !LockWait::claimBox()) {
        qDebug().noquote() << first << failure.reason;
        return;
    }
    QString text = first;
    if (locked)
        text += QLatin1Char('\n') + kLockedText + QLatin1Char('\n');
    if (!failure.reason.isEmpty())
        text += QLatin1Char('\n') + failure.reason;
    Dialogs::critical(parent, kFehler, text.trimmed());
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
    ShopFile::setCopyObserver(std::move(observer));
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
    QSqlError error;
    masterPasswortKnown
        = ShopFile::masterPassword(QSqlDatabase::database(), &masterPasswort, &error);
    if (!masterPasswortKnown)
        showSqlError(error, this);
}

bool Backup::readMasterPassword(QSqlError *error)
{
    if (masterPasswortKnown)
        return true;
    // The page's entry could not read it (the default connection is closed by now): once
    // more, with the short wait of what the user only passes through.
    ScopedConnection connection(QStringLiteral("backup-password"));
    const LockWait wait(connection.db(), kShortLockWaitMs);
    masterPasswortKnown = ShopFile::masterPassword(connection.db(), &masterPasswort, error);
    return masterPasswortKnown;
}

void Backup::openMenuSlot()
{
    emit openMenu();
}

bool Backup::stillOurs()
{
    if (ShopClaim::follow(databasePath()) == ShopClaim::Outcome::Claimed)
        return true;
    // Another file under the shop's name, another copy's: the main window's reopen says so,
    // once, and the program ends.
    emit openMenu();
    return false;
}

QString Backup::folder() const
{
    if (!pfadBackup.isEmpty() && QDir(pfadBackup).exists())
        return pfadBackup;
    return QDir::homePath();
}

QString Backup::chooseBackupFile()
{
    const QString proposed = joinPath(folder(),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
            + QStringLiteral("_Velarix_Backup.sqlite"));
    return Dialogs::getSaveFileName(this, tr("Daten sichern"), proposed, tr("Database (*.sqlite)"));
}

bool Backup::sichern(bool menu)
{
    const QString target = chooseBackupFile();
    if (target.isEmpty() || !stillOurs())
        return false;

    const WaitCursor wait;
    qDebug().noquote() << target;
    qDebug().noquote() << databasePath();
    const Result result = ShopFile::copy(target);
    if (result.done() && result.note.isEmpty()) {
        Dialogs::information(
            this, QStringLiteral("Erfolg"), QStringLiteral("Daten wurden erfolgreich gesichert."));
    } else if (result.done()) {
        // The copy stands, but the shop does not know it: no "success" that the next close
        // would contradict with its question.
        Dialogs::warning(this, QStringLiteral("Warnung"),
            QStringLiteral("Die Sicherung %1 ist vollständig, aber ihr Datum konnte nicht in der "
                           "Datenbank gespeichert werden; beim Beenden wird deshalb noch einmal "
                           "nach einer Sicherung gefragt.\n\n%2")
                .arg(QDir::toNativeSeparators(target), result.note));
    } else {
        qDebug().noquote() << result.reason;
        // The reason (a full disk, a missing folder, a lock, a damaged database) tells the
        // user what to change.
        showFailure(this, kNichtGesichert, result);
    }
    if (menu)
        emit openMenu();
    return result.done();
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
    showFailure(this, kPasswortUnlesbar, Result::of(error));
    return Gate::Refused;
}

void Backup::wiederherstellen()
{
    const Gate gate = restoreGate();
    if (gate == Gate::Refused)
        return;
    // Asked as a backup asks, first; the copy itself is made inside the restore, under its
    // write lock, so that it holds exactly what the restore replaces.
    const QString target = chooseBackupFile();
    if (target.isEmpty())
        return;
    if (gate == Gate::LivePassword && !masterPasswordAccepted(kMasterPasswortFrage, masterPasswort))
        return;
    const QString source = Dialogs::getOpenFileName(
        this, tr("Daten wiederherstellen"), folder(), tr("Database (*.sqlite)"));
    if (source.isEmpty() || !stillOurs())
        return;

    const WaitCursor wait;
    qDebug().noquote() << target;
    qDebug().noquote() << databasePath();
    // Where the live file could not give its password, the backup's own is asked for.
    const auto backupPasswordAccepted = [this](const QString &password) {
        return masterPasswordAccepted(QStringLiteral("Die Datenbank ist beschädigt. Bitte geben "
                                                     "Sie das MasterPasswort der gewählten "
                                                     "Sicherung ein:"),
            password);
    };
    // A damaged database is what a restore is for; as no backup of it can be made, it is
    // replaced only when the user says so.
    const auto replacedUnsaved = [this](const Result &damage) {
        showFailure(this, kNichtGesichert, damage);
        return Dialogs::question(this, QStringLiteral("Warnung"),
                   QStringLiteral("Die Datenbank ist beschädigt und konnte nicht gesichert "
                                  "werden.\nTrotzdem wiederherstellen?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    const ShopFile::Restore restore = ShopFile::replace(source, target,
        gate == Gate::BackupPassword ? std::function<bool(const QString &)>(backupPasswordAccepted)
                                     : nullptr,
        replacedUnsaved);
    if (restore.saved) {
        Dialogs::information(
            this, QStringLiteral("Erfolg"), QStringLiteral("Daten wurden erfolgreich gesichert."));
    }
    switch (restore.outcome) {
    case ShopFile::Restore::Outcome::Restored:
        emit openMenu();
        return;
    case ShopFile::Restore::Outcome::Declined:
        return;
    case ShopFile::Restore::Outcome::NotSaved:
    case ShopFile::Restore::Outcome::NotRestored:
        break;
    }
    qDebug().noquote() << restore.failure.reason;
    // A full disk, a missing permission, a file that is no backup of the shop: the reason tells
    // the user what to change.
    showFailure(this,
        restore.outcome == ShopFile::Restore::Outcome::NotSaved ? kNichtGesichert
                                                                : kNichtWiederhergestellt,
        restore.failure);
}

void Backup::resetDb()
{
    QSqlError error;
    if (!readMasterPassword(&error)) {
        showFailure(this, kPasswortUnlesbar, Result::of(error));
        return;
    }
    if (!masterPasswordAccepted(kMasterPasswortFrage, masterPasswort))
        return;
    // The backup returns to the menu: a main window that found the shop's file another copy's
    // then has said so, and closes.
    const bool saved = sichern(true);
    if (ShopClaim::lost())
        return;
    if (!saved) {
        Dialogs::warning(this, kFehler, kNichtGesichert + QStringLiteral("\nVorgang abgebrochen."));
        return;
    }
    // The menu is shown by now and its connection open again; the tables are made on a
    // connection of their own.
    const Result result = ShopFile::reset();
    if (result.done()) {
        Dialogs::information(
            this, QStringLiteral("Erfolg"), QStringLiteral("Daten wurden erfolgreich gelöscht."));
    } else {
        // All or nothing: whatever failed, every table is as it was.
        showFailure(this, QStringLiteral("Es wurden keine Daten gelöscht."), result);
    }
    emit openMenu();
}
