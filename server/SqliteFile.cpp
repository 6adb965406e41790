/*
 * Opens SQLite connections, runs plain SQL and hands out cached prepared statements, turning
 * SQLite's error codes into exceptions that carry its message. The caller owns the connection and
 * the cache, and must finalise the cached statements before closing.
 */
#include "SqliteFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lumi::server {

sqlite3* SqliteFile::Open(const std::string& path, const std::string& what) {
    if (path.empty()) throw std::runtime_error("no " + what + " file given");
    // A new file (and so its WAL, which takes its mode) is the owner's alone.
    if (path != ":memory:" && !path.starts_with("file:")) {
        // O_EXCL creates the file only if it is absent; an existing one fails with EEXIST, which
        // is fine, and keeps its mode.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno != EEXIST) {
            throw std::runtime_error(path + ": cannot create " + what + ": " + std::strerror(errno));
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // Copied before the close, because the text belongs to the connection.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error(path + ": cannot open " + what + ": " + message);
    }
    // A locked database is retried for up to 2 seconds before the call fails.
    sqlite3_busy_timeout(db, 2000);
    return db;
}

void SqliteFile::Execute(sqlite3* db, const char* sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(what + ": " + text);
    }
}

sqlite3_stmt* SqliteFile::Prepared(sqlite3* db, std::map<std::string, sqlite3_stmt*>& cache, const char* sql,
                                   const std::string& what) {
    // A reference into the map, so preparing fills the cache slot itself; a failure leaves it null
    // and the next call tries again.
    auto& stmt = cache[sql];
    if (!stmt && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        stmt = nullptr;
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
    }
    return stmt;
}

}  // namespace lumi::server
