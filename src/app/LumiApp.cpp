/*
 * Assembles the running application, steps it and takes it down. Start builds the services, sound,
 * conversation server, push channel, social sign-in and scenes in an order where later steps use
 * what earlier ones made; Frame and Advance then drive the engine, and Stop dismantles it all.
 * services_ holds the platform pieces, and conversation_ collects the addresses and the performer
 * that the menu scene is given. server_ is made only when no server addresses were configured, and
 * the push channel and the social provider fall back to its addresses. An app runs once: after
 * Stop it cannot be started again.
 */
#include "app/LumiApp.h"

#include "AdminToken.h"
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
#include "app/RecordAudioPanel.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/TopRootController.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "core/GPG_CloudSaveSystem.h"
#include "core/GraphicsQuality.h"
#include "core/Music.h"
#include "core/SceneSwitched.h"
#include "core/Sound.h"
#include "engine/AudioMixer.h"
#include "engine/AudioTapSet.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "house/HouseEventsBuilder.h"
#include "platform/audio/AudioOutTap.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MicFileCapture.h"
#include "platform/audio/SdlAudioCapture.h"
#include "platform/audio/SpeechOutTap.h"
#include "platform/device/Clock.h"
#include "platform/device/DataDirPermissions.h"
#include "platform/device/DeviceIdentifier.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/SocketTcpClient.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/push/HttpPushService.h"
#include "platform/push/LoggingPushService.h"
#include "platform/recognizer/PocketSphinxRecognizer.h"
#include "platform/savedgames/DirectorySavedGames.h"
#include "platform/speech/EspeakTextToSpeech.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/PushedPuzzleCheck.h"
#include "puzzle/PuzzleEvents.h"
#include "puzzle/PuzzleUIManager.h"
#include "rewards/BonusController.h"
#include "rewards/BonusPanelView.h"
#include "social/PushEvents.h"
#include "social/PushInbox.h"
#include "ui/ServerAddress.h"
#include "wardrobe/SkinManager.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/UIWardrobeController.h"
#include "wardrobe/WardrobeCatalogue.h"
#include "wardrobe/WardrobeScreenView.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

namespace lumi {

using engine::Log;

// Makes only the performer and the engine; services, servers and scenes wait for Start.
LumiApp::LumiApp(AppOptions options)
    : options_(std::move(options)),
      performer_(std::make_unique<LumiPerformer>()),
      engine_(std::make_unique<engine::Engine>()) {}

// Stop returns at once if the app was not started or has already stopped, so an explicit Stop
// before destruction does no harm.
LumiApp::~LumiApp() { Stop(); }

// Fills in the speech engine, the sound sink and the optional taps, then connects sink and taps to
// the mixer. Speech and each tap have their own try block, so one that fails is logged and the
// others still work.
void LumiApp::ChooseAudioAndSpeech(const AppOptions& options, platform::Services& services, engine::Engine& engine) {
    // An engine already present in the services is kept. If making one fails, tts stays null and
    // the app goes on without speech.
    if (!services.tts) {
        try {
            services.tts =
                std::make_unique<platform::EspeakTextToSpeech>(engine::MainThreadQueue::PosterFor(engine.MainThread()));
        } catch (const std::exception& error) {
            Log::Error(std::string("Text to speech is off: ") + error.what());
        }
    }
    services.audioSink = platform::AudioOutput::Open(services.hasSoundDevice);
    auto taps = std::make_shared<engine::AudioTapSet>();
    if (!options.speechOut.empty()) {
        try {
            taps->Add(std::make_shared<platform::SpeechOutTap>(options.speechOut));
        } catch (const std::exception& error) {
            Log::Error(std::string("--speech-out is off: ") + error.what());
        }
    }
    if (!options.audioOut.empty()) {
        try {
            taps->Add(std::make_shared<platform::AudioOutTap>(options.audioOut));
        } catch (const std::exception& error) {
            Log::Error(std::string("--audio-out is off: ") + error.what());
        }
    }
    // The set is handed on only if a tap was really added, so with both options unset, or both
    // failing, the mixer gets no tap.
    if (taps->Size() > 0) services.audioTap = taps;
    engine::AudioMixer* mixer = engine::AudioMixer::Ensure();
    mixer->SetSink(services.audioSink);
    if (services.audioTap) mixer->SetTap(services.audioTap);
}

// Failing to open the microphone is not fatal: the recognizer is still made, with a null capture.
std::unique_ptr<platform::SpeechRecognizer> LumiApp::MakeRecognizer(const AppOptions& options, engine::Engine& engine) {
    std::unique_ptr<platform::AudioCapture> microphone;
    try {
        // A configured sound file takes the place of the microphone. Both sources are asked for
        // the decoder's own sample rate.
        if (options.micFile.empty())
            microphone = std::make_unique<platform::SdlAudioCapture>(platform::SphinxDecoder::kSampleRate);
        else
            microphone =
                std::make_unique<platform::MicFileCapture>(options.micFile, platform::SphinxDecoder::kSampleRate);
    } catch (const std::exception& error) {
        Log::Error(std::string("No microphone: ") + error.what());
    }
    return std::make_unique<platform::PocketSphinxRecognizer>(
        std::move(microphone), platform::SphinxDecoder::DomainModel(engine::Resources::Root() / "voice"),
        engine::MainThreadQueue::PosterFor(engine.MainThread()));
}

// Needs the services and the mixer's sink in place, so Start calls it after ChooseAudioAndSpeech.
void LumiApp::AddSoundAndVoice() {
    // Persistent, so the switches, the music and the microphone carry across the scenes.
    engine::GameObject* audio = engine::GameObject::Create("Audio");
    audio->AddComponent<Sound>();
    audio->AddComponent<Music>();
    engine::Object::DontDestroyOnLoad(audio);
    engine::GameObject* voice = engine::GameObject::Create("RecordAudioPanel");
    voice->AddComponent<RecordAudioPanel>();
    engine::Object::DontDestroyOnLoad(voice);
    // The puzzle knows nothing of the players: a found word chimes, a solved level plays the win.
    engine::Ref<Sound> sound(audio->GetComponent<Sound>());
    auto& events = engine_->Events();
    // The handler holds a Ref and resolves it at each event, so a Sound that has since been
    // destroyed is skipped instead of used through a stale pointer. Results other than "found" and
    // "extra" make no sound here. The subscription is kept in puzzleSounds_.
    puzzleSounds_.push_back(events.Subscribe<PuzzleWordChecked>([sound](const PuzzleWordChecked& checked) {
        if (Sound* player = sound.Get(); player && (checked.result == "found" || checked.result == "extra"))
            player->Play(Sound::Others::Match);
    }));
    puzzleSounds_.push_back(events.Subscribe<PuzzleSolved>([sound](const PuzzleSolved&) {
        if (Sound* player = sound.Get()) player->Play(Sound::Others::Win);
    }));
}

// Builds the platform services from the options, all on the one data folder. The order matters
// inside too: the store works on the prefs, and the cloud save mirrors the store.
void LumiApp::BuildServices() {
    // Done before the device id and the prefs database are used in this folder.
    platform::DataDirPermissions::Secure(options_.dataDir);

    services_ = std::make_unique<platform::Services>();
    auto& s = *services_;
    s.dataDir = options_.dataDir;
    s.culture = platform::DateTimeCulture::FromEnvironment();
    s.deviceId = platform::DeviceIdentifier(options_.dataDir).Id();
    s.pushAppId = options_.pushAppId;
    s.prefs = std::make_unique<platform::SqliteDevicePrefs>(options_.dataDir / "prefs.sqlite3");
    // Takes the prefs by reference, so prefs must be made first and replaced by nothing while the
    // store lives.
    s.store = std::make_unique<platform::PlayerDataStore>(*s.prefs);

    platform::DirectorySavedGames::Config cloud;
    cloud.enabled = options_.cloudEnabled;
    cloud.account = options_.cloudAccount;
    // With no folder configured, the saved games go to "cloud" inside the data folder.
    cloud.folder = options_.cloudFolder.empty() ? options_.dataDir / "cloud" : options_.cloudFolder;
    s.savedGames = std::make_unique<platform::DirectorySavedGames>(
        cloud, engine::MainThreadQueue::PosterFor(engine_->MainThread()));
    // Holds the place until StartPushChannel finds an address and puts the HTTP service here;
    // without an address it stays for the whole run.
    s.push = std::make_unique<platform::LoggingPushService>();
    s.recognizer = MakeRecognizer(options_, *engine_);
    s.http = std::make_unique<platform::CurlHttpClient>(engine_->MainThread());
    s.tcp = std::make_unique<platform::SocketTcpClient>(engine_->MainThread());
    // The new services are made current before the cloud save instance is reset and fetched again,
    // so an instance left by an earlier app in this process does not go on with that app's store.
    platform::Services::SetCurrent(services_.get());
    GPG_CloudSaveSystem::ResetInstance();
    GPG_CloudSaveSystem::Instance().MirrorStore(*s.store);
}

namespace {
std::string WithSlash(std::string url) { return ServerAddress::WithSlash(std::move(url)); }
}  // namespace

// Runs after StartConversationServer, because the embedded server's push address is the fallback
// when none is configured. With neither, it raises PushOff and leaves the logging service in
// place.
void LumiApp::StartPushChannel() {
    std::string address = options_.pushServer;
    if (address.empty() && server_) address = server_->PushUrl();
    if (address.empty()) {
        // Tags still go to a service that keeps them; nothing leaves the app.
        engine_->Events().Raise(PushOff{"no push address"});
        return;
    }
    platform::HttpPushService::Config config;
    config.address = WithSlash(address);
    // Replaces the logging service. The inbox below is given a reference to the service, so it
    // must be made after this swap, and Stop must drop it before the services.
    services_->push = std::make_unique<platform::HttpPushService>(
        config, *services_->prefs, engine::MainThreadQueue::PosterFor(engine_->MainThread()));
    pushInbox_ =
        std::make_unique<PushInbox>(*services_->push, *services_->prefs, engine_->Events(),
                                    [](const std::string& data) { return PushedPuzzleCheck::CheckText(data); });
}

// Takes one of two paths. With configured servers it only copies their addresses and returns,
// leaving server_ null; otherwise it starts a server inside the app and points conversation_ at
// it. Bad values of --raw-address throw, which ends Start.
void LumiApp::StartConversationServer() {
    if (options_.postTimeoutMs) conversation_.postTimeoutMs = *options_.postTimeoutMs;
    if (!options_.servers.empty()) {
        for (const auto& url : options_.servers) conversation_.ipAddressList.push_back(WithSlash(url));
        // The first server also serves as the event address unless one was given.
        conversation_.EventIPAddr =
            options_.eventAddress.empty() ? conversation_.ipAddressList.front() : WithSlash(options_.eventAddress);
        if (!options_.rawAddress.empty()) {
            // Splits at the last colon, so a host that itself contains colons stays whole:
            // "::1:9000" gives "::1" and 9000.
            auto colon = options_.rawAddress.rfind(':');
            if (colon == std::string::npos) throw std::runtime_error("--raw-address needs HOST:PORT");
            conversation_.internalIP = options_.rawAddress.substr(0, colon);
            try {
                // stoi throws on text that does not start with a number and on one too large for
                // int; both are turned into a message that names the option.
                conversation_.port = std::stoi(options_.rawAddress.substr(colon + 1));
            } catch (const std::exception&) {
                throw std::runtime_error("--raw-address needs HOST:PORT, not " + options_.rawAddress);
            }
        }
        return;
    }
    server::ServerOptions serverOptions;
    // Port 0 lets the system pick a free port, so the app does not clash with another program over
    // a fixed one. The real numbers are read back after Start.
    serverOptions.httpPort = 0;
    serverOptions.rawPort = 0;
    // As with the prefs file: a damaged store is kept aside, and the server starts a fresh one.
    auto checked = [this](const char* name, const std::string& what) {
        const auto file = options_.dataDir / name;
        if (auto movedTo = DatabaseFileCheck::MoveAsideIfDamaged(file))
            Log::Error(what + " " + file.string() + " is not a valid database; moved it aside to " + movedTo->string() +
                       " and started a fresh store");
        return file.string();
    };
    serverOptions.dbPath = checked("server.sqlite3", "Conversation server database");
    serverOptions.rulesDir = (engine::Resources::Root() / "server").string();
    serverOptions.log = [](std::string_view line) { Log::Message("[server] " + std::string(line)); };
    // The push channel on a free port; its admin token from the config, or one of its own.
    serverOptions.pushPort = 0;
    serverOptions.pushDbPath = checked("push.sqlite3", "Push database");
    std::filesystem::path tokenFile = options_.adminTokenFile;
    // Only the app's own token file is created when missing. A configured path is left to its
    // owner and merely read below.
    if (tokenFile.empty()) {
        tokenFile = options_.dataDir / "push-admin-token";
        try {
            if (server::AdminToken::CreateIfMissing(tokenFile))
                Log::Message("Created the push admin token in " + tokenFile.string());
        } catch (const std::exception& error) {
            Log::Error(error.what());
        }
    }
    // A token that cannot be read closes the admin interface (403) and costs nothing else.
    try {
        // The result is dropped on purpose: the call is here to throw if the file cannot be read.
        // Only after it succeeds is the path passed to the server, so a bad file leaves
        // adminTokenFile at its default.
        server::AdminToken::Read(tokenFile);
        serverOptions.adminTokenFile = tokenFile.string();
        Log::Message("Push admin token: " + tokenFile.string());
    } catch (const std::exception& error) {
        Log::Error(std::string(error.what()) + "; the push admin interface is closed");
    }
    // The sign-in provider's accounts and tokens, never in the conversation's file.
    serverOptions.socialDbPath = (options_.dataDir / "social.sqlite3").string();
    server_ = std::make_unique<server::ConversationServer>(serverOptions);
    server_->Start();
    // Asked for after Start, because the ports were left at 0 above and are known once the server
    // has bound them.
    conversation_.ipAddressList = {server_->BaseUrl()};
    conversation_.internalIP = "127.0.0.1";
    conversation_.port = server_->RawPort();
    conversation_.EventIPAddr = options_.eventAddress.empty() ? server_->BaseUrl() : WithSlash(options_.eventAddress);
}

// True while a message is being sent, a reply is still running or gems are in flight. It is false
// before the chat objects exist and after Stop.
bool LumiApp::Busy() const {
    if (stopped_ || !engine_) return false;
    // Tested before the scene search and the panel's instance, so neither is looked up while the
    // application is quitting.
    if (ChatScriptManager::applicationIsQuitting()) return false;
    // Null in a scene without the chat manager, so both the client and the panel are tested before
    // use.
    auto* client = engine_->FindObjectOfType<ChatScriptManager>();
    bool chatting = client && (client->PendingSends() > 0 || client->RunningReplies() > 0);
    auto* panel = UIChatController::instance();
    bool flying = panel && panel->FlyingGems() > 0;
    return chatting || flying;
}

// The word puzzle's panel and level flow, over the house.
void LumiApp::AddPuzzlePanel() { PuzzleUIManager::Create(); }
// The wardrobe, the gem store and the daily bonus. The store's book and the clock offset are
// the run's; Lumi gets her outfit manager and the house its wardrobe screen when it is built.
namespace {

// The objects made here outlive scene changes, so this runs once per start and not in a scene
// builder.
void StartWardrobeAndBonus(const AppOptions& options) {
    (void)WardrobeCatalogue::Current();  // read once, at start
    // When ParseAnswer gives nothing for the configured text, the sandbox answers Approve.
    auto answer =
        platform::SandboxStore::ParseAnswer(options.storeSandbox).value_or(platform::SandboxStore::Answer::Approve);
    // A store that cannot open is logged and the run goes on; the daily bonus below is still
    // built.
    try {
        StorePurchases::Current().OpenStore(
            options.storeDir.empty() ? options.dataDir / "store-sandbox" : options.storeDir, answer);
    } catch (const std::exception& error) {
        Log::Error(std::string("The gem store is closed for this run: ") + error.what());
    }
    auto* bonusObject = engine::GameObject::Create("DailyBonus");
    engine::Object::DontDestroyOnLoad(bonusObject);
    auto* bonus = bonusObject->AddComponent<BonusController>();
    // Without an application manager the panel stays unassigned, and Build is called either way.
    // The link is set first so that Build sees it.
    if (auto* manager = ApplicationManager::Instance()) bonus->panel = manager->BonusPanelObject;
    BonusPanelView::Build(*bonus);
}

// Gives the outfit manager to a root object named "Lumi", passing over nested objects of that name
// and one that already has a SkinManager. The wardrobe screen is then built on an object of its
// own.
void DressTheHouse(engine::Scene& scene) {
    for (engine::GameObject* object : scene.Objects())
        if (object->name == "Lumi" && !object->transform().parent() && !object->GetComponent<SkinManager>())
            object->AddComponent<SkinManager>();
    auto* wardrobe = engine::GameObject::Create("Wardrobe")->AddComponent<UIWardrobeController>();
    WardrobeScreenView::Build(*wardrobe);
}

}  // namespace

// Registers a builder for each scene. Start fills conversation_ before calling this, since the
// menu's builder is given it here.
void LumiApp::RegisterScenes() {
    auto& scenes = engine_->Scenes();
    scenes.RegisterScene(ApplicationManager::kMenuScene, MenuSceneBuilder(conversation_));
    // The house UI root takes the house chat panel and the controller that opens it.
    auto buildUi = [](engine::Scene& scene) {
        DressTheHouse(scene);
        for (engine::GameObject* object : scene.Objects()) {
            // Only a root "TopRoot" counts, and it must hold a "ChatPanel" with a RectTransform.
            // If either is missing, the loop moves on and that object is left hidden, without a
            // controller.
            if (object->name != "TopRoot" || object->transform().parent()) continue;
            engine::Transform* panelObject = object->transform().Find("ChatPanel");
            auto* panelRect = panelObject ? panelObject->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
            if (!panelRect) continue;
            // TopRoot is still inactive at this point, so the controller gets its uiChatObject
            // before SetActive below turns it on.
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
    // Created after the conversation server, whose address is the fallback provider. With neither
    // a configured provider nor an embedded server, the provider is an empty string.
    auto* object = engine::GameObject::Create("FacebookManager");
    engine::Object::DontDestroyOnLoad(object);
    auto* social = object->AddComponent<FacebookManager>();
    social->provider = !options_.socialProvider.empty() ? options_.socialProvider
                       : server_                        ? server_->BaseUrl()
                                                        : std::string();
    // The id is set only when the embedded server was the one chosen above; a configured provider
    // leaves providerId at its default.
    if (options_.socialProvider.empty() && server_) social->providerId = "embedded";
    social->dataDir = options_.dataDir;
    social->captureScreen = screenshot;
    // Tests only that one of the two variables exists. Headless runs and sessions without a
    // display leave openBrowser unset, so no browser is launched from them.
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!options_.headless && display)
        social->openBrowser = [](const std::string& url) {
            if (!SocialCommands::OpenInBrowser(url)) Log::Warning("No browser could be started for the sign-in");
        };
}

void LumiApp::Start() {
    if (started_) return;
    // Set before the work begins, so if a later step throws, Stop still cleans up what was built,
    // and a second Start does nothing.
    started_ = true;
    // Both are process-wide: what was there before comes back at Stop, so a later app in this
    // process (a test's) does not read from this one's folder or clock.
    previousRoot_ = engine::Resources::Root();
    previousClockOffset_ = platform::Clock::Offset();
    if (!options_.resourcesDir.empty()) engine::Resources::SetRoot(options_.resourcesDir);
    platform::Clock::SetOffset(std::chrono::seconds(options_.clockOffsetSeconds));
    // The services come first because the steps below read them. The mixer gets its sink before
    // Sound and Music are created, and the server starts before the push channel and the social
    // sign-in, which may use its addresses. The performer is set before RegisterScenes hands
    // conversation_ to the menu's builder.
    BuildServices();
    ChooseAudioAndSpeech(options_, *services_, *engine_);
    AddSoundAndVoice();
    StartConversationServer();
    StartPushChannel();
    AddSocial();
    conversation_.performer = performer_.get();
    RegisterScenes();
    engine_->Scenes().LoadScene(ApplicationManager::kMenuScene);
    engine_->Events().Raise(SceneSwitched{ApplicationManager::kMenuScene});
    // Comes after the menu scene is loaded, as it looks up the application manager for the bonus
    // panel.
    StartWardrobeAndBonus(options_);
    StartGraphicsQuality();
    Frame(0.0f);  // the menu's first frame
}

// The stored quality choice holds from the first frame, not only once the settings have opened.
void LumiApp::StartGraphicsQuality() {
    quality_ = std::make_unique<GraphicsQuality>(*engine_, *services_->prefs);
    // The renderer's name may have arrived before Start, when quality_ did not exist yet;
    // SetRendererName kept it in rendererName_ for this moment.
    quality_->SetRendererName(rendererName_);
    // Stays empty unless the options name a quality for this run, which leaves the stored choice
    // in charge.
    std::optional<QualityChosen> forRun;
    if (options_.qualityForRun) forRun = QualityChosen{*options_.qualityForRun};
    quality_->ApplyAtLaunch(forRun);
}

// Can be called before or after Start: the name is kept either way, and passed on at once if
// quality_ already exists.
void LumiApp::SetRendererName(std::string name) {
    rendererName_ = std::move(name);
    if (quality_) quality_->SetRendererName(rendererName_);
}

// Does nothing once Stop has begun. stopped_ is tested as well as engine_, because during the
// shutdown the engine still exists but must not be stepped.
void LumiApp::Frame(float deltaSeconds) {
    if (engine_ && !stopped_) engine_->Step(deltaSeconds);
}

// Takes a total time and the length of one step, and has the same guard as Frame.
void LumiApp::Advance(double seconds, float deltaSeconds) {
    if (engine_ && !stopped_) engine_->Run(seconds, deltaSeconds);
}

// False after Stop, when the engine is gone.
bool LumiApp::QuitRequested() const { return engine_ && engine_->QuitRequested(); }

// Takes the app down from the engine outwards: first the scene objects, then what they used, and
// last the process-wide settings that Start changed.
void LumiApp::Stop() {
    if (!started_ || stopped_) return;
    // Set before the shutdown, so a Stop, Frame or Busy call made while it runs finds the app
    // already stopped.
    stopped_ = true;
    // Runs while the services are still alive and current, so objects that save or close something
    // on quitting can still reach them.
    engine_->Shutdown();
    // Was built on the engine and the prefs, so it goes before both.
    quality_.reset();
    // The quit's own save (and any before it) reaches the cloud before the services go.
    if (services_ && services_->savedGames)
        GPG_CloudSaveSystem::Instance().Flush(*engine_->MainThread(), kQuitFlushLimit);
    // Dropped while the store it mirrors still exists; the next app then fetches a new instance.
    GPG_CloudSaveSystem::ResetInstance();
    engine_.reset();
    pushInbox_.reset();
    // Cleared before the services are destroyed, so that Current does not point at freed memory.
    platform::Services::SetCurrent(nullptr);
    services_.reset();
    // The server is stopped after the HTTP and TCP clients have gone with the services. It is null
    // when outside servers were configured.
    if (server_) server_->Stop();
    server_.reset();
    engine::Resources::SetRoot(previousRoot_);
    platform::Clock::SetOffset(previousClockOffset_);
}

// Reads the prefs file directly, without a running app. The result has a "prefs" object with the
// type and value of each key, and a "data" entry with the player's document parsed.
std::string LumiApp::DumpPrefs(const std::filesystem::path& dataDir) {
    auto file = dataDir / "prefs.sqlite3";
    // Checked before the database is opened, so a folder that was not used yet gives a clear error
    // and not an empty dump.
    if (!std::filesystem::exists(file)) throw std::runtime_error("no prefs in " + dataDir.string() + " yet");
    platform::SqliteDevicePrefs prefs(file);
    nlohmann::ordered_json out;
    // Starts as an empty object, so prefs without keys print as {} and not as null. The ordered
    // type keeps the keys in the order Keys() returns them.
    nlohmann::ordered_json keys = nlohmann::ordered_json::object();
    for (const auto& entry : prefs.Keys()) {
        if (entry.key == platform::PlayerDataStore::kDataKey) continue;  // shown parsed below
        keys[entry.key] = {{"type", std::string(platform::DevicePrefs::TypeName(entry.type))}, {"value", entry.value}};
    }
    out["prefs"] = keys;
    // Read only: a damaged document is shown as it stands, not moved aside.
    std::string text = prefs.GetString(platform::PlayerDataStore::kDataKey);
    // With exceptions turned off, bad text gives a discarded value and does not throw.
    auto document = nlohmann::ordered_json::parse(text, nullptr, false);
    // Empty text is also discarded by the parser, so it must be tested first: no document prints
    // as null, while a damaged one prints as its raw text under "invalid".
    if (text.empty())
        out["data"] = nullptr;
    else if (document.is_discarded())
        out["data"] = {{"invalid", text}};
    else
        out["data"] = document;
    return out.dump(2);
}

}  // namespace lumi
