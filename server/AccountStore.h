#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace lumi::server {

// The sign-in provider's own SQLite file: accounts with their password hashes, pending
// authorization codes, issued tokens and uploaded photos. Codes and tokens are kept only as
// digests. Safe to call from several worker threads.
class AccountStore {
public:
    struct Account {
        std::string id;
        std::string username;
        std::string name;
        int minAge = 0;  // 0: no age given
        int maxAge = 0;
    };
    // What a code or token was issued for.
    struct Grant {
        std::string grantId;
        std::string accountId;
        std::string clientId;
        std::string redirectUri;
        std::string challenge;
        std::string scope;
        std::int64_t expires = 0;  // seconds since the epoch
    };

    // Creates the file (readable by its owner only) and its tables; throws std::runtime_error.
    explicit AccountStore(const std::string& path);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // False when the user name is taken.
    bool CreateAccount(const Account& account, const std::string& passwordHash);
    // The account and its password hash.
    std::optional<std::pair<Account, std::string>> FindByUsername(const std::string& username);
    std::optional<Account> FindById(const std::string& id);

    void SaveCode(const std::string& digest, const Grant& grant);
    // The code's grant, removed in the same step so it can serve only once.
    std::optional<Grant> TakeCode(const std::string& digest);

    void SaveToken(const std::string& digest, const std::string& kind, const Grant& grant);
    std::optional<Grant> FindToken(const std::string& digest, const std::string& kind);
    // The token and every other token of its grant; false when it was unknown.
    bool RevokeGrantOf(const std::string& digest);
    void RevokeGrant(const std::string& grantId);

    void SavePhoto(const std::string& id, const std::string& accountId, const std::string& png,
                   const std::string& message);
    std::optional<std::string> Photo(const std::string& id);

private:
    void Exec(const char* sql);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace lumi::server
