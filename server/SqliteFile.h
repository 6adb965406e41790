#pragma once

#include <string>

struct sqlite3;

namespace lumi::server {

// Opening the server's SQLite files: a new file is created readable by its owner only (it holds
// credentials), and every use of the connection is serialised by its owner, so SQLite's own
// mutex is left out.
class SqliteFile {
public:
    // Throws std::runtime_error naming the file and `what` it is ("database", "push database").
    static sqlite3* Open(const std::string& path, const std::string& what);
};

}  // namespace lumi::server
