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
    std::filesystem::path micFile;   // stands for the microphone: fed from its start at each recording
    std::filesystem::path audioOut;  // every playback of every channel as a numbered WAV file
    bool dumpPrefs = false;
    std::optional<std::string> parseReply;
    bool simple = false;
    std::filesystem::path screenshot;  // PNG of the frame drawn at quit
    // --quality for this run only: set = a choice (a level, or none for automatic); unset = the stored one.
    std::optional<std::optional<int>> qualityForRun;

    // The sandbox gem store: its folder (default: <data dir>/store-sandbox) and how it answers
    // requests ("approve", "cancel", "pending", "fail" or "unavailable").
    std::filesystem::path storeDir;
    std::string storeSandbox = "approve";
    // Added to the system time wherever the app reads "now" (--clock-offset 25h).
    long long clockOffsetSeconds = 0;

    // Saved games (cloud copy).
    bool cloudEnabled = true;
    std::string cloudAccount = "local";
    std::filesystem::path cloudFolder;  // default: <data dir>/cloud
    std::string pushAppId = "lumi-local";
    std::string pushServer;  // the push channel's address; default: the embedded server's
    std::filesystem::path adminTokenFile;  // the embedded push server's admin token; default: <data dir>/push-admin-token
    std::string socialProvider;  // sign-in provider's base address; default: the embedded server

    // The default data dir from the environment.
    static std::filesystem::path DefaultDataDir();
};

}  // namespace lumi
