/*
 * Opens a second SQLite connection to the same file under a unique name and, through the dialog
 * record hook, notes each box shown while that connection cannot read the schema; the destructor
 * clears the hook, whose lambda holds this, before it drops the connection.
 */
#include "support/lockprobe.h"

#include "app/dialogs.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

LockProbe::LockProbe(const QString &file)
    : m_connection(QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    // A look, not a wait: a lock that is there now is what counts.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    db.open();
    Dialogs::setRecordHook([this](const Dialogs::Record &record) {
        if (!othersCanRead())
            m_underLock << record.title + QLatin1Char('|') + record.text;
    });
}

LockProbe::~LockProbe()
{
    Dialogs::setRecordHook({});
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool LockProbe::othersCanRead() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const bool read
        = query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && query.next();
    // finish() ends the read, so the probe's own look holds no lock afterwards.
    query.finish();
    return read;
}
