#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "UserState.h"

namespace lumi::server {

class StoreBackend;

// Per-user state, feedback lines and client events in one database: a SQLite file (the default)
// or PostgreSQL ("postgresql://…", shared by several servers). Calls may come from any thread.
// Writes are group-committed: each goes into the transaction now open, a committer thread commits
// it with whatever else came meanwhile, and the writer learns on its ticket (waiting, or called
// back) once that commit is durable. A failed commit fails every write in it and keeps none of them.
// Reads see writes not yet durable; a write is only answered for once it is, so no reply rests on
// state that could still be lost.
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
            // The committer waits for the last writer on its way, not for each one.
            if (--store.writersComing == 0) store.arrived.notify_all();
        }
        Expecting(const Expecting&) = delete;
        Expecting& operator=(const Expecting&) = delete;

    private:
        ConversationStore& store;
    };

    // Throws std::runtime_error naming the file (or address) when it cannot be opened.
    explicit ConversationStore(const std::string& pathOrUrl, CommitCheck commitCheck = {});
    ~ConversationStore();  // commits what is open
    ConversationStore(const ConversationStore&) = delete;
    ConversationStore& operator=(const ConversationStore&) = delete;

    UserState LoadUser(const std::string& user, const std::string& bot);
    // Writes join the open batch; Await the ticket before telling anyone they are kept.
    [[nodiscard]] Ticket SaveUser(const std::string& user, const std::string& bot, const UserState& state);
    [[nodiscard]] Ticket SaveUser(const std::string& user, const std::string& bot, UserState&& state);
    [[nodiscard]] Ticket AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                                     const std::string& kind, const std::string& botMessage);
    [[nodiscard]] Ticket AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                                   const std::vector<std::pair<std::string, std::string>>& events);
    // The batch open now, for a reader that answers from writes it may hold.
    Ticket Pending();
    // Returns once the ticket's batch is durable; throws std::runtime_error when it failed.
    void Await(const Ticket& ticket);
    // Calls `done` once the ticket's batch is durable (error empty) or failed, on the committer
    // thread or, when that is known already, right away; nothing waits meanwhile.
    using Durable = std::function<void(const std::string& error)>;
    void WhenDurable(const Ticket& ticket, Durable done);
    // Whether a turn's reads and writes stay in this process (the users are remembered and the
    // committer writes): nothing a turn does then waits on the database, bar a newcomer's read.
    bool TurnsWaitOnNothing() const { return deferred; }
    std::uint64_t Commits() const { return commits.load(); }  // syncs so far (each makes one or more batches durable)

    static bool IsPostgresAddress(const std::string& pathOrUrl);

private:
    // Joins the open batch (opening one if need be); callers hold the mutex.
    Ticket Join(std::uint64_t readBatch);
    // A write other than a user's state: run at once on shared tables, or by the committer.
    Ticket Write(const std::function<void(StoreBackend&)>& write, std::uint64_t readBatch = 0);
    void CommitLoop();
    // Commits the open batch on the calling thread when it is the ticket's and nothing else is
    // under way; callers hold the mutex. Returns whether it did.
    bool Lead(std::unique_lock<std::mutex>& lock, const Ticket& ticket);
    // Writes and commits the open batch (callers hold the mutex; nothing is in flight), then ends
    // it or hands it to the syncer.
    void CommitOpen(std::unique_lock<std::mutex>& lock);
    // Lets the writer copy its log into the database when the upkeep beside it fell behind.
    void CheckpointIfDue(std::unique_lock<std::mutex>& lock);
    void SyncLoop();
    // Frees what synced batches left behind and lets the backend tidy up, off the answers' path.
    void TidyLoop();
    // Writes (when deferred) and commits one batch; returns the error, empty when committed.
    std::string Commit(Batch& batch);
    // Marks batches ended and calls back those waiting on them (without the lock).
    void End(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<Batch>>& batches,
             const std::string& error);
    // Users as last committed, when the backend is the tables' only writer, spread over shelves
    // by key so that keeping a batch's users and reading them hold no lock that every turn takes.
    // A kept state is never changed, only replaced.
    struct Shelf {
        std::mutex mutex;
        std::unordered_map<std::string, std::shared_ptr<const UserState>> users;
    };
    Shelf& ShelfOf(const std::string& key);
    std::shared_ptr<const UserState> Recall(const std::string& key);
    // Keeps a committed state; the one it replaces goes to `replaced` when given, to be freed later.
    void Remember(const std::string& key, std::shared_ptr<const UserState> state,
                  std::vector<std::shared_ptr<const UserState>>* replaced);
    void ForgetAll();
    static std::string Key(const std::string& user, const std::string& bot);

    std::mutex mutex;                 // batches and the flags
    std::mutex connectionMutex;       // the backend's connection; taken before `mutex` when both are
    std::condition_variable arrived;  // a batch opened, a writer got its write in or gave up, or stopping
    std::condition_variable durable;  // a batch ended
    std::unique_ptr<StoreBackend> backend;
    // The backend is the tables' only writer: writes wait in their batch, the committer runs them,
    // and users are remembered between turns, so a turn needs the connection only for a newcomer.
    bool deferred = false;
    CommitCheck commitCheck;
    std::shared_ptr<Batch> open;
    std::shared_ptr<Batch> inFlight;  // being written and committed
    // A commit is under way, from its check to its end (one at a time); set under the mutex,
    // read without it by a writer deciding whether to take the lock at all.
    std::atomic<bool> committing{false};
    std::deque<std::shared_ptr<Batch>> unsynced;  // committed, oldest first, not yet durable
    std::condition_variable toSync;
    bool committerDone = false;
    bool broken = false;  // a sync failed: nothing more is written
    std::uint64_t nextBatch = 1;
    std::set<std::uint64_t> failedBatches;  // the most recent few
    static constexpr std::size_t kShelves = 16;
    std::array<Shelf, kShelves> shelves;
    std::atomic<int> writersComing{0};  // Expecting holders and writers at the lock
    std::atomic<std::uint64_t> commits{0};
    bool stopping = false;
    std::thread committer;
    std::thread syncer;  // syncs committed batches while the committer writes the next
    std::mutex tidyMutex;
    std::condition_variable toTidy;
    std::vector<std::shared_ptr<Batch>> untidy;  // synced, their leftovers not yet freed
    bool tidyDone = false;
    std::thread tidier;
};

}  // namespace lumi::server
