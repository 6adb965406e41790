#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace lumi::server {

// A use of a prepared statement: parameters are always bound, never spliced, and the statement
// is reset for its next use when this ends.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db(db), stmt(stmt) {}
    ~SqliteStatement() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The text is not copied (SQLite reads it in place), so it must outlive this use of the
    // statement: a temporary cannot be bound.
    SqliteStatement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    SqliteStatement& Bind(int index, std::string&& text) = delete;
    // Bytes kept exactly as they are (no text rules apply), under the same lifetime rule.
    SqliteStatement& BindBlob(int index, const std::string& bytes) {
        sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    SqliteStatement& BindBlob(int index, std::string&& bytes) = delete;
    SqliteStatement& Bind(int index, long long value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    // True while a row is available.
    bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    std::string Blob(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    long long Int(int column) const { return sqlite3_column_int64(stmt, column); }

private:
    sqlite3* db;
    sqlite3_stmt* stmt;
};

}  // namespace lumi::server
