#include "ConversationStore.h"

#include "SqliteFile.h"
#include "SqliteStatement.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <stdexcept>

namespace lumi::server {
namespace {

using Statement = SqliteStatement;

constexpr std::size_t kMaxBatchWrites = 1024;
// How long a commit waits at most for writes on their way; a lone write does not wait at all.
constexpr auto kGatherTime = std::chrono::milliseconds(2);
constexpr std::size_t kKeptFailures = 64;

}  // namespace

struct ConversationStore::Batch {
    std::uint64_t id = 0;
    std::size_t writes = 0;
    bool done = false;
    bool ok = false;
    std::string error;
};

ConversationStore::ConversationStore(const std::string& path, CommitCheck commitCheck)
    : path(path), commitCheck(std::move(commitCheck)) {
    db = SqliteFile::Open(path, "database");
    try {
        Execute("PRAGMA journal_mode=WAL");
        // A commit only writes the WAL; the committer syncs it itself after each batch, outside the
        // lock, so writes go on while the disk works. Checkpoints sync as with FULL.
        Execute("PRAGMA synchronous=NORMAL");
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
    } catch (const std::runtime_error& error) {
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error(path + ": " + error.what());
    }
    committer = std::thread([this] { CommitLoop(); });
}

ConversationStore::~ConversationStore() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    committer.join();
    if (walFd >= 0) ::close(walFd);
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    sqlite3_close(db);
}

sqlite3_stmt* ConversationStore::Prepared(const char* sql) {
    // Every turn runs the same few statements; preparing them once saves most of a turn's time.
    return SqliteFile::Prepared(db, statements, sql, "database");
}

void ConversationStore::Execute(const char* sql) { SqliteFile::Execute(db, sql, "database"); }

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
    Statement answered(db,
                       Prepared("SELECT rid, message, reply FROM answered WHERE user = ?1 AND bot = ?2 ORDER BY seq"));
    answered.Bind(1, user).Bind(2, bot);
    while (answered.Step()) state.answered.push_back({answered.Text(0), answered.Text(1), answered.Text(2)});
    state.readBatch = open ? open->id : (syncing ? syncing->id : 0);
    return state;
}

ConversationStore::Ticket ConversationStore::Pending() {
    std::lock_guard lock(mutex);
    return open ? open : syncing;
}

void ConversationStore::Await(const Ticket& ticket) {
    if (!ticket) return;
    std::unique_lock lock(mutex);
    durable.wait(lock, [&ticket] { return ticket->done; });
    if (!ticket->ok) throw std::runtime_error("database: the write was not kept: " + ticket->error);
}

ConversationStore::Ticket ConversationStore::Write(const std::function<void()>& write, std::uint64_t readBatch) {
    ++writersComing;
    std::unique_lock lock(mutex);
    --writersComing;
    if (stopping) throw std::runtime_error("database: the store is closing");
    if (broken) throw std::runtime_error("database: an earlier sync failed; no write is kept");
    if (readBatch != 0 && failedBatches.contains(readBatch))
        throw std::runtime_error("database: the state this write was based on was not kept");
    if (!open) {
        Execute("BEGIN IMMEDIATE");
        open = std::make_shared<Batch>();
        open->id = nextBatch++;
    }
    Execute("SAVEPOINT one_write");
    try {
        write();
        Execute("RELEASE one_write");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK TO one_write", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE one_write", nullptr, nullptr, nullptr);
        throw;
    }
    ++open->writes;
    wake.notify_one();
    return open;
}

void ConversationStore::CommitLoop() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || open; });
        if (!open) return;
        wake.wait_for(lock, kGatherTime,
                      [this] { return stopping || writersComing.load() == 0 || open->writes >= kMaxBatchWrites; });
        bool ok = !broken;
        if (ok && commitCheck) {
            // Asked without the lock: writes may still join the batch meanwhile.
            lock.unlock();
            ok = commitCheck();
            lock.lock();
        }
        const std::shared_ptr<Batch> batch = std::move(open);
        open.reset();
        if (!ok) {
            batch->error = broken ? "an earlier sync failed" : "the commit was refused";
        } else if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            batch->error = sqlite3_errmsg(db);
            ok = false;
        }
        if (!ok) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            failedBatches.insert(batch->id);
            if (failedBatches.size() > kKeptFailures) failedBatches.erase(failedBatches.begin());
        } else if (path != ":memory:") {
            syncing = batch;
            lock.unlock();
            if (walFd < 0) walFd = ::open((path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
            const bool synced = walFd >= 0 && ::fdatasync(walFd) == 0;
            lock.lock();
            syncing.reset();
            if (!synced) {
                // Committed but maybe not on disk, and that cannot be undone: refuse every write from
                // now on rather than answer for any that might be lost.
                broken = true;
                ok = false;
                batch->error = std::string("cannot sync the write-ahead log: ") + std::strerror(errno);
            }
        }
        batch->ok = ok;
        batch->done = true;
        ++commits;
        durable.notify_all();
    }
}

ConversationStore::Ticket ConversationStore::SaveUser(const std::string& user, const std::string& bot,
                                                      const UserState& state) {
    return Write(
        [&] {
            Statement upsert(
                db, Prepared(
                        "INSERT INTO users (user, bot, topic, last_reply, turns, updated_at)"
                        " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"
                        " ON CONFLICT (user, bot) DO UPDATE SET topic = excluded.topic,"
                        " last_reply = excluded.last_reply, turns = excluded.turns, updated_at = excluded.updated_at"));
            upsert.Bind(1, user).Bind(2, bot).Bind(3, state.topic).Bind(4, state.lastReply).Bind(5, state.turns);
            upsert.Step();
            Statement clear(db, Prepared("DELETE FROM variables WHERE user = ?1 AND bot = ?2"));
            clear.Bind(1, user).Bind(2, bot);
            clear.Step();
            for (const auto& [name, value] : state.variables) {
                Statement insert(db,
                                 Prepared("INSERT INTO variables (user, bot, name, value) VALUES (?1, ?2, ?3, ?4)"));
                insert.Bind(1, user).Bind(2, bot).Bind(3, name).Bind(4, value);
                insert.Step();
            }
            for (const auto& rule : state.changedCycles) {
                const auto it = state.replyCycles.find(rule);
                if (it == state.replyCycles.end()) continue;
                Statement upsertCycle(
                    db, Prepared("INSERT INTO reply_cycles (user, bot, rule, cycle) VALUES (?1, ?2, ?3, ?4)"
                                 " ON CONFLICT (user, bot, rule) DO UPDATE SET cycle = excluded.cycle"));
                upsertCycle.Bind(1, user).Bind(2, bot).Bind(3, rule).Bind(4, it->second);
                upsertCycle.Step();
            }
            if (state.answeredChanged) {
                Statement forget(db, Prepared("DELETE FROM answered WHERE user = ?1 AND bot = ?2"));
                forget.Bind(1, user).Bind(2, bot);
                forget.Step();
                long long seq = 0;
                for (const auto& answer : state.answered) {
                    Statement keep(db, Prepared("INSERT INTO answered (user, bot, seq, rid, message, reply)"
                                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
                    keep.Bind(1, user)
                        .Bind(2, bot)
                        .Bind(3, seq++)
                        .Bind(4, answer.rid)
                        .Bind(5, answer.message)
                        .Bind(6, answer.reply);
                    keep.Step();
                }
            }
        },
        state.readBatch);
}

ConversationStore::Ticket ConversationStore::AddFeedback(const std::string& user, const std::string& bot,
                                                         const std::string& subject, const std::string& kind,
                                                         const std::string& botMessage) {
    return Write([&] {
        Statement insert(db, Prepared("INSERT INTO feedback (user, bot, subject, kind, bot_message, received_at)"
                                      " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"));
        insert.Bind(1, user).Bind(2, bot).Bind(3, subject).Bind(4, kind).Bind(5, botMessage);
        insert.Step();
    });
}

ConversationStore::Ticket ConversationStore::AddEvents(const std::string& user, const std::string& bot,
                                                       const std::string& wireText,
                                                       const std::vector<std::pair<std::string, std::string>>& events) {
    return Write([&] {
        for (const auto& [name, value] : events) {
            Statement insert(db, Prepared("INSERT INTO events (user, bot, name, value, wire, received_at)"
                                          " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"));
            insert.Bind(1, user).Bind(2, bot).Bind(3, name).Bind(4, value).Bind(5, wireText);
            insert.Step();
        }
    });
}

}  // namespace lumi::server
