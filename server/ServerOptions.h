#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumi::server {

// How an embedded or stand-alone conversation server is set up.
struct ServerOptions {
    std::string httpHost = "127.0.0.1";
    int httpPort = 0;  // 0 = any free port
    std::string rawHost = "127.0.0.1";
    int rawPort = 1024;    // 0 = any free port
    std::string dbPath;    // SQLite file; ":memory:" allowed
    std::string rulesDir;  // folder of .rules files; whoever starts the server says where
    // Fixes every random choice (replies, gem awards) so a run can be repeated.
    std::optional<std::uint32_t> seed;
    // The wall clock her time and date answers read; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
    // The push channel, on a listener of its own; off while pushPort is negative.
    std::string pushHost = "127.0.0.1";
    int pushPort = -1;  // 0 = any free port
    std::string pushDbPath;  // SQLite file of installations and notifications; ":memory:" allowed
    std::string adminTokenFile;  // empty: the admin interface answers 403
    std::size_t maxPushConnections = 20000;
    // Where the server's log lines go; stderr when empty. The app routes them to its own log.
    std::function<void(std::string_view)> log;
    // The sign-in provider's own SQLite file (accounts, tokens, photos); empty: no sign-in served.
    std::string socialDbPath;
    std::chrono::seconds tokenLifetime{3600};  // how long an access token of the sign-in lasts
};

}  // namespace lumi::server
