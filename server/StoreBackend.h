#pragma once

#include <string>
#include <utility>
#include <vector>

#include "UserState.h"

namespace lumi::server {

// One database connection holding the server's tables (users, variables, reply cycles, answered
// posts, feedback, events). The store above it batches writes into transactions and serialises
// every call, so a backend is used by one thread at a time.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;

    virtual void Begin() = 0;
    virtual void Savepoint() = 0;
    virtual void ReleaseSavepoint() = 0;
    virtual void RollbackToSavepoint() noexcept = 0;
    // Throws std::runtime_error when the transaction cannot be committed (it is then rolled back).
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    // Makes the last commit durable, where committing alone does not; called without the store's
    // lock, so other writes go on meanwhile. Returns an error text, empty when durable.
    virtual std::string SyncCommitted() = 0;
    // False when a commit is durable (or all there is) as soon as it returns: nothing to sync.
    virtual bool SyncNeeded() const = 0;
    // Called after syncs (always on the same thread, beside the writer and the syncing): upkeep
    // that should hold up neither.
    virtual void AfterSync() {}
    // True when the writer itself must copy its log into the database (the upkeep beside it did
    // not keep up); Checkpoint does so, with the connection held, once the commit is handed on.
    virtual bool CheckpointDue() const { return false; }
    virtual void Checkpoint() {}
    // True when no other writer can change the tables while this connection is open, so what it
    // read and wrote may be remembered instead of read again.
    virtual bool SoleWriter() const = 0;

    virtual UserState LoadUser(const std::string& user, const std::string& bot) = 0;
    // True when LoadUserBeside may run on any thread while another uses this backend (a
    // connection of its own that sees every commit), so a newcomer's read waits for no commit.
    virtual bool ReadsBesideWriter() const { return false; }
    virtual UserState LoadUserBeside(const std::string& user, const std::string& bot) { return LoadUser(user, bot); }
    // `before` is the state last read or written for this user (null: unknown, write everything).
    virtual void WriteUser(const std::string& user, const std::string& bot, const UserState* before,
                           UserState& after) = 0;
    virtual void AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                             const std::string& kind, const std::string& botMessage) = 0;
    virtual void AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                           const std::vector<std::pair<std::string, std::string>>& events) = 0;
};

}  // namespace lumi::server
