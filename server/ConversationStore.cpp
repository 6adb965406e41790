#include "ConversationStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <stdexcept>

namespace lumi::server {
namespace {

// A use of a prepared statement: parameters are always bound, never spliced, and the statement
// is reset for its next use when this ends.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db(db), stmt(stmt) {}
  ~Statement() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, long long value) {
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
  long long Int(int column) const { return sqlite3_column_int64(stmt, column); }

 private:
  sqlite3* db;
  sqlite3_stmt* stmt;
};

// Rolls back unless committed, so a failed write leaves nothing half done.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db(db) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
  }
  ~Transaction() {
    if (!committed) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    committed = true;
  }

 private:
  sqlite3* db;
  bool committed = false;
};

}  // namespace

ConversationStore::ConversationStore(const std::string& path) : path(path) {
  if (path.empty()) throw std::runtime_error("no database file given");
  // User ids are credentials: a new file (and so its WAL, which takes its mode) is the owner's alone.
  if (path != ":memory:" && !path.starts_with("file:")) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
    } else if (errno != EEXIST) {
      throw std::runtime_error(path + ": cannot create database: " + std::strerror(errno));
    }
  }
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error(path + ": cannot open database: " + message);
  }
  sqlite3_busy_timeout(db, 2000);
  try {
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    Execute(
        "CREATE TABLE IF NOT EXISTS users (user TEXT NOT NULL, bot TEXT NOT NULL, topic TEXT NOT NULL,"
        " last_reply TEXT NOT NULL, turns INTEGER NOT NULL, updated_at TEXT NOT NULL,"
        " PRIMARY KEY (user, bot));"
        "CREATE TABLE IF NOT EXISTS variables (user TEXT NOT NULL, bot TEXT NOT NULL, name TEXT NOT NULL,"
        " value TEXT NOT NULL, PRIMARY KEY (user, bot, name));"
        "CREATE TABLE IF NOT EXISTS feedback (id INTEGER PRIMARY KEY, user TEXT NOT NULL, bot TEXT NOT NULL,"
        " subject TEXT NOT NULL, kind TEXT NOT NULL, bot_message TEXT NOT NULL, received_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, user TEXT NOT NULL, bot TEXT NOT NULL,"
        " name TEXT NOT NULL, value TEXT NOT NULL, wire TEXT NOT NULL, received_at TEXT NOT NULL);"
        // Added later: a database written before it gains the table when it is opened.
        "CREATE TABLE IF NOT EXISTS reply_cycles (user TEXT NOT NULL, bot TEXT NOT NULL, rule TEXT NOT NULL,"
        " cycle TEXT NOT NULL, PRIMARY KEY (user, bot, rule));");
  } catch (const std::runtime_error& error) {
    sqlite3_close(db);
    db = nullptr;
    throw std::runtime_error(path + ": " + error.what());
  }
}

ConversationStore::~ConversationStore() {
  for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

sqlite3_stmt* ConversationStore::Prepared(const char* sql) {
  // Every turn runs the same few statements; preparing them once saves most of a turn's time.
  auto& stmt = statements[sql];
  if (!stmt && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    stmt = nullptr;
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
  }
  return stmt;
}

void ConversationStore::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw std::runtime_error("database: " + text);
  }
}

UserState ConversationStore::LoadUser(const std::string& user, const std::string& bot) {
  std::lock_guard lock(mutex);
  UserState state;
  Statement row(db, Prepared("SELECT topic, last_reply, turns FROM users WHERE user = ?1 AND bot = ?2"));
  row.Bind(1, user).Bind(2, bot);
  if (row.Step()) {
    state.topic = row.Text(0);
    state.lastReply = row.Text(1);
    state.turns = row.Int(2);
  }
  Statement vars(db, Prepared("SELECT name, value FROM variables WHERE user = ?1 AND bot = ?2"));
  vars.Bind(1, user).Bind(2, bot);
  while (vars.Step()) state.variables[vars.Text(0)] = vars.Text(1);
  Statement cycles(db, Prepared("SELECT rule, cycle FROM reply_cycles WHERE user = ?1 AND bot = ?2"));
  cycles.Bind(1, user).Bind(2, bot);
  while (cycles.Step()) state.replyCycles[cycles.Text(0)] = cycles.Text(1);
  return state;
}

void ConversationStore::SaveUser(const std::string& user, const std::string& bot, const UserState& state) {
  std::lock_guard lock(mutex);
  Transaction transaction(db);
  Statement upsert(db, Prepared("INSERT INTO users (user, bot, topic, last_reply, turns, updated_at)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"
                   " ON CONFLICT (user, bot) DO UPDATE SET topic = excluded.topic,"
                   " last_reply = excluded.last_reply, turns = excluded.turns, updated_at = excluded.updated_at"));
  upsert.Bind(1, user).Bind(2, bot).Bind(3, state.topic).Bind(4, state.lastReply).Bind(5, state.turns);
  upsert.Step();
  Statement clear(db, Prepared("DELETE FROM variables WHERE user = ?1 AND bot = ?2"));
  clear.Bind(1, user).Bind(2, bot);
  clear.Step();
  for (const auto& [name, value] : state.variables) {
    Statement insert(db, Prepared("INSERT INTO variables (user, bot, name, value) VALUES (?1, ?2, ?3, ?4)"));
    insert.Bind(1, user).Bind(2, bot).Bind(3, name).Bind(4, value);
    insert.Step();
  }
  for (const auto& rule : state.changedCycles) {
    const auto it = state.replyCycles.find(rule);
    if (it == state.replyCycles.end()) continue;
    Statement upsertCycle(db, Prepared("INSERT INTO reply_cycles (user, bot, rule, cycle) VALUES (?1, ?2, ?3, ?4)"
                          " ON CONFLICT (user, bot, rule) DO UPDATE SET cycle = excluded.cycle"));
    upsertCycle.Bind(1, user).Bind(2, bot).Bind(3, rule).Bind(4, it->second);
    upsertCycle.Step();
  }
  transaction.Commit();
}

void ConversationStore::AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                                    const std::string& kind, const std::string& botMessage) {
  std::lock_guard lock(mutex);
  Transaction transaction(db);
  Statement insert(db, Prepared("INSERT INTO feedback (user, bot, subject, kind, bot_message, received_at)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"));
  insert.Bind(1, user).Bind(2, bot).Bind(3, subject).Bind(4, kind).Bind(5, botMessage);
  insert.Step();
  transaction.Commit();
}

void ConversationStore::AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                                  const std::vector<std::pair<std::string, std::string>>& events) {
  std::lock_guard lock(mutex);
  Transaction transaction(db);
  for (const auto& [name, value] : events) {
    Statement insert(db, Prepared("INSERT INTO events (user, bot, name, value, wire, received_at)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"));
    insert.Bind(1, user).Bind(2, bot).Bind(3, name).Bind(4, value).Bind(5, wireText);
    insert.Step();
  }
  transaction.Commit();
}

}  // namespace lumi::server
