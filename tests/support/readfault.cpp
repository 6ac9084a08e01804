#include "support/readfault.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <set>

#include <sqlite3.h>

namespace ReadFault {
namespace {

struct State
{
    std::set<sqlite3 *> handles;
    bool counting = false;
    int target = 0;
    int begun = 0;
    bool inTarget = false; // the chosen statement's first step is running
    bool struck = false;
    QStringList texts;
};
State g;

// The handler runs every virtual machine instruction (at the least once a step), on every
// hooked connection; it fails only the step in which the chosen statement began. Armed at its
// begin instead, it would come too late: a step reads the handler when it starts.
int onProgress(void *)
{
    if (!g.inTarget)
        return 0;
    g.inTarget = false;
    g.struck = true;
    return 1;
}

int onTrace(unsigned type, void *, void *p, void *x)
{
    if (type == SQLITE_TRACE_CLOSE) {
        g.handles.erase(static_cast<sqlite3 *>(p));
        return 0;
    }
    const char *sql = static_cast<const char *>(x);
    // A trigger's statements run inside the statement that fired it.
    if (!g.counting || (sql && sql[0] == '-' && sql[1] == '-'))
        return 0;
    ++g.begun;
    g.texts << QString::fromUtf8(sql ? sql : "").simplified();
    g.inTarget = g.begun == g.target;
    return 0;
}

void hook(sqlite3 *db)
{
    if (!db || !g.handles.insert(db).second)
        return;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, onTrace, nullptr);
    sqlite3_progress_handler(db, 1, onProgress, nullptr);
}

int onOpen(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    hook(db);
    return SQLITE_OK;
}

} // namespace

void install()
{
    static bool installed = false;
    if (!installed) {
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(onOpen));
        installed = true;
    }
    const QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (db.isOpen() && db.driver()) {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            hook(*static_cast<sqlite3 *const *>(handle.data()));
    }
}

void arm(int k)
{
    install(); // a connection opened before install() (the test's own) is hooked too
    g.counting = true;
    g.target = k;
    g.begun = 0;
    g.inTarget = false;
    g.struck = false;
    g.texts.clear();
}

void disarm()
{
    g.counting = false;
    g.inTarget = false;
}

int count()
{
    return g.begun;
}

QStringList statements()
{
    return g.texts;
}

bool struck()
{
    return g.struck;
}

bool transactionOpen()
{
    for (sqlite3 *db : g.handles)
        if (!sqlite3_get_autocommit(db))
            return true;
    return false;
}

} // namespace ReadFault
