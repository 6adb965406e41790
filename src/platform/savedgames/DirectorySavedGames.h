#pragma once

#include "platform/savedgames/SavedGames.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lumi::platform {

// Saved games kept as files in a folder (a synced folder stands in for the cloud): one file
// per saved game under <folder>/<account>/, replaced atomically on each commit.
//
// Work is done at call time; only the completion is deferred, through `MainThreadPoster`
// (the engine's main-thread queue runs posted work at the start of the next frame).
class DirectorySavedGames final : public SavedGames {
public:
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    struct Config {
        // Cloud saving switched off: sign-in fails.
        bool enabled = true;
        std::string account = "local";
        std::filesystem::path folder;

        // The defaults: the local account, in the folder "cloud" of the data dir.
        static Config ForDataDir(const std::filesystem::path& dataDir) {
            Config config;
            config.folder = dataDir / "cloud";
            return config;
        }
    };

    // Config::folder must be set (std::invalid_argument otherwise).
    DirectorySavedGames(Config config, MainThreadPoster poster);

    void SignIn(SignInCallback done) override;
    bool IsSignedIn() const override { return signedIn_; }
    void Open(std::string_view name, OpenCallback done) override;
    void Read(const SavedGameHandle& handle, ReadCallback done) override;
    void Commit(const SavedGameHandle& handle, const Bytes& data, std::string_view description,
                CommitCallback done) override;

    // Letters, digits, '_', '-' and '.' (not leading), at most 100: a name can never leave
    // its folder.
    static bool IsValidName(std::string_view name);

private:
    std::filesystem::path AccountFolder() const { return config_.folder / config_.account; }
    std::filesystem::path FileOf(std::string_view name) const { return AccountFolder() / std::string(name); }

    Config config_;
    MainThreadPoster poster_;
    bool signedIn_ = false;
};

}  // namespace lumi::platform
