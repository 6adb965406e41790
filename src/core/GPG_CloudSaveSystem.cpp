/*
 * Keeps a cloud copy of the player data as one saved game, which is opened by name and then read
 * or committed through callbacks. MirrorStore feeds it: a store save replaces saveString and calls
 * SaveToCloud, and OnOpened commits the text. LoadFromCloud shares the open step but goes on to
 * OnRead, which leaves the text in loadedString for the caller. A save asked for while signed out
 * or during a load only sets savePending_, and SavePending writes it later. Callbacks hold weak
 * pointers, so the object must be owned by a shared_ptr.
 */
#include "core/GPG_CloudSaveSystem.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <stdexcept>
#include <thread>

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

void GPG_CloudSaveSystem::SignIn(std::function<void(bool)> done) {
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    savedGames_.SignIn([self, done = std::move(done)](bool signedIn) {
        // The callback goes first: if it starts a load, loading_ is true below and the pending
        // save waits until that load has been dealt with.
        if (done) done(signedIn);
        auto cloud = self.lock();
        if (signedIn && cloud && !cloud->loading_) cloud->SavePending();
    });
}

// A pending save counts only while signed in. Signed out it cannot proceed, and Flush would wait
// out its whole limit for it.
bool GPG_CloudSaveSystem::Busy() const { return loading_ || savesInFlight_ > 0 || (savePending_ && Authenticated()); }

bool GPG_CloudSaveSystem::Flush(engine::MainThreadQueue& queue, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Busy() && std::chrono::steady_clock::now() < deadline) {
        // EndLoad does not start a save that the load held back, so it is started from here.
        if (!loading_) SavePending();
        // When nothing was run, the short sleep keeps the wait from spinning.
        if (queue.Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!Busy()) return true;
    Log::Warning("Saved-games work was still under way after " + std::to_string(limit.count()) +
                 " ms; the cloud copy may lag the local one");
    return false;
}

void GPG_CloudSaveSystem::SaveToCloud() {
    saveDataResult = 0;
    if (!Authenticated()) {
        // Kept for the sign-in, so the change still reaches the cloud.
        savePending_ = true;
        Log::Message("Not authenticated!");
        return;
    }
    if (loading_) {
        // Written once the load has been dealt with, so the copy being read is not replaced first.
        savePending_ = true;
        return;
    }
    savePending_ = false;
    Log::Message("Saving progress to the cloud... filename: " + m_saveName);
    OpenSavedGame(Purpose::Save);
}

void GPG_CloudSaveSystem::SavePending() {
    if (savePending_) SaveToCloud();
}

void GPG_CloudSaveSystem::LoadFromCloud() {
    Log::Message("Loading game progress from the cloud.");
    loadDataResult = 0;
    loadedString.clear();
    loading_ = true;
    // Makes callbacks of an earlier load stale: if load 1 is still opening, a second load raises
    // the number to 2, and the completion carrying 1 is dropped.
    ++loadGeneration_;
    OpenSavedGame(Purpose::Load);
}

void GPG_CloudSaveSystem::AbandonLoad() {
    if (!loading_) return;
    // Without the new number, a late read would still change the result and loadedString after the
    // caller had moved on. A pending save is not started here.
    ++loadGeneration_;
    EndLoad(-1);
}

void GPG_CloudSaveSystem::EndLoad(int result) {
    loadDataResult = result;
    loading_ = false;
}

void GPG_CloudSaveSystem::OpenSavedGame(Purpose purpose) {
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    const int generation = loadGeneration_;
    if (purpose == Purpose::Save) ++savesInFlight_;
    savedGames_.Open(m_saveName,
                     [self, purpose, generation](SavedGameStatus status, const platform::SavedGameHandle& handle) {
                         auto cloud = self.lock();
                         // Only loads are checked for staleness. A save must reach OnOpened even
                         // if a load was started or abandoned meanwhile, or savesInFlight_ would
                         // stay raised and Busy true.
                         if (!cloud || (purpose == Purpose::Load && generation != cloud->loadGeneration_)) return;
                         cloud->OnOpened(purpose, status, handle);
                     });
}

void GPG_CloudSaveSystem::OnOpened(Purpose purpose, SavedGameStatus status, const platform::SavedGameHandle& handle) {
    if (status != SavedGameStatus::Success) {
        if (purpose == Purpose::Load) {
            EndLoad(-1);
        } else {
            saveDataResult = -1;
            // No commit follows a failed open, so the count comes down here. The failed save is
            // not marked pending again.
            --savesInFlight_;
        }
        Log::Warning("Error opening game: " + std::string(SavedGameStatusText(status)));
        return;
    }
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    if (purpose == Purpose::Load) {
        // Only a halfway mark: loading_ stays true until EndLoad. The read checks the generation
        // again because the load can be abandoned between the two steps.
        loadDataResult = 1;
        const int generation = loadGeneration_;
        savedGames_.Read(handle, [self, generation](SavedGameStatus s, const platform::SavedGames::Bytes& bytes) {
            auto cloud = self.lock();
            if (cloud && generation == cloud->loadGeneration_) cloud->OnRead(s, bytes);
        });
        return;
    }
    // Takes saveString as it is now, not as it was when the save was asked for. If texts A and B
    // arrive before the first open completes, both commits write B.
    platform::SavedGames::Bytes data(saveString.begin(), saveString.end());
    savedGames_.Commit(handle, data, handle.description,
                       [self](SavedGameStatus s, const platform::SavedGameHandle& written) {
                           auto cloud = self.lock();
                           if (!cloud) return;
                           --cloud->savesInFlight_;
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
        EndLoad(-2);
        Log::Warning("Error reading game: " + std::string(SavedGameStatusText(status)));
        return;
    }
    Log::Message("SaveGameLoaded, success=" + std::string(SavedGameStatusText(status)));
    // An empty saved game still ends with result 2; the caller can tell it only by loadedString,
    // which LoadFromCloud cleared.
    if (bytes.empty()) {
        Log::Message("No data saved to the cloud yet...");
    } else {
        Log::Message("Decoding cloud data from bytes.");
        Log::Message("Merging with existing game progress.");
        loadedString.assign(bytes.begin(), bytes.end());
    }
    EndLoad(2);
}

void GPG_CloudSaveSystem::MirrorStore(platform::PlayerDataStore& store) {
    std::weak_ptr<GPG_CloudSaveSystem> self = weak_from_this();
    store.cloudMirror = [self](const std::string& text) {
        if (auto cloud = self.lock()) {
            // Set even when the save has to wait, so the one that finally runs writes the newest
            // text.
            cloud->saveString = text;
            cloud->SaveToCloud();
        }
    };
}

}  // namespace lumi
