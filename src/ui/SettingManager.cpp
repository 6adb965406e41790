/*
 * Ties the settings panel's controls to the stored settings in both directions. A toggle's change
 * goes to SettingsController, and a SettingStored event brings Refresh, which writes the stored
 * values back without notifying, so showing a value never counts as a press. The server address
 * takes its own path: it is checked, put on the conversation client and then announced with the
 * same event. The profile part is separate again and redraws when a SocialProfile event arrives or
 * the panel is enabled.
 */
#include "ui/SettingManager.h"

#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "core/MenuEvents.h"
#include "core/ScreenRegistry.h"
#include "core/SettingsController.h"
#include "core/SettingsEvents.h"
#include "core/SocialProfile.h"
#include "core/UIController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "ui/ServerAddress.h"

#include <algorithm>

namespace lumi {

namespace {
// Null once the application is quitting, so every use below tests the result first.
SettingsController* Settings() {
    return SettingsController::applicationIsQuitting() ? nullptr : SettingsController::Instance();
}
ChatScriptManager* Client() {
    return ChatScriptManager::applicationIsQuitting() ? nullptr : ChatScriptManager::Instance();
}
}  // namespace

std::string SettingManager::ScoreLine(int score) {
    return "Performance Score: " + std::to_string(score) + "(min:0 , max:12)";
}

void SettingManager::Awake() {
    stored_ = engine::Engine::Current().Events().Subscribe<SettingStored>([this](const SettingStored&) { Refresh(); });
    profile_ = engine::Engine::Current().Events().Subscribe<SocialProfile>([this](const SocialProfile&) { ShowProfile(); });
}

void SettingManager::ShowProfile() {
    const auto& profile = engine::Engine::Current().RunState<SocialProfile>();
    if (auto* name = profileName.Get()) name->text = profile.signedIn ? profile.name : "Not signed in";
    // An empty age range clears the line, where "Age " alone would otherwise be left standing.
    if (auto* age = ageText.Get())
        age->text = profile.signedIn && !profile.ageRange.empty() ? "Age " + profile.ageRange : "";
    if (auto* label = loginLabel.Get()) label->text = profile.signedIn ? "Sign out" : "Sign in";
    if (auto* picture = profilePicture.Get()) {
        // Remembered once, before the first overwrite below. Taken later it could be the white
        // used for a photo, and the flat backdrop would lose its colour.
        if (!pictureBackdrop_) pictureBackdrop_ = picture->color;
        picture->picture = profile.signedIn && profilePictureSource ? profilePictureSource() : nullptr;
        // The photo in its own colours; the backdrop's tint would stain it.
        picture->color = picture->picture ? glm::vec4(1.0f) : *pictureBackdrop_;
    }
}

void SettingManager::Start() {
    // Here, not at waking: the builder sets the controls after adding this.
    Wire();
    Refresh();
}

// Reading the client on each enable picks up an address or user name that changed while the panel
// was hidden; Refresh does not touch these two fields.
void SettingManager::OnEnable() {
    if (auto* client = Client()) {
        if (auto* field = ServerURLInput.Get()) field->SetTextWithoutNotify(client->connectedIPAddress);
        if (auto* user = userIDText.Get()) user->text = client->username;
    }
    ShowProfile();
    Refresh();
}

// Meant to run once, from Start: a second call would connect every handler again, and one press
// would act twice.
void SettingManager::Wire() {
    if (auto* settings = Settings())
        if (auto* score = ScoreText.Get()) score->text = ScoreLine(settings->Score());
    auto onToggle = [this](engine::Ref<engine::Toggle>& toggle, auto action) {
        if (auto* t = toggle.Get()) controls_.push_back(t->onValueChanged.Connect(action));
    };
    onToggle(Quality_Auto, [this](bool on) { SetQualityAuto(on); });
    // The level is captured by value, so each handler keeps its own number after the loop has
    // moved on.
    for (std::size_t level = 0; level < quality_toggle_list.size(); ++level)
        onToggle(quality_toggle_list[level], [this, level](bool on) {
            // Pressing the level in force again keeps it: a level is always chosen.
            on ? SetQualityManual(static_cast<int>(level)) : Refresh();
        });
    onToggle(soundToggle, [](bool on) {
        // The setter runs only when the toggle differs from the stored value; the switches below
        // follow the same pattern.
        if (auto* s = Settings(); s && s->Sound() != on) s->SetSound(on);
    });
    onToggle(musicToggle, [](bool on) {
        if (auto* s = Settings(); s && s->Music() != on) s->SetMusic(on);
    });
    onToggle(notificationToggle, [](bool on) {
        if (auto* s = Settings(); s && s->Notifications() != on) s->SetNotifications(on);
    });
    onToggle(microphoneToggle, [](bool on) {
        // Microphone() is an optional: while it holds nothing it differs from both on and off, so
        // even a first "off" is passed on.
        if (auto* s = Settings(); s && s->Microphone() != on) s->SetMicrophone(on);
    });
}

void SettingManager::Refresh() {
    auto* settings = Settings();
    if (!settings) return;
    const bool automatic = settings->AutoQuality();
    // A notifying set here would run the handler from Wire, which stores the value and calls
    // Refresh again.
    if (auto* t = Quality_Auto.Get()) t->SetIsOnWithoutNotify(automatic);
    const int level = settings->QualityInForce();
    for (std::size_t i = 0; i < quality_toggle_list.size(); ++i)
        if (auto* t = quality_toggle_list[i].Get()) {
            // With three toggles and level 1 in force they read off, on, off. A level outside the
            // list lights none.
            t->SetIsOnWithoutNotify(static_cast<int>(i) == level);
            // The automatic choice leaves nothing to pick.
            t->interactable = !automatic;
        }
    auto show = [](engine::Ref<engine::Toggle>& toggle, bool on) {
        if (auto* t = toggle.Get()) t->SetIsOnWithoutNotify(on);
    };
    show(soundToggle, settings->Sound());
    show(musicToggle, settings->Music());
    show(notificationToggle, settings->Notifications());
    // Without a stored choice the switch shows off.
    show(microphoneToggle, settings->Microphone().value_or(false));
}

void SettingManager::SetQualityAuto(bool on) {
    if (auto* settings = Settings()) settings->SetQualityAuto(on);
    // Called directly, so the toggles are brought up to date without relying on a SettingStored
    // event.
    Refresh();
}

void SettingManager::SetQualityManual(int qualityLevel) {
    auto* settings = Settings();
    // While quality is automatic a manual level is refused, and Refresh puts the toggles back to
    // the level in force. Automatic has to be turned off first.
    if (!settings || settings->AutoQuality()) return Refresh();
    settings->SetQualityManual(qualityLevel);
    Refresh();
}

// Both checks come before the first change, so a refused address leaves the client and its list as
// they were.
std::string SettingManager::SetServerAddress(const std::string& address) {
    auto* client = Client();
    if (!client) return "there is no conversation to point elsewhere";
    if (!ServerAddress::IsHttp(address))
        return "the server needs an http:// or https:// address, not \"" + address + "\"";
    const std::string base = ServerAddress::WithSlash(address);
    client->connectedIPAddress = base;
    // First in the list, so reconnecting tries it first too.
    auto& list = client->ipAddressList;
    list.erase(std::remove(list.begin(), list.end(), base), list.end());
    list.insert(list.begin(), base);
    // Raised last, so a listener that reads the client already finds the new address there.
    engine::Engine::Current().Events().Raise(SettingStored{"server", base});
    return {};
}

std::string SettingManager::SetServerURL() {
    auto* field = ServerURLInput.Get();
    if (!field) return "the settings have no server field";
    std::string error = SetServerAddress(field->text());
    // Runs after a refusal too: the rejected text gives way to the address still in use, and an
    // accepted one shows its added slash.
    if (auto* client = Client()) field->SetTextWithoutNotify(client->connectedIPAddress);
    return error;
}

void SettingManager::FBLogin() {
    const bool signedIn = engine::Engine::Current().RunState<SocialProfile>().signedIn;
    // A screen counts only if it is registered and has an open function. When the logout screen is
    // not used, control goes on to the login screen, and without that one to the notice.
    if (const auto* logout = ScreenRegistry::Current().Find("logout"); signedIn && logout && logout->open) {
        logout->open();
        return;
    }
    if (const auto* login = ScreenRegistry::Current().Find("login"); login && login->open) {
        login->open();
        return;
    }
    engine::Engine::Current().Events().Raise(MenuNotice{"sign-in is not available yet"});
}

void SettingManager::CloseButton() {
    // When the controller has the settings open, closing is left entirely to it and the steps
    // below are skipped.
    if (auto* ui = UIController::instance(); ui && ui->OpenPanel() == UIController::kSettings) {
        ui->CloseOpenPanel();
        return;
    }
    // A panel without the house's controller still closes.
    if (!ApplicationManager::applicationIsQuitting())
        if (auto* manager = ApplicationManager::Instance()) manager->isFrozen = false;
    // On this path CloseOpenPanel is not called, so the footer is brought back here before the
    // panel hides itself.
    if (auto* footer = panelFooter.Get()) footer->SetActive(true);
    gameObject()->SetActive(false);
}

}  // namespace lumi
