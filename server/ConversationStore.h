#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UserState.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumi::server {

// Per-user state, feedback lines and client events in one SQLite file (WAL, synchronous=FULL);
// calls may come from any thread. Writes are group-committed: each goes into the transaction
// now open, a committer thread commits it with whatever else came meanwhile, and the writer
// waits on its ticket until that commit is durable. A failed commit fails every write in it
// and keeps none of them. Reads see writes not yet durable; a write is only answered for once
// it is, so no reply rests on state that could still be lost.
class ConversationStore {
public:
    struct Batch;
    using Ticket = std::shared_ptr<const Batch>;  // empty: nothing to wait for
    // Asked before each commit; false turns the commit into a rollback (for fault tests).
    using CommitCheck = std::function<bool()>;

    // Held by a caller from before it reads until it has written: a commit about to start waits
    // for it (briefly, bounded), so turns running now share one sync instead of one each.
    class Expecting {
    public:
        explicit Expecting(ConversationStore& store) : store(store) { ++store.writersComing; }
        ~Expecting() {
            --store.writersComing;
            store.wake.notify_one();
        }
        Expecting(const Expecting&) = delete;
        Expecting& operator=(const Expecting&) = delete;

    private:
        ConversationStore& store;
    };

    // Throws std::runtime_error naming the file when it cannot be opened or is not a database.
    explicit ConversationStore(const std::string& path, CommitCheck commitCheck = {});
    ~ConversationStore();  // commits what is open
    ConversationStore(const ConversationStore&) = delete;
    ConversationStore& operator=(const ConversationStore&) = delete;

    UserState LoadUser(const std::string& user, const std::string& bot);
    // Writes join the open batch; Await the ticket before telling anyone they are kept.
    [[nodiscard]] Ticket SaveUser(const std::string& user, const std::string& bot, const UserState& state);
    [[nodiscard]] Ticket AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                                     const std::string& kind, const std::string& botMessage);
    [[nodiscard]] Ticket AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                                   const std::vector<std::pair<std::string, std::string>>& events);
    // The batch open now, for a reader that answers from writes it may hold.
    Ticket Pending();
    // Returns once the ticket's batch is durable; throws std::runtime_error when it failed.
    void Await(const Ticket& ticket);
    std::uint64_t Commits() const { return commits.load(); }  // synced commits so far

private:
    void Execute(const char* sql);
    // The statement for a SQL text, prepared on first use and kept; callers hold the mutex.
    sqlite3_stmt* Prepared(const char* sql);
    // Runs one write in the open batch (opening it if need be) under a savepoint, so a write
    // that fails undoes only itself.
    Ticket Write(const std::function<void()>& write, std::uint64_t readBatch = 0);
    void CommitLoop();

    std::mutex mutex;
    std::condition_variable wake;     // a batch opened, or stopping
    std::condition_variable durable;  // a batch ended
    sqlite3* db = nullptr;
    std::string path;
    std::map<std::string, sqlite3_stmt*> statements;
    CommitCheck commitCheck;
    std::shared_ptr<Batch> open;
    std::shared_ptr<Batch> syncing;  // committed, its WAL being synced
    int walFd = -1;
    bool broken = false;  // a sync failed: nothing more is written
    std::uint64_t nextBatch = 1;
    std::set<std::uint64_t> failedBatches;  // the most recent few
    std::atomic<int> writersComing{0};      // Expecting holders and writers at the lock
    std::atomic<std::uint64_t> commits{0};
    bool stopping = false;
    std::thread committer;
};

}  // namespace lumi::server
