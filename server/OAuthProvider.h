#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "HttpListener.h"

namespace lumi::server {

class AccountStore;

// The sign-in provider the app's social features talk to: OAuth 2.0 authorization code with
// PKCE (S256) for native apps on a loopback redirect, the profile, its picture, and photo
// uploads. Accounts, codes, tokens and photos live in a SQLite file of its own.
class OAuthProvider {
public:
    struct Options {
        std::string dbPath;
        std::chrono::seconds tokenLifetime{3600};
        std::function<std::chrono::system_clock::time_point()> clock;  // system clock when empty
        std::function<std::string()> baseUrl;                          // "http://HOST:PORT/"
    };
    static constexpr std::size_t kMaxUploadBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxFieldBytes = 2048;
    static constexpr std::chrono::seconds kCodeLifetime{60};
    static constexpr std::chrono::hours kRefreshLifetime{24 * 30};

    explicit OAuthProvider(Options options);  // opens the store; throws std::runtime_error
    ~OAuthProvider();

    // Whether a path is one of the provider's; its requests go to Handle on a worker thread.
    static bool Serves(std::string_view path);
    // The body bound for a path that takes uploads, else 0.
    static std::size_t BodyLimit(std::string_view path);

    HttpListener::Answer Handle(const HttpListener::Request& request);

private:
    using Fields = std::map<std::string, std::string>;

    HttpListener::Answer Authorize(const HttpListener::Request& request);
    HttpListener::Answer Token(const Fields& fields);
    HttpListener::Answer Revoke(const Fields& fields);
    HttpListener::Answer Profile(const HttpListener::Request& request);
    HttpListener::Answer Picture(const HttpListener::Request& request);
    HttpListener::Answer Upload(const HttpListener::Request& request);
    HttpListener::Answer Download(const std::string& path);

    HttpListener::Answer IssueTokens(const std::string& grantId, const std::string& accountId,
                                     const std::string& clientId, const std::string& scope);
    // The account id and scope of a valid bearer token; throws the 401 answer otherwise.
    std::pair<std::string, std::string> Bearer(const HttpListener::Request& request);
    std::int64_t Now() const;

    Options options_;
    std::unique_ptr<AccountStore> store_;
};

}  // namespace lumi::server
