#pragma once

#include "platform/savedgames/SavedGames.h"

#include <memory>
#include <string>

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
    bool m_saving = false;
    std::string saveString;

    // Over the current platform services' saved games.
    static GPG_CloudSaveSystem& Instance();
    // Drops the instance (end of a run, tests); pending completions then go nowhere.
    static void ResetInstance();

    explicit GPG_CloudSaveSystem(platform::SavedGames& savedGames);

    bool Authenticated() const;
    void SignIn(std::function<void(bool)> done);
    void LoadFromCloud();
    void SaveToCloud();

    // Every save of the store copies its text here and starts a cloud save.
    void MirrorStore(platform::PlayerDataStore& store);

private:
    void OpenSavedGame();
    void OnOpened(platform::SavedGameStatus status, const platform::SavedGameHandle& handle);
    void OnRead(platform::SavedGameStatus status, const platform::SavedGames::Bytes& bytes);

    platform::SavedGames& savedGames_;
};

}  // namespace lumi
