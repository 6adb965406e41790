#include "core/GPG_CloudSaveSystem.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <stdexcept>

namespace lumi {

using engine::Log;
using platform::SavedGameStatus;
using platform::SavedGameStatusText;

namespace {
// One per run, kept on the engine.
struct CloudSaveSlot {
    std::shared_ptr<GPG_CloudSaveSystem> instance;
};
std::shared_ptr<GPG_CloudSaveSystem>& Slot() { return engine::Engine::Current().RunState<CloudSaveSlot>().instance; }
}  // namespace

GPG_CloudSaveSystem& GPG_CloudSaveSystem::Instance() {
    auto& slot = Slot();
    if (!slot) {
        auto& services = platform::Services::Current();
        if (!services.savedGames) throw std::logic_error("no saved-games service is installed");
        slot = std::make_shared<GPG_CloudSaveSystem>(*services.savedGames);
    }
    return *slot;
}

void GPG_CloudSaveSystem::ResetInstance() {
    if (engine::Engine::HasCurrent()) Slot().reset();
}

GPG_CloudSaveSystem::GPG_CloudSaveSystem(platform::SavedGames& savedGames) : savedGames_(savedGames) {}

bool GPG_CloudSaveSystem::Authenticated() const { return savedGames_.IsSignedIn(); }

void GPG_CloudSaveSystem::SignIn(std::function<void(bool)> done) { savedGames_.SignIn(std::move(done)); }

void GPG_CloudSaveSystem::SaveToCloud() {
    saveDataResult = 0;
    if (!Authenticated()) {
        Log::Message("Not authenticated!");
        return;
    }
    Log::Message("Saving progress to the cloud... filename: " + m_saveName);
    m_saving = true;
    OpenSavedGame();
}

void GPG_CloudSaveSystem::LoadFromCloud() {
    Log::Message("Loading game progress from the cloud.");
    loadDataResult = 0;
    m_saving = false;
    OpenSavedGame();
}

void GPG_CloudSaveSystem::OpenSavedGame() {
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    savedGames_.Open(m_saveName, [self](SavedGameStatus status, const platform::SavedGameHandle& handle) {
        if (auto cloud = self.lock()) cloud->OnOpened(status, handle);
    });
}

void GPG_CloudSaveSystem::OnOpened(SavedGameStatus status, const platform::SavedGameHandle& handle) {
    if (status != SavedGameStatus::Success) {
        loadDataResult = -1;
        saveDataResult = -1;
        Log::Warning("Error opening game: " + std::string(SavedGameStatusText(status)));
        return;
    }
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    if (!m_saving) {
        loadDataResult = 1;
        savedGames_.Read(handle, [self](SavedGameStatus s, const platform::SavedGames::Bytes& bytes) {
            if (auto cloud = self.lock()) cloud->OnRead(s, bytes);
        });
        return;
    }
    platform::SavedGames::Bytes data(saveString.begin(), saveString.end());
    savedGames_.Commit(handle, data, handle.description,
                       [self](SavedGameStatus s, const platform::SavedGameHandle& written) {
                           auto cloud = self.lock();
                           if (!cloud) return;
                           if (s == SavedGameStatus::Success) {
                               cloud->saveDataResult = 2;
                               Log::Message("Game " + written.description + " written");
                           } else {
                               cloud->saveDataResult = -2;
                               Log::Warning("Error saving game: " + std::string(SavedGameStatusText(s)));
                           }
                       });
}

void GPG_CloudSaveSystem::OnRead(SavedGameStatus status, const platform::SavedGames::Bytes& bytes) {
    if (status != SavedGameStatus::Success) {
        loadDataResult = -2;
        Log::Warning("Error reading game: " + std::string(SavedGameStatusText(status)));
        return;
    }
    loadDataResult = 2;
    Log::Message("SaveGameLoaded, success=" + std::string(SavedGameStatusText(status)));
    if (bytes.empty()) {
        Log::Message("No data saved to the cloud yet...");
        return;
    }
    Log::Message("Decoding cloud data from bytes.");
    std::string text(bytes.begin(), bytes.end());
    Log::Message("Merging with existing game progress.");
    if (!text.empty())
        saveString = std::move(text);
    else
        Log::Message("Loaded save string doesn't have any content");
}

void GPG_CloudSaveSystem::MirrorStore(platform::PlayerDataStore& store) {
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    store.cloudMirror = [self](const std::string& text) {
        if (auto cloud = self.lock()) {
            cloud->saveString = text;
            cloud->SaveToCloud();
        }
    };
}

}  // namespace lumi
