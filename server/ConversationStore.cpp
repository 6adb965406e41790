#include "ConversationStore.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "PostgresStoreBackend.h"
#include "SqliteStoreBackend.h"
#include "StoreBackend.h"

namespace lumi::server {
namespace {

constexpr std::size_t kMaxBatchWrites = 4096;
// A batch this big is worth committing without waiting for more.
constexpr std::size_t kEnoughWrites = 32;
// How long a commit waits at most for writes on their way; a lone write does not wait at all.
constexpr auto kGatherTime = std::chrono::microseconds(500);
constexpr std::size_t kKeptFailures = 64;
// Users remembered between turns; past that, one is forgotten (and read again when it returns).
constexpr std::size_t kMaxRemembered = 10000;

std::unique_ptr<StoreBackend> OpenBackend(const std::string& pathOrUrl) {
    if (ConversationStore::IsPostgresAddress(pathOrUrl)) return std::make_unique<PostgresStoreBackend>(pathOrUrl);
    return std::make_unique<SqliteStoreBackend>(pathOrUrl);
}

// Every turn's answer passes the committer and the syncer, one thread each, while the turns
// themselves spread over all the loops. When the cores are busy, a fair share of them starves
// these two and every turn waits, so they ask for more than a fair share (where the process may:
// raising a priority needs the right to, and without it they simply run as they are).
void RaisePriority() {
    constexpr int kNice = -10;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice);
}

}  // namespace

struct ConversationStore::Batch {
    std::uint64_t id = 0;
    std::size_t writes = 0;
    bool done = false;
    bool ok = false;
    std::string error;
    // Waiting for the batch to end; they and the outcome are held by `callbackMutex`, so a turn
    // adds its callback without the store's lock.
    mutable std::mutex callbackMutex;
    mutable std::vector<Durable> callbacks;
    // With a sole-writer backend, writes wait here and the committer runs them: the newest state
    // of each user written in this batch, and the other writes in order.
    // The state is made by the writer and, once committed, is kept as it is.
    struct UserWrite {
        std::string user, bot;
        std::shared_ptr<UserState> state;
    };
    std::unordered_map<std::string, UserWrite> users;
    std::vector<std::function<void(StoreBackend&)>> others;
    // Held by the committer while it writes the states (writing numbers their answers); a reader
    // copying a state in flight takes it, so it never copies one half numbered.
    std::mutex writing;
    // What the commit replaced and no longer needs, freed by the tidier after the batch ends,
    // so neither the committer, the syncer nor the store's lock spends its time freeing.
    struct Garbage {
        std::vector<std::shared_ptr<const UserState>> states;
        std::unordered_map<std::string, UserWrite> users;
        std::vector<std::function<void(StoreBackend&)>> others;
    } garbage;
};

bool ConversationStore::IsPostgresAddress(const std::string& pathOrUrl) {
    return pathOrUrl.starts_with("postgresql://") || pathOrUrl.starts_with("postgres://");
}

ConversationStore::ConversationStore(const std::string& pathOrUrl, CommitCheck commitCheck)
    : backend(OpenBackend(pathOrUrl)), deferred(backend->SoleWriter()), commitCheck(std::move(commitCheck)) {
    committer = std::thread([this] {
        RaisePriority();
        CommitLoop();
    });
    syncer = std::thread([this] {
        RaisePriority();
        SyncLoop();
    });
    tidier = std::thread([this] { TidyLoop(); });
}

ConversationStore::~ConversationStore() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    arrived.notify_all();
    committer.join();
    syncer.join();
    {
        std::lock_guard lock(tidyMutex);
        tidyDone = true;
    }
    toTidy.notify_one();
    tidier.join();
}

std::string ConversationStore::Key(const std::string& user, const std::string& bot) {
    std::string key;
    key.reserve(user.size() + bot.size() + 1);
    key.append(user).push_back('\0');
    key.append(bot);
    return key;
}

UserState ConversationStore::LoadUser(const std::string& user, const std::string& bot) {
    UserState state;
    if (deferred) {
        const std::string key = Key(user, bot);
        std::shared_ptr<const UserState> known;
        std::uint64_t readBatch = 0;
        std::shared_ptr<Batch> flying;
        std::shared_ptr<UserState> flyingState;
        {
            std::lock_guard lock(mutex);
            readBatch = open ? open->id : (inFlight ? inFlight->id : 0);
            if (open)
                if (const auto it = open->users.find(key); it != open->users.end()) {
                    state = *it->second.state;
                    state.readBatch = readBatch;
                    return state;
                }
            if (inFlight)
                if (const auto it = inFlight->users.find(key); it != inFlight->users.end()) {
                    flying = inFlight;
                    flyingState = it->second.state;
                }
        }
        if (flyingState) {
            // Being written: copied once the committer is done with it, without the store's lock.
            std::lock_guard written(flying->writing);
            state = *flyingState;
            state.readBatch = readBatch;
            return state;
        }
        // Not in a batch: then it is kept, or only in the database. A commit keeps its users
        // before it stops being in flight, so a user is never missed in between.
        if (const auto known = Recall(key)) {
            state = *known;
            state.changedCycles.clear();
            state.answeredChanged = false;
            state.readBatch = readBatch;
            return state;
        }
        // Nothing of this user waits to be written (their turns take one at a time), so the
        // database has their newest state.
        if (backend->ReadsBesideWriter()) {
            state = backend->LoadUserBeside(user, bot);
        } else {
            std::lock_guard connection(connectionMutex);
            state = backend->LoadUser(user, bot);
        }
        Remember(key, std::make_shared<const UserState>(state), nullptr);
        std::lock_guard lock(mutex);
        state.readBatch = open ? open->id : (inFlight ? inFlight->id : 0);
        return state;
    }
    std::lock_guard connection(connectionMutex);
    state = backend->LoadUser(user, bot);
    std::lock_guard lock(mutex);
    state.readBatch = open ? open->id : (inFlight ? inFlight->id : 0);
    return state;
}

ConversationStore::Shelf& ConversationStore::ShelfOf(const std::string& key) {
    return shelves[std::hash<std::string>{}(key) % shelves.size()];
}

std::shared_ptr<const UserState> ConversationStore::Recall(const std::string& key) {
    Shelf& shelf = ShelfOf(key);
    std::lock_guard lock(shelf.mutex);
    const auto it = shelf.users.find(key);
    return it == shelf.users.end() ? nullptr : it->second;
}

void ConversationStore::Remember(const std::string& key, std::shared_ptr<const UserState> state,
                                 std::vector<std::shared_ptr<const UserState>>* replaced) {
    Shelf& shelf = ShelfOf(key);
    std::lock_guard lock(shelf.mutex);
    if (shelf.users.size() >= kMaxRemembered / kShelves && !shelf.users.contains(key))
        shelf.users.erase(shelf.users.begin());
    auto& kept = shelf.users[key];
    if (replaced && kept) replaced->push_back(std::move(kept));
    kept = std::move(state);
}

void ConversationStore::ForgetAll() {
    for (Shelf& shelf : shelves) {
        std::lock_guard lock(shelf.mutex);
        shelf.users.clear();
    }
}

ConversationStore::Ticket ConversationStore::Pending() {
    std::lock_guard lock(mutex);
    if (open) return open;
    if (inFlight) return inFlight;
    return unsynced.empty() ? nullptr : unsynced.back();
}

void ConversationStore::Await(const Ticket& ticket) {
    if (!ticket) return;
    std::unique_lock lock(mutex);
    if (!ticket->done) Lead(lock, ticket);
    durable.wait(lock, [&ticket] { return ticket->done; });
    if (!ticket->ok) throw std::runtime_error("database: the write was not kept: " + ticket->error);
}

void ConversationStore::WhenDurable(const Ticket& ticket, Durable done) {
    std::string error;
    if (ticket) {
        {
            std::lock_guard wait(ticket->callbackMutex);
            if (!ticket->done) {
                ticket->callbacks.push_back(std::move(done));
                done = nullptr;
            } else if (!ticket->ok) {
                error = "database: the write was not kept: " + ticket->error;
            }
        }
        if (!done) {
            // The store's lock only when this writer may commit its batch itself.
            if (!committing.load() && writersComing.load() == 0) {
                std::unique_lock lock(mutex);
                Lead(lock, ticket);
            }
            return;
        }
    }
    done(error);
}

void ConversationStore::CommitLoop() {
    std::unique_lock lock(mutex);
    while (true) {
        // A writer committing its own batch (see Lead) is waited for: batches commit in order.
        arrived.wait(lock, [this] { return !committing && (stopping || open); });
        if (!open) break;  // stopping, and everything written is committed
        arrived.wait_for(lock, kGatherTime, [this] {
            return stopping || !open || writersComing.load() == 0 || open->writes >= kEnoughWrites;
        });
        if (!open || committing) continue;  // a writer took the batch meanwhile
        CommitOpen(lock);
        CheckpointIfDue(lock);
    }
    committerDone = true;
    toSync.notify_one();
}

bool ConversationStore::Lead(std::unique_lock<std::mutex>& lock, const Ticket& ticket) {
    // Nobody else is about to write and the committer is idle: waking it would only add a thread
    // hand-off to this writer's wait, so the writer commits its batch itself.
    if (stopping || committing || open != ticket || writersComing.load() != 0) return false;
    CommitOpen(lock);
    CheckpointIfDue(lock);
    return true;
}

void ConversationStore::CheckpointIfDue(std::unique_lock<std::mutex>& lock) {
    if (!backend->CheckpointDue()) return;
    // The batch just committed is the syncer's now; a commit starting meanwhile waits for the
    // connection, as it would for another commit.
    lock.unlock();
    {
        std::lock_guard connection(connectionMutex);
        backend->Checkpoint();
    }
    lock.lock();
}

void ConversationStore::CommitOpen(std::unique_lock<std::mutex>& lock) {
    committing = true;
    bool ok = !broken;
    if (ok && commitCheck) {
        // Asked without the lock: writes may still join the batch meanwhile.
        lock.unlock();
        ok = commitCheck();
        lock.lock();
    }
    // Writes to shared tables go to the connection as they come, so the batch changes hands
    // with the connection held: each write lands wholly before its batch's commit or after it.
    std::unique_lock connection(connectionMutex, std::defer_lock);
    if (!deferred) {
        lock.unlock();
        connection.lock();
        lock.lock();
    }
    std::shared_ptr<Batch> batch = std::move(open);
    open.reset();
    inFlight = batch;
    lock.unlock();
    if (!connection.owns_lock()) connection.lock();
    std::string error;
    if (ok) {
        error = Commit(*batch);
    } else {
        if (!deferred) backend->Rollback();
        error = broken ? "an earlier sync failed" : "the commit was refused";
    }
    connection.unlock();
    // Kept while the batch is still in flight (readers look there first, so no reader misses a
    // user in between), and without the store's lock, which every turn takes. What a kept state
    // says changed is stale; readers drop it.
    if (error.empty() && deferred)
        for (auto& [key, write] : batch->users) Remember(key, write.state, &batch->garbage.states);
    lock.lock();
    inFlight.reset();
    committing = false;
    arrived.notify_all();  // the committer may be waiting for this commit to end
    if (error.empty()) {
        batch->garbage.users = std::move(batch->users);
        batch->garbage.others = std::move(batch->others);
        batch->users.clear();
        batch->others.clear();
        if (!backend->SyncNeeded()) {
            ++commits;
            Batch::Garbage garbage = std::move(batch->garbage);
            End(lock, {batch}, {});
            lock.unlock();
            garbage = {};
            lock.lock();
            return;
        }
        // Committed; the syncer makes it durable, while the next batch is written.
        unsynced.push_back(std::move(batch));
        toSync.notify_one();
        return;
    }
    failedBatches.insert(batch->id);
    if (failedBatches.size() > kKeptFailures) failedBatches.erase(failedBatches.begin());
    std::vector<std::shared_ptr<Batch>> ended{batch};
    if (deferred && open) {
        // Writes made meanwhile may rest on what failed: they fail with it.
        ended.push_back(std::move(open));
        open.reset();
    }
    ForgetAll();
    End(lock, ended, error);
}

void ConversationStore::SyncLoop() {
    std::unique_lock lock(mutex);
    while (true) {
        toSync.wait(lock, [this] { return committerDone || !unsynced.empty(); });
        if (unsynced.empty()) return;
        std::vector<std::shared_ptr<Batch>> batches(unsynced.begin(), unsynced.end());
        unsynced.clear();
        lock.unlock();
        // One sync makes every batch committed before it durable.
        std::string error = backend->SyncCommitted();
        lock.lock();
        if (!error.empty()) {
            // Committed but maybe not on disk, and that cannot be undone: refuse every write from
            // now on rather than answer for any that might be lost.
            broken = true;
        } else if (broken) {
            error = "an earlier sync failed";
        }
        ++commits;
        End(lock, batches, error);
        lock.unlock();
        {
            std::lock_guard tidy(tidyMutex);
            untidy.insert(untidy.end(), batches.begin(), batches.end());
        }
        toTidy.notify_one();
        batches.clear();
        lock.lock();
    }
}

void ConversationStore::TidyLoop() {
    std::unique_lock lock(tidyMutex);
    while (true) {
        toTidy.wait(lock, [this] { return tidyDone || !untidy.empty(); });
        if (untidy.empty()) return;
        std::vector<std::shared_ptr<Batch>> batches = std::move(untidy);
        untidy.clear();
        lock.unlock();
        for (auto& batch : batches) batch->garbage = {};  // ended: nothing else touches it now
        batches.clear();
        backend->AfterSync();
        lock.lock();
    }
}

void ConversationStore::End(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<Batch>>& batches,
                            const std::string& error) {
    std::vector<Durable> callbacks;
    for (const auto& batch : batches) {
        batch->users.clear();
        batch->others.clear();
        std::lock_guard wait(batch->callbackMutex);
        batch->ok = error.empty();
        batch->error = error;
        batch->done = true;
        for (auto& done : batch->callbacks) callbacks.push_back(std::move(done));
        batch->callbacks.clear();
    }
    durable.notify_all();
    if (callbacks.empty()) return;
    const std::string said = error.empty() ? std::string() : "database: the write was not kept: " + error;
    lock.unlock();
    for (auto& done : callbacks) done(said);
    lock.lock();
}

std::string ConversationStore::Commit(Batch& batch) {
    try {
        if (deferred) {
            // The batch is the committer's alone now; what it writes is read from it, not the connection.
            // In key order, so each write finds the pages of the one before it still in the cache:
            // the hash map's order sends every write to another part of the tables.
            std::vector<std::pair<const std::string*, Batch::UserWrite*>> users;
            users.reserve(batch.users.size());
            for (auto& [key, write] : batch.users) users.emplace_back(&key, &write);
            std::sort(users.begin(), users.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
            // What the database holds of each user now: every earlier batch is committed.
            std::vector<std::shared_ptr<const UserState>> before;
            before.reserve(users.size());
            for (const auto& [key, write] : users) before.push_back(Recall(*key));
            backend->Begin();
            std::size_t next = 0;
            std::lock_guard writing(batch.writing);
            for (auto& [key, write] : users)
                backend->WriteUser(write->user, write->bot, before[next++].get(), *write->state);
            for (auto& other : batch.others) other(*backend);
        }
        backend->Commit();
    } catch (const std::runtime_error& error) {
        backend->Rollback();
        return error.what();
    }
    return {};
}

ConversationStore::Ticket ConversationStore::Join(std::uint64_t readBatch) {
    if (stopping) throw std::runtime_error("database: the store is closing");
    if (broken) throw std::runtime_error("database: an earlier sync failed; no write is kept");
    if (readBatch != 0 && failedBatches.contains(readBatch))
        throw std::runtime_error("database: the state this write was based on was not kept");
    // The committer wakes for a new batch, for one big enough to go, and when the last writer on
    // its way is in; waking it for every write only made it contend for the lock.
    bool wake = writersComing.load() == 0;
    if (!open) {
        open = std::make_shared<Batch>();
        open->id = nextBatch++;
        wake = true;
    }
    if (++open->writes == kEnoughWrites) wake = true;
    if (wake) arrived.notify_all();
    return open;
}

ConversationStore::Ticket ConversationStore::Write(const std::function<void(StoreBackend&)>& write,
                                                   std::uint64_t readBatch) {
    ++writersComing;
    if (deferred) {
        std::unique_lock lock(mutex);
        --writersComing;
        Ticket ticket = Join(readBatch);
        open->others.push_back(write);
        return ticket;
    }
    // Shared tables: the write goes to the database now, so other servers' reads see it with the
    // commit, under a savepoint so that a write that fails undoes only itself.
    std::lock_guard connection(connectionMutex);
    std::unique_lock lock(mutex);
    --writersComing;
    const bool opening = !open;
    Ticket ticket = Join(readBatch);
    lock.unlock();
    if (opening) backend->Begin();
    backend->Savepoint();
    try {
        write(*backend);
        backend->ReleaseSavepoint();
    } catch (...) {
        backend->RollbackToSavepoint();
        throw;
    }
    return ticket;
}

ConversationStore::Ticket ConversationStore::SaveUser(const std::string& user, const std::string& bot,
                                                      const UserState& state) {
    return SaveUser(user, bot, UserState(state));
}

ConversationStore::Ticket ConversationStore::SaveUser(const std::string& user, const std::string& bot,
                                                      UserState&& state) {
    if (!deferred) {
        return Write(
            [&](StoreBackend& db) {
                UserState written = state;
                db.WriteUser(user, bot, nullptr, written);
            },
            state.readBatch);
    }
    // Made before the lock, which making them would only hold up.
    auto made = std::make_shared<UserState>(std::move(state));
    std::string key = Key(user, bot);
    ++writersComing;
    std::unique_lock lock(mutex);
    --writersComing;
    Ticket ticket = Join(made->readBatch);
    auto& write = open->users.try_emplace(std::move(key)).first->second;
    if (write.state) {
        // A second turn of one user in one batch: its state is newer, and what changed adds up.
        made->changedCycles.merge(write.state->changedCycles);
        made->answeredChanged = made->answeredChanged || write.state->answeredChanged;
    } else {
        write.user = user;
        write.bot = bot;
    }
    write.state = std::move(made);
    return ticket;
}

ConversationStore::Ticket ConversationStore::AddFeedback(const std::string& user, const std::string& bot,
                                                         const std::string& subject, const std::string& kind,
                                                         const std::string& botMessage) {
    return Write([=](StoreBackend& db) { db.AddFeedback(user, bot, subject, kind, botMessage); });
}

ConversationStore::Ticket ConversationStore::AddEvents(const std::string& user, const std::string& bot,
                                                       const std::string& wireText,
                                                       const std::vector<std::pair<std::string, std::string>>& events) {
    return Write([=](StoreBackend& db) { db.AddEvents(user, bot, wireText, events); });
}

}  // namespace lumi::server
