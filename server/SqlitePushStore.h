#pragma once

#include <map>
#include <string>

#include "PushStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumi::server {

// The push store in its own SQLite file (WAL, synchronous=FULL), created owner-only: it holds
// the installations' secret hashes.
class SqlitePushStore final : public PushStore {
public:
    // Throws std::runtime_error naming the file when it cannot be opened or is not a database.
    explicit SqlitePushStore(const std::string& path);
    ~SqlitePushStore() override;
    SqlitePushStore(const SqlitePushStore&) = delete;
    SqlitePushStore& operator=(const SqlitePushStore&) = delete;

    std::vector<PushInstallation> LoadInstallations() override;
    std::vector<PushNotice> LoadNotices(std::int64_t notBefore) override;
    void AddInstallation(const PushInstallation& installation) override;
    void SaveTags(const std::string& installation, const std::map<std::string, std::string>& tags) override;
    void SaveLastSeen(const std::vector<std::pair<std::string, std::int64_t>>& seen) override;
    void AddNotices(const std::vector<PushNotice>& notices,
                    const std::vector<std::pair<std::string, std::string>>& alsoRemove) override;
    void RemoveNotices(const std::vector<std::pair<std::string, std::string>>& which) override;
    void RemoveNoticesBefore(std::int64_t notBefore) override;

private:
    void Execute(const char* sql);
    // The statement for a SQL text, prepared on first use and kept.
    sqlite3_stmt* Prepared(const char* sql);
    void Remove(const std::vector<std::pair<std::string, std::string>>& which);  // in a transaction
    // Runs `write` in one transaction; a failure rolls it back and throws.
    template <typename Write>
    void InTransaction(Write&& write);

    sqlite3* db = nullptr;
    std::string path;
    std::map<std::string, sqlite3_stmt*> statements;
};

}  // namespace lumi::server
