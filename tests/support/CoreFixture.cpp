/*
 * Sets up the engine and platform services for a test and takes them down in the reverse
 * direction. InstallServices can run again in mid-test: it replaces every service but carries the
 * prefs over, so saved data survives as it would across a restart.
 */
#include "support/CoreFixture.h"

#include "core/GPG_CloudSaveSystem.h"
#include "engine/Log.h"
#include "platform/push/LoggingPushService.h"
#include "platform/recognizer/LoggingSpeechRecognizer.h"
#include "platform/savedgames/DirectorySavedGames.h"
#include "platform/store/PlayerDataStore.h"

namespace lumi::testing {

CoreFixture::CoreFixture() {
    engine::Log::AddSink(log);
    engine = std::make_unique<engine::Engine>();
    InstallServices();
}

CoreFixture::~CoreFixture() {
    // The engine and the cloud save instance go while the services still exist, and the log sink
    // goes last so that teardown is captured too.
    engine->Shutdown();
    GPG_CloudSaveSystem::ResetInstance();
    engine.reset();
    platform::Services::SetCurrent(nullptr);
    services.reset();
    engine::Log::RemoveSink(log);
}

void CoreFixture::InstallServices() {
    GPG_CloudSaveSystem::ResetInstance();
    std::unique_ptr<platform::DevicePrefs> keptPrefs;
    // Moved out first, because replacing services below destroys whatever it still owns.
    if (services) keptPrefs = std::move(services->prefs);
    services = std::make_unique<platform::Services>();
    services->dataDir = dir.path();
    if (keptPrefs) {
        services->prefs = std::move(keptPrefs);
    } else {
        services->prefs = std::make_unique<platform::MemoryDevicePrefs>();
    }
    prefs = static_cast<platform::MemoryDevicePrefs*>(services->prefs.get());
    services->store = std::make_unique<platform::PlayerDataStore>(*services->prefs);
    platform::DirectorySavedGames::Config cloud;
    cloud.enabled = cloudEnabled;
    cloud.folder = dir.path() / "cloud";
    services->savedGames = std::make_unique<platform::DirectorySavedGames>(
        cloud, engine::MainThreadQueue::PosterFor(engine->MainThread()));
    services->push = std::make_unique<platform::LoggingPushService>();
    services->recognizer = std::make_unique<platform::LoggingSpeechRecognizer>();
    platform::Services::SetCurrent(services.get());
    // Comes last, since the store and the current services must already be in place.
    GPG_CloudSaveSystem::Instance().MirrorStore(*services->store);
}

}  // namespace lumi::testing
