#pragma once

#include "platform/savedgames/SavedGames.h"

#include <chrono>
#include <memory>
#include <string>

namespace lumi::engine {
class MainThreadQueue;
}
namespace lumi::platform {
class PlayerDataStore;
}

namespace lumi {

// The cloud copy of the player database, over the platform's saved games. One instance,
// created on first use; open, read and commit complete on the main thread later.
class GPG_CloudSaveSystem : public std::enable_shared_from_this<GPG_CloudSaveSystem> {
public:
    static inline const std::string m_saveName = "user_data";

    // 0 in progress, 1 opened for reading, 2 loaded, -1 open failed, -2 read failed.
    int loadDataResult = 0;
    // 0 in progress, 2 written, -1 open failed, -2 write failed.
    int saveDataResult = 0;
    bool loginEnd = false;
    // The text the next save writes (the store's latest document).
    std::string saveString;
    // The text the last load read (empty when the cloud held none).
    std::string loadedString;

    // Over the current platform services' saved games.
    static GPG_CloudSaveSystem& Instance();
    // Drops the instance (end of a run, tests); pending completions then go nowhere.
    static void ResetInstance();

    explicit GPG_CloudSaveSystem(platform::SavedGames& savedGames);

    bool Authenticated() const;
    // A successful sign-in writes a save that was asked for before it (unless a load is
    // still running: then the load's caller saves once it has dealt with what it read).
    void SignIn(std::function<void(bool)> done);
    void LoadFromCloud();
    // A load that has run too long ends as a failed open; what it would still read is dropped.
    void AbandonLoad();
    bool Loading() const { return loading_; }
    void SaveToCloud();
    // Saves if a save was asked for while it could not be written.
    void SavePending();
    // Whether saved-games work is still under way (opens, reads, commits, a save asked for).
    bool Busy() const;
    // Runs the main-thread work that saved-games completions wait on until nothing is under
    // way or `limit` (real time) has passed; false, with a warning, when work was left.
    bool Flush(engine::MainThreadQueue& queue, std::chrono::milliseconds limit);

    // Every save of the store copies its text here and starts a cloud save.
    void MirrorStore(platform::PlayerDataStore& store);

private:
    enum class Purpose { Load, Save };
    void OpenSavedGame(Purpose purpose);
    void OnOpened(Purpose purpose, platform::SavedGameStatus status, const platform::SavedGameHandle& handle);
    void OnRead(platform::SavedGameStatus status, const platform::SavedGames::Bytes& bytes);
    void EndLoad(int result);

    platform::SavedGames& savedGames_;
    bool loading_ = false;
    int loadGeneration_ = 0;  // a completion of an abandoned load carries an older number
    int savesInFlight_ = 0;
    bool savePending_ = false;
};

}  // namespace lumi
