/*
 * Keeps push installations and their notices in a SQLite file. Every statement goes through a
 * cache of prepared ones that lives as long as the connection, and writes of several rows run
 * inside InTransaction, so they take effect together or not at all. Notices are keyed by
 * installation and id; tags are stored as JSON text in one column.
 */
#include "SqlitePushStore.h"

#include "SqliteFile.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace lumi::server {


namespace {

std::string TagsText(const std::map<std::string, std::string>& tags) { return nlohmann::json(tags).dump(); }

std::map<std::string, std::string> TagsFrom(const std::string& text) {
    // With exceptions turned off, unreadable text gives a discarded value, which is not an object,
    // so the result is an empty map. Values that are not strings are skipped.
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
        // In WAL mode, FULL syncs the log at each commit, so a committed notice survives a power
        // cut.
        Execute("PRAGMA synchronous=FULL");
        Execute(
            "CREATE TABLE IF NOT EXISTS push_installations (id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL,"
            " tags TEXT NOT NULL, last_seen INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS push_notices (installation TEXT NOT NULL, id TEXT NOT NULL,"
            " body TEXT NOT NULL, data TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (installation, id));"
            "CREATE INDEX IF NOT EXISTS push_notices_created ON push_notices (created_at);");
    } catch (const std::runtime_error& error) {
        // The destructor doesn't run when a constructor throws, so the connection is closed here.
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error(path + ": " + error.what());
    }
}

SqlitePushStore::~SqlitePushStore() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalised
    // ones.
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
    sqlite3_close(db);
}

sqlite3_stmt* SqlitePushStore::Prepared(const char* sql) {
    return SqliteFile::Prepared(db, statements, sql, "push database");
}

void SqlitePushStore::Execute(const char* sql) { SqliteFile::Execute(db, sql, "push database"); }

template <typename Write>
void SqlitePushStore::InTransaction(Write&& write) {
    // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here and
    // not halfway through. SQLite has no nested BEGIN, so write must not call InTransaction again.
    Execute("BEGIN IMMEDIATE");
    try {
        write();
        Execute("COMMIT");
    } catch (...) {
        // The result is ignored on purpose: a failed rollback must not replace the exception being
        // passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<PushInstallation> SqlitePushStore::LoadInstallations() {
    std::vector<PushInstallation> all;
    SqliteStatement select(db, Prepared("SELECT id, secret_hash, tags, last_seen FROM push_installations"));
    while (select.Step()) all.push_back({select.Text(0), select.Text(1), TagsFrom(select.Text(2)), select.Int(3)});
    return all;
}

std::vector<PushNotice> SqlitePushStore::LoadNotices(std::int64_t notBefore) {
    // Loading also deletes: notices older than notBefore are gone from the file before the rest
    // are read.
    RemoveNoticesBefore(notBefore);
    std::vector<PushNotice> all;
    // The rowid settles the order of notices created at the same time, so they come back as they
    // were inserted.
    SqliteStatement select(db, Prepared("SELECT id, installation, body, data, created_at FROM push_notices"
                                        " ORDER BY created_at, rowid"));
    while (select.Step())
        all.push_back({select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Int(4)});
    return all;
}

void SqlitePushStore::AddInstallation(const PushInstallation& installation) {
    // A plain INSERT: an id already in the table breaks the primary key and is not overwritten.
    SqliteStatement insert(db, Prepared("INSERT INTO push_installations (id, secret_hash, tags, last_seen)"
                                        " VALUES (?, ?, ?, ?)"));
    const std::string tags = TagsText(installation.tags);
    insert.Bind(1, installation.id).Bind(2, installation.secretHash).Bind(3, tags);
    insert.Bind(4, installation.lastSeen).Step();
}

void SqlitePushStore::SaveTags(const std::string& installation, const std::map<std::string, std::string>& tags) {
    const std::string text = TagsText(tags);
    // An unknown installation matches no row, so nothing is changed and no row is added.
    SqliteStatement(db, Prepared("UPDATE push_installations SET tags = ? WHERE id = ?"))
        .Bind(1, text)
        .Bind(2, installation)
        .Step();
}

void SqlitePushStore::SaveLastSeen(const std::vector<std::pair<std::string, std::int64_t>>& seen) {
    if (seen.empty()) return;
    InTransaction([&] {
        // Prepared once and run for each pair; one transaction means one commit for the whole list
        // instead of one per row.
        sqlite3_stmt* update = Prepared("UPDATE push_installations SET last_seen = ? WHERE id = ?");
        for (const auto& [id, when] : seen) SqliteStatement(db, update).Bind(1, when).Bind(2, id).Step();
    });
}

void SqlitePushStore::AddNotices(const std::vector<PushNotice>& notices,
                                 const std::vector<std::pair<std::string, std::string>>& alsoRemove) {
    InTransaction([&] {
        // Removal comes before insertion, so a notice named in both lists is there at the end.
        Remove(alsoRemove);
        sqlite3_stmt* insert = Prepared(
            "INSERT OR REPLACE INTO push_notices (installation, id, body, data, created_at) VALUES (?, ?, ?, ?, ?)");
        for (const PushNotice& notice : notices) {
            SqliteStatement row(db, insert);
            row.Bind(1, notice.installation).Bind(2, notice.id).Bind(3, notice.body).Bind(4, notice.data);
            row.Bind(5, notice.createdAt).Step();
        }
    });
}

// Opens no transaction itself, so that AddNotices can call it within its own; RemoveNotices wraps
// it for outside use.
void SqlitePushStore::Remove(const std::vector<std::pair<std::string, std::string>>& which) {
    if (which.empty()) return;
    sqlite3_stmt* remove = Prepared("DELETE FROM push_notices WHERE installation = ? AND id = ?");
    for (const auto& [installation, id] : which) SqliteStatement(db, remove).Bind(1, installation).Bind(2, id).Step();
}

void SqlitePushStore::RemoveNotices(const std::vector<std::pair<std::string, std::string>>& which) {
    if (which.empty()) return;
    InTransaction([&] { Remove(which); });
}

void SqlitePushStore::RemoveNoticesBefore(std::int64_t notBefore) {
    // The comparison is strict: a notice created exactly at notBefore stays.
    SqliteStatement(db, Prepared("DELETE FROM push_notices WHERE created_at < ?")).Bind(1, notBefore).Step();
}

}  // namespace lumi::server
