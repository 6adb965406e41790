/*
 * Keeps accounts, codes, tokens and photos in tables reached through one SQLite connection. A
 * typical call locks mutex_, prepares a Statement, binds values in the order of the question
 * marks, steps it with Row and copies the columns out before the statement is finalised. The
 * connection is opened without SQLite's own locking, so the mutex is what keeps threads apart.
 * Broken constraints leave as std::invalid_argument, other step failures as std::runtime_error.
 * Digests and password hashes are stored just as the caller passes them.
 */
#include "AccountStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace lumi::server {
namespace {

// One prepared statement, bound in order and finalised when it goes.
class Statement {
public:
    // The destructor does not run when this throws, but a failed prepare leaves stmt_ null, so
    // nothing leaks.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("account store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // SQLite numbers parameters from 1, hence the increment before use; the calls must follow the
    // order of the question marks. SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary
    // string may be passed. An empty string is stored as empty text, not NULL.
    Statement& Bind(const std::string& text) {
        sqlite3_bind_text(stmt_, ++index_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Blob(const std::string& bytes) {
        sqlite3_bind_blob(stmt_, ++index_, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(std::int64_t value) {
        sqlite3_bind_int64(stmt_, ++index_, value);
        return *this;
    }
    // True while a row is ready to read, false once the statement has finished. A statement that
    // returns no rows still needs one call, since binding alone runs nothing. A duplicate primary
    // key in a plain INSERT comes out as std::invalid_argument.
    bool Row() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        if (rc == SQLITE_CONSTRAINT) throw std::invalid_argument("constraint");
        throw std::runtime_error(std::string("account store: ") + sqlite3_errmsg(db_));
    }
    // Reads text and blobs alike by byte count, so zero bytes inside a PNG survive. SQLite gives a
    // null pointer for NULL and for an empty blob; both become an empty string.
    std::string Text(int column) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : "";
    }
    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

// Relies on column order: grant id, account, client, redirect, challenge, scope, expires. Each
// query passed here must select exactly these seven in this order.
AccountStore::Grant ReadGrant(Statement& row) {
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5), row.Int(6)};
}

}  // namespace

AccountStore::AccountStore(const std::string& path) {
    // The mode given to open counts only when the file is created, so fchmod also narrows a file
    // that was already there. An in-memory store has no file to prepare.
    if (path != ":memory:") {
        // Made owner-only before SQLite writes a byte into it.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot open the account store " + path);
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still returns a handle, which holds the message and must be
        // closed; it is null only when memory ran out. The text is copied first because closing
        // frees it.
        const std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open the account store " + path + ": " + error);
    }
    // Set before the first statement, so that a lock held by another connection is waited for, up
    // to 5 seconds, instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here by hand.
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec(
            "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, username TEXT UNIQUE NOT NULL, "
            "password TEXT NOT NULL, name TEXT NOT NULL, min_age INTEGER, max_age INTEGER)");
        Exec(
            "CREATE TABLE IF NOT EXISTS codes (digest TEXT PRIMARY KEY, grant_id TEXT, account TEXT, client TEXT, "
            "redirect TEXT, challenge TEXT, scope TEXT, expires INTEGER)");
        Exec(
            "CREATE TABLE IF NOT EXISTS tokens (digest TEXT PRIMARY KEY, kind TEXT, grant_id TEXT, account TEXT, "
            "client TEXT, scope TEXT, expires INTEGER)");
        Exec("CREATE INDEX IF NOT EXISTS tokens_grant ON tokens(grant_id)");
        Exec("CREATE TABLE IF NOT EXISTS photos (id TEXT PRIMARY KEY, account TEXT, png BLOB, message TEXT)");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

AccountStore::~AccountStore() { sqlite3_close(db_); }

void AccountStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("account store: " + text);
    }
}

// OR IGNORE turns a duplicate into a skipped insert instead of an exception. A repeated id is
// skipped like a taken user name, and both return false.
bool AccountStore::CreateAccount(const Account& account, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT OR IGNORE INTO accounts VALUES (?, ?, ?, ?, ?, ?)");
    insert.Bind(account.id).Bind(account.username).Bind(passwordHash).Bind(account.name);
    insert.Bind(std::int64_t{account.minAge}).Bind(std::int64_t{account.maxAge}).Row();
    // Belongs to the connection, not to the statement, so it must be read before the lock is
    // released: 1 after an insert, 0 after a skipped one.
    return sqlite3_changes(db_) == 1;
}

std::optional<std::pair<AccountStore::Account, std::string>> AccountStore::FindByUsername(const std::string& username) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT id, username, name, min_age, max_age, password FROM accounts WHERE username = ?");
    if (!query.Bind(username).Row()) return std::nullopt;
    Account account{query.Text(0), query.Text(1), query.Text(2), static_cast<int>(query.Int(3)),
                    static_cast<int>(query.Int(4))};
    return std::make_pair(account, query.Text(5));
}

std::optional<AccountStore::Account> AccountStore::FindById(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT id, username, name, min_age, max_age FROM accounts WHERE id = ?");
    if (!query.Bind(id).Row()) return std::nullopt;
    return Account{query.Text(0), query.Text(1), query.Text(2), static_cast<int>(query.Int(3)),
                   static_cast<int>(query.Int(4))};
}

void AccountStore::SaveCode(const std::string& digest, const Grant& grant) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO codes VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(digest).Bind(grant.grantId).Bind(grant.accountId).Bind(grant.clientId).Bind(grant.redirectUri);
    insert.Bind(grant.challenge).Bind(grant.scope).Bind(grant.expires).Row();
}

// Looking up and deleting are one statement, so two callers with the same digest cannot both get
// the grant: the second finds no row and gets nullopt. The expiry is returned in the grant and not
// compared with the clock here.
std::optional<AccountStore::Grant> AccountStore::TakeCode(const std::string& digest) {
    std::lock_guard lock(mutex_);
    Statement query(db_,
                    "DELETE FROM codes WHERE digest = ? "
                    "RETURNING grant_id, account, client, redirect, challenge, scope, expires");
    if (!query.Bind(digest).Row()) return std::nullopt;
    Grant grant = ReadGrant(query);
    // Steps to the end so that an error in finishing the delete throws here, before the grant is
    // handed out. The grant is read earlier because the next step invalidates the row's columns.
    while (query.Row()) {}
    return grant;
}

void AccountStore::SaveToken(const std::string& digest, const std::string& kind, const Grant& grant) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO tokens VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(digest).Bind(kind).Bind(grant.grantId).Bind(grant.accountId).Bind(grant.clientId);
    insert.Bind(grant.scope).Bind(grant.expires).Row();
}

// The two empty literals stand in for redirect and challenge, which the tokens table does not
// hold, and keep the columns where ReadGrant expects them. A digest stored under another kind is
// not found.
std::optional<AccountStore::Grant> AccountStore::FindToken(const std::string& digest, const std::string& kind) {
    std::lock_guard lock(mutex_);
    Statement query(db_,
                    "SELECT grant_id, account, client, '', '', scope, expires FROM tokens "
                    "WHERE digest = ? AND kind = ?");
    if (!query.Bind(digest).Bind(kind).Row()) return std::nullopt;
    return ReadGrant(query);
}

// Matches on the digest alone, so a token of whatever kind leads to its grant.
bool AccountStore::RevokeGrantOf(const std::string& digest) {
    std::string grantId;
    {
        // The inner block releases the lock before RevokeGrant takes it again; std::mutex is not
        // recursive, so calling it with the lock held would deadlock.
        std::lock_guard lock(mutex_);
        Statement query(db_, "SELECT grant_id FROM tokens WHERE digest = ?");
        if (!query.Bind(digest).Row()) return false;
        grantId = query.Text(0);
    }
    RevokeGrant(grantId);
    return true;
}

void AccountStore::RevokeGrant(const std::string& grantId) {
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM tokens WHERE grant_id = ?");
    remove.Bind(grantId).Row();
}

void AccountStore::SavePhoto(const std::string& id, const std::string& accountId, const std::string& png,
                             const std::string& message) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO photos VALUES (?, ?, ?, ?)");
    insert.Bind(id).Bind(accountId).Blob(png).Bind(message).Row();
}

// nullopt means an unknown id; a photo saved with no bytes comes back as an empty string.
std::optional<std::string> AccountStore::Photo(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT png FROM photos WHERE id = ?");
    if (!query.Bind(id).Row()) return std::nullopt;
    return query.Text(0);
}

}  // namespace lumi::server
