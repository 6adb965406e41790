#include "SqliteStoreBackend.h"

#include "SqliteStatement.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace lumi::server {
namespace {

// Log pages past which a checkpoint runs beside the writer, and past which the writer runs one
// (when those cannot keep up with steady writes, the log would otherwise grow without end).
constexpr int kCheckpointPages = 1000;
constexpr int kWriterCheckpointPages = 8000;

}  // namespace

SqliteStoreBackend::SqliteStoreBackend(const std::string& path) : path(path) {
    // Counting memory use takes a process-wide mutex on every allocation, and the committer
    // allocates for every row it writes. Only possible before SQLite starts; a no-op after.
    static const bool uncounted = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)uncounted;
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
    // One server per file: a second one writing it would change state this one remembers. Readers
    // (an operator's sqlite3, say) are welcome; SQLite's own locks are not flock's, so they meet.
    if (path != ":memory:" && !path.starts_with("file:")) {
        lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (lockFd < 0) throw std::runtime_error(path + ": cannot open database: " + std::strerror(errno));
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd);
            lockFd = -1;
            throw std::runtime_error(path + ": another server is using this database");
        }
    }
    // Every use of the connection holds the store's mutex, so SQLite's own locking is not needed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        if (lockFd >= 0) ::close(lockFd);
        throw std::runtime_error(path + ": cannot open database: " + message);
    }
    sqlite3_busy_timeout(db, 2000);
    try {
        Execute("PRAGMA journal_mode=WAL");
        // A commit only writes the WAL; the store syncs it after each batch, outside its lock, so
        // writes go on while the disk works. Checkpoints sync as with FULL.
        Execute("PRAGMA synchronous=NORMAL");
        // Every user's rows are written on each of their turns: keep the pages in memory rather
        // than read them back from the file.
        Execute("PRAGMA cache_size=-32768");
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
            " cycle TEXT NOT NULL, PRIMARY KEY (user, bot, rule));"
            "CREATE TABLE IF NOT EXISTS answered (user TEXT NOT NULL, bot TEXT NOT NULL, seq INTEGER NOT NULL,"
            " rid TEXT NOT NULL, message TEXT NOT NULL, reply TEXT NOT NULL, PRIMARY KEY (user, bot, seq));");
        // Added later still: the answered posts moved into the user's row, as one write there costs
        // far less than moving a row of their own each turn. A file from before gains the column,
        // and its rows in `answered` are read until the user's next answer replaces them.
        if (!HasColumn("users", "answers")) Execute("ALTER TABLE users ADD COLUMN answers BLOB NOT NULL DEFAULT x''");
        if (path != ":memory:") sqlite3_wal_hook(db, &SqliteStoreBackend::AfterCommit, this);
    } catch (const std::runtime_error& error) {
        sqlite3_close(db);
        db = nullptr;
        if (lockFd >= 0) ::close(lockFd);
        throw std::runtime_error(path + ": " + error.what());
    }
}

SqliteStoreBackend::~SqliteStoreBackend() {
    if (walFd >= 0) ::close(walFd);
    sqlite3_close(checkpointDb);
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    for (auto& [sql, stmt] : readerStatements) sqlite3_finalize(stmt);
    sqlite3_close(readerDb);
    sqlite3_close(db);
    if (lockFd >= 0) ::close(lockFd);  // lets go of the flock
}

sqlite3_stmt* SqliteStoreBackend::Prepared(sqlite3* db, Statements& statements, const char* sql) {
    // Every turn runs the same few statements; preparing them once saves most of a turn's time.
    auto& stmt = statements[sql];
    if (!stmt && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        stmt = nullptr;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }
    return stmt;
}

void SqliteStoreBackend::Execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error("database: " + text);
    }
}

bool SqliteStoreBackend::HasColumn(const char* table, const char* column) {
    sqlite3_stmt* info = nullptr;
    const std::string sql = std::string("PRAGMA table_info(") + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &info, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    bool found = false;
    while (!found && sqlite3_step(info) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
        found = name && std::strcmp(name, column) == 0;
    }
    sqlite3_finalize(info);
    return found;
}

std::string SqliteStoreBackend::EncodeAnswers(const std::vector<UserState::Answered>& answers) {
    // Netstrings ("LENGTH:BYTES,"), three per post, oldest first: any bytes come back exactly.
    std::size_t size = 0;
    for (const auto& answer : answers) size += answer.rid.size() + answer.message.size() + answer.reply.size() + 3 * 22;
    std::string out;
    out.reserve(size);
    char digits[20];
    for (const auto& answer : answers)
        for (const std::string* field : {&answer.rid, &answer.message, &answer.reply}) {
            const auto end = std::to_chars(digits, digits + sizeof digits, field->size()).ptr;
            out.append(digits, end).append(1, ':').append(*field).append(1, ',');
        }
    return out;
}

std::vector<UserState::Answered> SqliteStoreBackend::DecodeAnswers(const std::string& bytes) {
    std::vector<UserState::Answered> answers;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t colon = bytes.find(':', at);
        std::size_t length = 0;
        const auto [end, error] =
            std::from_chars(bytes.data() + at, bytes.data() + (colon == std::string::npos ? at : colon), length);
        if (colon == std::string::npos || error != std::errc() || end != bytes.data() + colon ||
            length > bytes.size() - colon - 1 || colon + 1 + length >= bytes.size() || bytes[colon + 1 + length] != ',')
            throw std::runtime_error("database: a user's answered posts are damaged");
        fields.push_back(bytes.substr(colon + 1, length));
        at = colon + 2 + length;
    }
    if (fields.size() % 3 != 0) throw std::runtime_error("database: a user's answered posts are damaged");
    for (std::size_t i = 0; i < fields.size(); i += 3)
        answers.push_back({std::move(fields[i]), std::move(fields[i + 1]), std::move(fields[i + 2])});
    return answers;
}

void SqliteStoreBackend::Run(const char* sql) {
    SqliteStatement statement(db, Prepared(sql));
    statement.Step();
}

void SqliteStoreBackend::Begin() {
    Run("BEGIN IMMEDIATE");
    // The users' rows say when they were written as datetime('now') would: worked out once for
    // the transaction rather than by SQLite for every row.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    transactionTime.assign(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc));
}
void SqliteStoreBackend::Savepoint() { Run("SAVEPOINT one_write"); }
void SqliteStoreBackend::ReleaseSavepoint() { Run("RELEASE one_write"); }

void SqliteStoreBackend::RollbackToSavepoint() noexcept {
    sqlite3_exec(db, "ROLLBACK TO one_write", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "RELEASE one_write", nullptr, nullptr, nullptr);
}

void SqliteStoreBackend::Commit() {
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        Rollback();
        throw std::runtime_error(error);
    }
}

void SqliteStoreBackend::Rollback() noexcept { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

std::string SqliteStoreBackend::SyncCommitted() {
    if (path == ":memory:") return {};
    if (walFd < 0) walFd = ::open((path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (walFd >= 0 && ::fdatasync(walFd) == 0) return {};
    return std::string("cannot sync the write-ahead log: ") + std::strerror(errno);
}

int SqliteStoreBackend::AfterCommit(void* self, sqlite3*, const char*, int pages) {
    static_cast<SqliteStoreBackend*>(self)->walPages.store(pages);
    return SQLITE_OK;
}

bool SqliteStoreBackend::CheckpointDue() const { return walPages.load() >= kWriterCheckpointPages; }

void SqliteStoreBackend::Checkpoint() {
    // Not in the commit itself: its batch would wait the 10-15 ms this takes before its sync.
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
        walPages.store(0);
}

void SqliteStoreBackend::AfterSync() {
    if (walPages.load() < kCheckpointPages) return;
    if (!checkpointDb) {
        if (sqlite3_open_v2(path.c_str(), &checkpointDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(checkpointDb);
            checkpointDb = nullptr;
            return;  // the writer's own checkpoints still bound the log
        }
        sqlite3_exec(checkpointDb, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // Passive: copies what it can beside the writer, never waits for it. The log starts over at
    // the writer's next commit once everything in it is copied.
    if (sqlite3_wal_checkpoint_v2(checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
        walPages.store(0);
}

UserState SqliteStoreBackend::LoadUser(const std::string& user, const std::string& bot) {
    return Read(db, statements, user, bot);
}

UserState SqliteStoreBackend::LoadUserBeside(const std::string& user, const std::string& bot) {
    std::lock_guard lock(readerMutex);
    if (!readerDb) {
        if (sqlite3_open_v2(path.c_str(), &readerDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            const std::string message = readerDb ? sqlite3_errmsg(readerDb) : "out of memory";
            sqlite3_close(readerDb);
            readerDb = nullptr;
            throw std::runtime_error(path + ": cannot open database: " + message);
        }
        sqlite3_busy_timeout(readerDb, 2000);
    }
    // One read transaction, so the rows come from one commit.
    if (sqlite3_exec(readerDb, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(readerDb));
    try {
        UserState state = Read(readerDb, readerStatements, user, bot);
        sqlite3_exec(readerDb, "COMMIT", nullptr, nullptr, nullptr);
        return state;
    } catch (...) {
        sqlite3_exec(readerDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

UserState SqliteStoreBackend::Read(sqlite3* db, Statements& statements, const std::string& user,
                                   const std::string& bot) {
    const auto prepared = [&](const char* sql) { return Prepared(db, statements, sql); };
    UserState state;
    SqliteStatement row(db,
                        prepared("SELECT topic, last_reply, turns, answers FROM users WHERE user = ?1 AND bot = ?2"));
    row.Bind(1, user).Bind(2, bot);
    bool inRow = false;
    if (row.Step()) {
        state.topic = row.Text(0);
        state.lastReply = row.Text(1);
        state.turns = row.Int(2);
        state.answered = DecodeAnswers(row.Blob(3));
        inRow = !state.answered.empty();
    }
    SqliteStatement vars(db, prepared("SELECT name, value FROM variables WHERE user = ?1 AND bot = ?2"));
    vars.Bind(1, user).Bind(2, bot);
    while (vars.Step()) state.variables[vars.Text(0)] = vars.Text(1);
    SqliteStatement cycles(db, prepared("SELECT rule, cycle FROM reply_cycles WHERE user = ?1 AND bot = ?2"));
    cycles.Bind(1, user).Bind(2, bot);
    while (cycles.Step()) state.replyCycles[cycles.Text(0)] = cycles.Text(1);
    if (inRow) return state;
    // Written before the posts moved into the user's row.
    SqliteStatement answered(
        db, prepared("SELECT rid, message, reply, seq FROM answered WHERE user = ?1 AND bot = ?2 ORDER BY seq"));
    answered.Bind(1, user).Bind(2, bot);
    while (answered.Step())
        state.answered.push_back({answered.Text(0), answered.Text(1), answered.Text(2), answered.Int(3)});
    return state;
}

void SqliteStoreBackend::WriteUser(const std::string& user, const std::string& bot, const UserState* before,
                                   UserState& after) {
    // Most users have a row already: updating it in place costs less than an upsert's try at inserting.
    const bool answersChanged = after.answeredChanged || !before;
    std::string answers = answersChanged ? EncodeAnswers(after.answered) : std::string();
    bool updated = false;
    if (before && !answersChanged) {
        SqliteStatement update(db, Prepared("UPDATE users SET topic = ?3, last_reply = ?4, turns = ?5,"
                                            " updated_at = ?7 WHERE user = ?1 AND bot = ?2"));
        update.Bind(1, user).Bind(2, bot).Bind(3, after.topic).Bind(4, after.lastReply).Bind(5, after.turns);
        update.Bind(7, transactionTime);
        update.Step();
        updated = sqlite3_changes(db) > 0;
    } else if (before) {
        SqliteStatement update(db, Prepared("UPDATE users SET topic = ?3, last_reply = ?4, turns = ?5, answers = ?6,"
                                            " updated_at = ?7 WHERE user = ?1 AND bot = ?2"));
        update.Bind(1, user).Bind(2, bot).Bind(3, after.topic).Bind(4, after.lastReply).Bind(5, after.turns);
        update.BindBlob(6, answers).Bind(7, transactionTime);
        update.Step();
        updated = sqlite3_changes(db) > 0;
    }
    if (!updated) {
        if (!answersChanged) answers = EncodeAnswers(after.answered);
        SqliteStatement upsert(db,
                               Prepared("INSERT INTO users (user, bot, topic, last_reply, turns, answers, updated_at)"
                                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                                        " ON CONFLICT (user, bot) DO UPDATE SET topic = excluded.topic,"
                                        " last_reply = excluded.last_reply, turns = excluded.turns,"
                                        " answers = excluded.answers, updated_at = excluded.updated_at"));
        upsert.Bind(1, user).Bind(2, bot).Bind(3, after.topic).Bind(4, after.lastReply).Bind(5, after.turns);
        upsert.BindBlob(6, answers).Bind(7, transactionTime);
        upsert.Step();
    }
    // Posts still in rows of their own (read from a file written before they moved, or not known)
    // are in the user's row now.
    bool rowsLeft = !before;
    if (before)
        for (const auto& answer : before->answered) rowsLeft = rowsLeft || answer.seq >= 0;
    if (answersChanged && rowsLeft) {
        SqliteStatement forgetAll(db, Prepared("DELETE FROM answered WHERE user = ?1 AND bot = ?2"));
        forgetAll.Bind(1, user).Bind(2, bot);
        forgetAll.Step();
    }
    if (answersChanged)
        for (auto& answer : after.answered) answer.seq = -1;

    // Variables: only those that changed, when the state before is known.
    if (!before) {
        SqliteStatement clear(db, Prepared("DELETE FROM variables WHERE user = ?1 AND bot = ?2"));
        clear.Bind(1, user).Bind(2, bot);
        clear.Step();
    } else {
        for (const auto& [name, value] : before->variables) {
            if (after.variables.contains(name)) continue;
            SqliteStatement erase(db, Prepared("DELETE FROM variables WHERE user = ?1 AND bot = ?2 AND name = ?3"));
            erase.Bind(1, user).Bind(2, bot).Bind(3, name);
            erase.Step();
        }
    }
    for (const auto& [name, value] : after.variables) {
        if (before) {
            const auto it = before->variables.find(name);
            if (it != before->variables.end() && it->second == value) continue;
        }
        SqliteStatement set(db, Prepared("INSERT INTO variables (user, bot, name, value) VALUES (?1, ?2, ?3, ?4)"
                                         " ON CONFLICT (user, bot, name) DO UPDATE SET value = excluded.value"));
        set.Bind(1, user).Bind(2, bot).Bind(3, name).Bind(4, value);
        set.Step();
    }

    for (const auto& rule : after.changedCycles) {
        const auto it = after.replyCycles.find(rule);
        if (it == after.replyCycles.end()) continue;
        // A cycle already stored is updated in place, as the user's row is.
        if (before && before->replyCycles.contains(rule)) {
            SqliteStatement update(
                db, Prepared("UPDATE reply_cycles SET cycle = ?4 WHERE user = ?1 AND bot = ?2 AND rule = ?3"));
            update.Bind(1, user).Bind(2, bot).Bind(3, rule).Bind(4, it->second);
            update.Step();
            if (sqlite3_changes(db) > 0) continue;
        }
        SqliteStatement upsertCycle(db,
                                    Prepared("INSERT INTO reply_cycles (user, bot, rule, cycle) VALUES (?1, ?2, ?3, ?4)"
                                             " ON CONFLICT (user, bot, rule) DO UPDATE SET cycle = excluded.cycle"));
        upsertCycle.Bind(1, user).Bind(2, bot).Bind(3, rule).Bind(4, it->second);
        upsertCycle.Step();
    }
}

void SqliteStoreBackend::AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                                     const std::string& kind, const std::string& botMessage) {
    SqliteStatement insert(db, Prepared("INSERT INTO feedback (user, bot, subject, kind, bot_message, received_at)"
                                        " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"));
    insert.Bind(1, user).Bind(2, bot).Bind(3, subject).Bind(4, kind).Bind(5, botMessage);
    insert.Step();
}

void SqliteStoreBackend::AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                                   const std::vector<std::pair<std::string, std::string>>& events) {
    for (const auto& [name, value] : events) {
        SqliteStatement insert(db, Prepared("INSERT INTO events (user, bot, name, value, wire, received_at)"
                                            " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"));
        insert.Bind(1, user).Bind(2, bot).Bind(3, name).Bind(4, value).Bind(5, wireText);
        insert.Step();
    }
}

}  // namespace lumi::server
