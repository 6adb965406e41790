#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "StoreBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumi::server {

// The tables in one SQLite file (WAL). A commit only writes the WAL; SyncCommitted syncs it, so
// the store can let writes go on while the disk works. One server writes a file at a time (an
// flock says so), which is what lets the store remember users between turns.
class SqliteStoreBackend : public StoreBackend {
public:
    // Throws std::runtime_error naming the file when it cannot be opened or is not a database.
    explicit SqliteStoreBackend(const std::string& path);
    ~SqliteStoreBackend() override;
    SqliteStoreBackend(const SqliteStoreBackend&) = delete;
    SqliteStoreBackend& operator=(const SqliteStoreBackend&) = delete;

    void Begin() override;
    void Savepoint() override;
    void ReleaseSavepoint() override;
    void RollbackToSavepoint() noexcept override;
    void Commit() override;
    void Rollback() noexcept override;
    std::string SyncCommitted() override;
    bool SyncNeeded() const override { return path != ":memory:"; }
    bool SoleWriter() const override { return true; }
    // Checkpoints the log on a connection of its own, so the writer does not stop for it.
    void AfterSync() override;
    bool CheckpointDue() const override;
    void Checkpoint() override;

    // A user's answered posts as their row's `answers` column holds them; throws
    // std::runtime_error when the bytes are not what this backend writes.
    static std::vector<UserState::Answered> DecodeAnswers(const std::string& bytes);

    UserState LoadUser(const std::string& user, const std::string& bot) override;
    // A file's readers (not an in-memory database's: a second connection would be another database).
    bool ReadsBesideWriter() const override { return path != ":memory:" && !path.starts_with("file:"); }
    UserState LoadUserBeside(const std::string& user, const std::string& bot) override;
    void WriteUser(const std::string& user, const std::string& bot, const UserState* before, UserState& after) override;
    void AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                     const std::string& kind, const std::string& botMessage) override;
    void AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                   const std::vector<std::pair<std::string, std::string>>& events) override;

private:
    void Execute(const char* sql);
    bool HasColumn(const char* table, const char* column);
    static std::string EncodeAnswers(const std::vector<UserState::Answered>& answers);
    // Runs a prepared statement without parameters (transaction control).
    void Run(const char* sql);
    // The statement for a SQL text on a connection, prepared on first use and kept.
    using Statements = std::map<const char*, sqlite3_stmt*>;  // keyed by the literal's address
    static sqlite3_stmt* Prepared(sqlite3* db, Statements& statements, const char* sql);
    sqlite3_stmt* Prepared(const char* sql) { return Prepared(db, statements, sql); }
    static UserState Read(sqlite3* db, Statements& statements, const std::string& user, const std::string& bot);
    static int AfterCommit(void* self, sqlite3* db, const char* name, int pages);

    sqlite3* db = nullptr;
    std::string path;
    Statements statements;
    std::string transactionTime;  // "YYYY-MM-DD HH:MM:SS" UTC, set by Begin
    // Newcomers' reads: WAL lets them run beside the writer, seeing what it has committed.
    std::mutex readerMutex;
    sqlite3* readerDb = nullptr;
    Statements readerStatements;
    int walFd = -1;
    sqlite3* checkpointDb = nullptr;  // used by AfterSync alone
    std::atomic<int> walPages{0};     // in the log after the last commit
    int lockFd = -1;                  // holds the flock that keeps a second server off the file
};

}  // namespace lumi::server
