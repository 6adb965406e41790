#pragma once

#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace lumi::server {

// Opening the server's SQLite files: a new file is created readable by its owner only (it holds
// credentials), and every use of the connection is serialised by its owner, so SQLite's own
// mutex is left out.
class SqliteFile {
public:
    // Throws std::runtime_error naming the file and `what` it is ("database", "push database").
    static sqlite3* Open(const std::string& path, const std::string& what);
    // Runs SQL text without results; throws std::runtime_error with SQLite's message.
    static void Execute(sqlite3* db, const char* sql, const std::string& what);
    // The statement for a SQL text from `cache`, prepared on first use.
    static sqlite3_stmt* Prepared(sqlite3* db, std::map<std::string, sqlite3_stmt*>& cache, const char* sql,
                                  const std::string& what);
};

}  // namespace lumi::server
