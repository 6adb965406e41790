#include "SqlitePushStore.h"

#include "SqliteFile.h"

#include <sqlite3.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace lumi::server {

// A prepared statement for one use: parameters bound, never spliced.
class SqlitePushStore::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("push database: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("push database: ") + sqlite3_errmsg(db));
    }
    void Run() {
        Step();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }

private:
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

namespace {

std::string TagsText(const std::map<std::string, std::string>& tags) { return nlohmann::json(tags).dump(); }

std::map<std::string, std::string> TagsFrom(const std::string& text) {
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    std::map<std::string, std::string> tags;
    if (!parsed.is_object()) return tags;
    for (const auto& [key, value] : parsed.items())
        if (value.is_string()) tags[key] = value.get<std::string>();
    return tags;
}

}  // namespace

SqlitePushStore::SqlitePushStore(const std::string& path) : path(path) {
    db = SqliteFile::Open(path, "push database");
    try {
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=FULL");
        Execute(
            "CREATE TABLE IF NOT EXISTS push_installations (id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL,"
            " tags TEXT NOT NULL, last_seen INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS push_notices (installation TEXT NOT NULL, id TEXT NOT NULL,"
            " body TEXT NOT NULL, data TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (installation, id));"
            "CREATE INDEX IF NOT EXISTS push_notices_created ON push_notices (created_at);");
    } catch (const std::runtime_error& error) {
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error(path + ": " + error.what());
    }
}

SqlitePushStore::~SqlitePushStore() { sqlite3_close(db); }

void SqlitePushStore::Execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error("push database: " + text);
    }
}

template <typename Write>
void SqlitePushStore::InTransaction(Write&& write) {
    Execute("BEGIN IMMEDIATE");
    try {
        write();
        Execute("COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<PushInstallation> SqlitePushStore::LoadInstallations() {
    std::vector<PushInstallation> all;
    Statement select(db, "SELECT id, secret_hash, tags, last_seen FROM push_installations");
    while (select.Step()) all.push_back({select.Text(0), select.Text(1), TagsFrom(select.Text(2)), select.Int(3)});
    return all;
}

std::vector<PushNotice> SqlitePushStore::LoadNotices(std::int64_t notBefore) {
    RemoveNoticesBefore(notBefore);
    std::vector<PushNotice> all;
    Statement select(db,
                     "SELECT id, installation, body, data, created_at FROM push_notices"
                     " ORDER BY created_at, rowid");
    while (select.Step())
        all.push_back({select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Int(4)});
    return all;
}

void SqlitePushStore::AddInstallation(const PushInstallation& installation) {
    Statement insert(db, "INSERT INTO push_installations (id, secret_hash, tags, last_seen) VALUES (?, ?, ?, ?)");
    insert.Bind(1, installation.id).Bind(2, installation.secretHash).Bind(3, TagsText(installation.tags));
    insert.Bind(4, installation.lastSeen).Run();
}

void SqlitePushStore::SaveTags(const std::string& installation, const std::map<std::string, std::string>& tags) {
    Statement update(db, "UPDATE push_installations SET tags = ? WHERE id = ?");
    update.Bind(1, TagsText(tags)).Bind(2, installation).Run();
}

void SqlitePushStore::SaveLastSeen(const std::vector<std::pair<std::string, std::int64_t>>& seen) {
    if (seen.empty()) return;
    InTransaction([&] {
        Statement update(db, "UPDATE push_installations SET last_seen = ? WHERE id = ?");
        for (const auto& [id, when] : seen) update.Bind(1, when).Bind(2, id).Run();
    });
}

void SqlitePushStore::AddNotices(const std::vector<PushNotice>& notices,
                                 const std::vector<std::pair<std::string, std::string>>& alsoRemove) {
    InTransaction([&] {
        Remove(alsoRemove);
        Statement insert(db,
                         "INSERT OR REPLACE INTO push_notices (installation, id, body, data, created_at)"
                         " VALUES (?, ?, ?, ?, ?)");
        for (const PushNotice& notice : notices) {
            insert.Bind(1, notice.installation).Bind(2, notice.id).Bind(3, notice.body).Bind(4, notice.data);
            insert.Bind(5, notice.createdAt).Run();
        }
    });
}

void SqlitePushStore::Remove(const std::vector<std::pair<std::string, std::string>>& which) {
    if (which.empty()) return;
    Statement remove(db, "DELETE FROM push_notices WHERE installation = ? AND id = ?");
    for (const auto& [installation, id] : which) remove.Bind(1, installation).Bind(2, id).Run();
}

void SqlitePushStore::RemoveNotices(const std::vector<std::pair<std::string, std::string>>& which) {
    if (which.empty()) return;
    InTransaction([&] { Remove(which); });
}

void SqlitePushStore::RemoveNoticesBefore(std::int64_t notBefore) {
    Statement remove(db, "DELETE FROM push_notices WHERE created_at < ?");
    remove.Bind(1, notBefore).Run();
}

}  // namespace lumi::server
