#pragma once

#include <memory>
#include <string>

#include "StoreBackend.h"

namespace lumi::server {

// The tables in PostgreSQL, shared by every server node pointed at the same database: nothing
// is remembered between turns, so whichever node answers reads the user's newest state. A
// commit is durable when it returns.
class PostgresStoreBackend : public StoreBackend {
public:
    // Throws std::runtime_error (without the address's password) when the database cannot be used.
    explicit PostgresStoreBackend(const std::string& url);
    ~PostgresStoreBackend() override;
    PostgresStoreBackend(const PostgresStoreBackend&) = delete;
    PostgresStoreBackend& operator=(const PostgresStoreBackend&) = delete;

    // The address with any password replaced by "***", for messages.
    static std::string Redacted(const std::string& url);

    void Begin() override;
    void Savepoint() override;
    void ReleaseSavepoint() override;
    void RollbackToSavepoint() noexcept override;
    void Commit() override;
    void Rollback() noexcept override;
    std::string SyncCommitted() override { return {}; }
    bool SyncNeeded() const override { return false; }
    bool SoleWriter() const override { return false; }

    UserState LoadUser(const std::string& user, const std::string& bot) override;
    void WriteUser(const std::string& user, const std::string& bot, const UserState* before,
                   UserState& after) override;
    void AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                     const std::string& kind, const std::string& botMessage) override;
    void AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                   const std::vector<std::pair<std::string, std::string>>& events) override;

private:
    struct Session;  // the connection and the batch's transaction, if one is open

    std::string address;  // redacted
    std::unique_ptr<Session> session;
};

}  // namespace lumi::server
