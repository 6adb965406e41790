#include "app/LumiApp.h"

#include "ConversationServer.h"
#include "app/ChatPanelBuilder.h"
#include "app/DatabaseFileCheck.h"
#include "app/HouseSceneBuilder.h"
#include "app/LumiPerformer.h"
#include "app/MenuSceneBuilder.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/TopRootController.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "core/GPG_CloudSaveSystem.h"
#include "core/GraphicsQuality.h"
#include "core/SceneSwitched.h"
#include "engine/AudioMixer.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SpeechOutTap.h"
#include "platform/device/DataDirPermissions.h"
#include "platform/device/DeviceIdentifier.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/SocketTcpClient.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/push/LoggingPushService.h"
#include "platform/recognizer/LoggingSpeechRecognizer.h"
#include "platform/savedgames/DirectorySavedGames.h"
#include "platform/speech/EspeakTextToSpeech.h"
#include "platform/store/PlayerDataStore.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

namespace lumi {

using engine::Log;

LumiApp::LumiApp(AppOptions options)
    : options_(std::move(options)),
      performer_(std::make_unique<LumiPerformer>()),
      engine_(std::make_unique<engine::Engine>()) {}

LumiApp::~LumiApp() { Stop(); }

void LumiApp::ChooseAudioAndSpeech(const AppOptions& options, platform::Services& services, engine::Engine& engine) {
    if (!services.tts) {
        try {
            services.tts =
                std::make_unique<platform::EspeakTextToSpeech>(engine::MainThreadQueue::PosterFor(engine.MainThread()));
        } catch (const std::exception& error) {
            Log::Error(std::string("Text to speech is off: ") + error.what());
        }
    }
    services.audioSink = platform::AudioOutput::Open(services.hasSoundDevice);
    if (!options.speechOut.empty()) {
        try {
            services.audioTap = std::make_shared<platform::SpeechOutTap>(options.speechOut);
        } catch (const std::exception& error) {
            Log::Error(std::string("--speech-out is off: ") + error.what());
        }
    }
    engine::AudioMixer* mixer = engine::AudioMixer::Ensure();
    mixer->SetSink(services.audioSink);
    if (services.audioTap) mixer->SetTap(services.audioTap);
}

void LumiApp::BuildServices() {
    platform::DataDirPermissions::Secure(options_.dataDir);

    services_ = std::make_unique<platform::Services>();
    auto& s = *services_;
    s.dataDir = options_.dataDir;
    s.culture = platform::DateTimeCulture::FromEnvironment();
    s.deviceId = platform::DeviceIdentifier(options_.dataDir).Id();
    s.pushAppId = options_.pushAppId;
    s.prefs = std::make_unique<platform::SqliteDevicePrefs>(options_.dataDir / "prefs.sqlite3");
    s.store = std::make_unique<platform::PlayerDataStore>(*s.prefs);

    platform::DirectorySavedGames::Config cloud;
    cloud.enabled = options_.cloudEnabled;
    cloud.account = options_.cloudAccount;
    cloud.folder = options_.cloudFolder.empty() ? options_.dataDir / "cloud" : options_.cloudFolder;
    s.savedGames = std::make_unique<platform::DirectorySavedGames>(
        cloud, engine::MainThreadQueue::PosterFor(engine_->MainThread()));
    s.push = std::make_unique<platform::LoggingPushService>();
    s.recognizer = std::make_unique<platform::LoggingSpeechRecognizer>();
    s.http = std::make_unique<platform::CurlHttpClient>(engine_->MainThread());
    s.tcp = std::make_unique<platform::SocketTcpClient>(engine_->MainThread());
    platform::Services::SetCurrent(services_.get());
    GPG_CloudSaveSystem::ResetInstance();
    GPG_CloudSaveSystem::Instance().MirrorStore(*s.store);
}

namespace {
// Base addresses end with "/", so "ui.php" and "event.php" can be appended.
std::string WithSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}
}  // namespace

void LumiApp::StartConversationServer() {
    if (options_.postTimeoutMs) conversation_.postTimeoutMs = *options_.postTimeoutMs;
    if (!options_.servers.empty()) {
        for (const auto& url : options_.servers) conversation_.ipAddressList.push_back(WithSlash(url));
        conversation_.EventIPAddr =
            options_.eventAddress.empty() ? conversation_.ipAddressList.front() : WithSlash(options_.eventAddress);
        if (!options_.rawAddress.empty()) {
            auto colon = options_.rawAddress.rfind(':');
            if (colon == std::string::npos) throw std::runtime_error("--raw-address needs HOST:PORT");
            conversation_.internalIP = options_.rawAddress.substr(0, colon);
            try {
                conversation_.port = std::stoi(options_.rawAddress.substr(colon + 1));
            } catch (const std::exception&) {
                throw std::runtime_error("--raw-address needs HOST:PORT, not " + options_.rawAddress);
            }
        }
        return;
    }
    server::ServerOptions serverOptions;
    serverOptions.httpPort = 0;
    serverOptions.rawPort = 0;
    const auto dbFile = options_.dataDir / "server.sqlite3";
    // As with the prefs file: a damaged store is kept aside, and the server starts a fresh one.
    if (auto movedTo = DatabaseFileCheck::MoveAsideIfDamaged(dbFile))
        Log::Error("Conversation server database " + dbFile.string() + " is not a valid database; moved it aside to " +
                   movedTo->string() + " and started a fresh store");
    serverOptions.dbPath = dbFile.string();
    serverOptions.rulesDir = (engine::Resources::Root() / "server").string();
    serverOptions.log = [](std::string_view line) { Log::Message("[server] " + std::string(line)); };
    server_ = std::make_unique<server::ConversationServer>(serverOptions);
    server_->Start();
    conversation_.ipAddressList = {server_->BaseUrl()};
    conversation_.internalIP = "127.0.0.1";
    conversation_.port = server_->RawPort();
    conversation_.EventIPAddr = options_.eventAddress.empty() ? server_->BaseUrl() : WithSlash(options_.eventAddress);
}

bool LumiApp::Busy() const {
    if (stopped_ || !engine_) return false;
    if (ChatScriptManager::applicationIsQuitting()) return false;
    auto* client = engine_->FindObjectOfType<ChatScriptManager>();
    bool chatting = client && (client->PendingSends() > 0 || client->RunningReplies() > 0);
    auto* panel = UIChatController::instance();
    bool flying = panel && panel->FlyingGems() > 0;
    return chatting || flying;
}

void LumiApp::RegisterScenes() {
    auto& scenes = engine_->Scenes();
    scenes.RegisterScene(ApplicationManager::kMenuScene, MenuSceneBuilder(conversation_));
    // The house UI root takes the house chat panel and the controller that opens it.
    auto buildUi = [](engine::Scene& scene) {
        for (engine::GameObject* object : scene.Objects()) {
            if (object->name != "TopRoot" || object->transform().parent()) continue;
            engine::Transform* panelObject = object->transform().Find("ChatPanel");
            auto* panelRect = panelObject ? panelObject->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
            if (!panelRect) continue;
            auto* top = object->AddComponent<TopRootController>();
            top->uiChatObject = ChatPanelBuilder::BuildInto(*panelRect);
            // Awake at load makes it the instance and hides it again until the switch.
            object->SetActive(true);
        }
    };
    scenes.RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder(buildUi));
}

void LumiApp::Start() {
    if (started_) return;
    started_ = true;
    if (!options_.resourcesDir.empty()) engine::Resources::SetRoot(options_.resourcesDir);
    BuildServices();
    ChooseAudioAndSpeech(options_, *services_, *engine_);
    StartConversationServer();
    conversation_.performer = performer_.get();
    RegisterScenes();
    engine_->Scenes().LoadScene(ApplicationManager::kMenuScene);
    engine_->Events().Raise(SceneSwitched{ApplicationManager::kMenuScene});
    StartGraphicsQuality();
    Frame(0.0f);  // the menu's first frame
}

// The stored quality choice holds from the first frame, not only once the settings have opened.
void LumiApp::StartGraphicsQuality() {
    quality_ = std::make_unique<GraphicsQuality>(*engine_, *services_->prefs);
    quality_->SetRendererName(rendererName_);
    std::optional<QualityChosen> forRun;
    if (options_.qualityForRun) forRun = QualityChosen{*options_.qualityForRun};
    quality_->ApplyAtLaunch(forRun);
}

void LumiApp::SetRendererName(std::string name) {
    rendererName_ = std::move(name);
    if (quality_) quality_->SetRendererName(rendererName_);
}

void LumiApp::Frame(float deltaSeconds) {
    if (engine_ && !stopped_) engine_->Step(deltaSeconds);
}

void LumiApp::Advance(double seconds, float deltaSeconds) {
    if (engine_ && !stopped_) engine_->Run(seconds, deltaSeconds);
}

bool LumiApp::QuitRequested() const { return engine_ && engine_->QuitRequested(); }

void LumiApp::Stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    engine_->Shutdown();
    quality_.reset();
    // The quit's own save (and any before it) reaches the cloud before the services go.
    if (services_ && services_->savedGames)
        GPG_CloudSaveSystem::Instance().Flush(*engine_->MainThread(), kQuitFlushLimit);
    GPG_CloudSaveSystem::ResetInstance();
    engine_.reset();
    platform::Services::SetCurrent(nullptr);
    services_.reset();
    if (server_) server_->Stop();
    server_.reset();
}

std::string LumiApp::DumpPrefs(const std::filesystem::path& dataDir) {
    auto file = dataDir / "prefs.sqlite3";
    if (!std::filesystem::exists(file)) throw std::runtime_error("no prefs in " + dataDir.string() + " yet");
    platform::SqliteDevicePrefs prefs(file);
    nlohmann::ordered_json out;
    nlohmann::ordered_json keys = nlohmann::ordered_json::object();
    for (const auto& entry : prefs.Keys()) {
        if (entry.key == platform::PlayerDataStore::kDataKey) continue;  // shown parsed below
        keys[entry.key] = {{"type", std::string(platform::DevicePrefs::TypeName(entry.type))}, {"value", entry.value}};
    }
    out["prefs"] = keys;
    // Read only: a damaged document is shown as it stands, not moved aside.
    std::string text = prefs.GetString(platform::PlayerDataStore::kDataKey);
    auto document = nlohmann::ordered_json::parse(text, nullptr, false);
    if (text.empty())
        out["data"] = nullptr;
    else if (document.is_discarded())
        out["data"] = {{"invalid", text}};
    else
        out["data"] = document;
    return out.dump(2);
}

}  // namespace lumi
