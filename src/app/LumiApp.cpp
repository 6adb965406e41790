#include "app/LumiApp.h"

#include "ConversationServer.h"

#include <cstdlib>
#include "app/SocialCommands.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "social/FacebookManager.h"
#include "app/ChatPanelBuilder.h"
#include "app/DatabaseFileCheck.h"
#include "app/FooterBuilder.h"
#include "app/HouseSceneBuilder.h"
#include "app/LumiPerformer.h"
#include "app/MenuSceneBuilder.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/TopRootController.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "core/GPG_CloudSaveSystem.h"
#include "core/SceneSwitched.h"
#include "engine/AudioMixer.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "house/HouseEventsBuilder.h"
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
#include "ui/ServerAddress.h"
#include "puzzle/PuzzleUIManager.h"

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
std::string WithSlash(std::string url) { return ServerAddress::WithSlash(std::move(url)); }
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
    // The sign-in provider's accounts and tokens, never in the conversation's file.
    serverOptions.socialDbPath = (options_.dataDir / "social.sqlite3").string();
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

// The word puzzle's panel and level flow, over the house.
void LumiApp::AddPuzzlePanel() { PuzzleUIManager::Create(); }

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
            // The footer, the settings panel and the one-panel-at-a-time controller.
            FooterBuilder::BuildInto(*object->GetComponent<engine::RectTransform>(), *panelRect);
            // Awake at load makes it the instance and hides it again until the switch.
            object->SetActive(true);
        }
        // The house events, the action bar and the tutorial, over the house and its UI root.
        HouseEventsBuilder::Build(scene);
        AddPuzzlePanel();
    };
    scenes.RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder(buildUi));
}

// The social sign-in and sharing, kept across both scenes.
void LumiApp::AddSocial() {
    auto* object = engine::GameObject::Create("FacebookManager");
    engine::Object::DontDestroyOnLoad(object);
    auto* social = object->AddComponent<FacebookManager>();
    social->provider = !options_.socialProvider.empty() ? options_.socialProvider
                       : server_                        ? server_->BaseUrl()
                                                        : std::string();
    if (options_.socialProvider.empty() && server_) social->providerId = "embedded";
    social->dataDir = options_.dataDir;
    social->captureScreen = screenshot;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!options_.headless && display)
        social->openBrowser = [](const std::string& url) {
            if (!SocialCommands::OpenInBrowser(url)) Log::Warning("No browser could be started for the sign-in");
        };
}

void LumiApp::Start() {
    if (started_) return;
    started_ = true;
    if (!options_.resourcesDir.empty()) engine::Resources::SetRoot(options_.resourcesDir);
    BuildServices();
    ChooseAudioAndSpeech(options_, *services_, *engine_);
    StartConversationServer();
    AddSocial();
    conversation_.performer = performer_.get();
    RegisterScenes();
    engine_->Scenes().LoadScene(ApplicationManager::kMenuScene);
    engine_->Events().Raise(SceneSwitched{ApplicationManager::kMenuScene});
    Frame(0.0f);  // the menu's first frame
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
