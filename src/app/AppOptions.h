#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumi {

// Everything the command line and lumi.toml can set. Command-line flags win over the file.
struct AppOptions {
    std::filesystem::path dataDir;       // default: $XDG_DATA_HOME/lumi, else ~/.local/share/lumi
    std::filesystem::path configFile;    // default: <data dir>/lumi.toml
    std::filesystem::path resourcesDir;  // found at start (engine::Resources::Locate); empty: keep the current root
    bool headless = false;
    bool verbose = false;  // messages on stderr too, not only warnings and errors
    std::optional<double> quitAfterSeconds;
    std::filesystem::path logFile;
    std::vector<std::string> servers;   // conversation server base addresses, in order
    std::string rawAddress;             // HOST:PORT of the raw message listener
    std::string eventAddress;           // base address for client events
    std::optional<long> postTimeoutMs;  // how long a post waits for its reply (default 500 ms)
    std::filesystem::path speechOut;
    std::filesystem::path micFile;  // accepted for voice input, not used yet
    bool dumpPrefs = false;
    std::optional<std::string> parseReply;
    bool simple = false;
    std::filesystem::path screenshot;  // PNG of the frame drawn at quit

    // Saved games (cloud copy).
    bool cloudEnabled = true;
    std::string cloudAccount = "local";
    std::filesystem::path cloudFolder;  // default: <data dir>/cloud
    std::string pushAppId = "lumi-local";
    std::string socialProvider;  // sign-in provider's base address; default: the embedded server

    // The default data dir from the environment.
    static std::filesystem::path DefaultDataDir();
};

}  // namespace lumi
