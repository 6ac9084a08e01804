// Another program that holds a database open and reads it in a loop, as a report tool or a
// database browser left open does: one read transaction after the other, each counting the
// rows of a table. It prints the count whenever it changes, and every error, until killed.
//
//     velarix_loopreader <database> <table>

#include <sqlite3.h>

#include <cstdio>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    // It waits for a writer's lock as a patient program does.
    sqlite3_busy_timeout(db, 20000);
    const std::string count = std::string("SELECT COUNT(*) FROM ") + argv[2];
    sqlite3_stmt *select = nullptr;
    long long last = -1;
    for (;;) {
        char *error = nullptr;
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, &error) != SQLITE_OK) {
            std::printf("error: %s\n", error);
            sqlite3_free(error);
            std::fflush(stdout);
            continue;
        }
        if (!select && sqlite3_prepare_v2(db, count.c_str(), -1, &select, nullptr) != SQLITE_OK)
            std::printf("error: %s\n", sqlite3_errmsg(db));
        if (select) {
            const int rc = sqlite3_step(select);
            if (rc == SQLITE_ROW) {
                const long long now = sqlite3_column_int64(select, 0);
                if (now != last)
                    std::printf("%lld\n", now);
                last = now;
            } else {
                std::printf("error: %s\n", sqlite3_errmsg(db));
            }
            sqlite3_reset(select);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::fflush(stdout);
    }
}
