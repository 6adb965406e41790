/*
 * Reads and writes the device settings, with the prefs as the stored copy and the application
 * manager's flags as the live one. The sound, music, notification and microphone setters update
 * the flag first and then store, so a handler of their events finds the new value. Quality takes a
 * detour: its setters only raise QualityChosen, and KeepQuality, subscribed in Awake, stores the
 * keys, so a choice raised elsewhere is kept too. At start-up LoadSwitches and LoadInto carry the
 * stored values back into the manager.
 */
#include "core/SettingsController.h"

#include "core/ApplicationManager.h"
#include "core/Music.h"
#include "core/QualityChosen.h"
#include "core/SettingsEvents.h"
#include "core/Sound.h"
#include "engine/Engine.h"
#include "platform/device/DeviceRating.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace lumi {

using platform::Services;

namespace {

platform::DevicePrefs& Prefs() { return *Services::Current().prefs; }

void Raise(const auto& happening) { engine::Engine::Current().Events().Raise(happening); }

// Null once the manager is quitting; the getters then fall back on the prefs and the setters only
// store.
ApplicationManager* Manager() {
    return ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
}

// "1"/"0", "on"/"off", "true"/"false".
std::optional<bool> Switch(std::string_view value) {
    // The match is exact and case-sensitive, so "On" gives no value.
    if (value == "1" || value == "on" || value == "true") return true;
    if (value == "0" || value == "off" || value == "false") return false;
    return std::nullopt;
}

// The whole text must be a number: "2" gives 2, while "2x", " 2", "+2" and an empty text give
// none. "-1" parses and is left to the caller's range check.
std::optional<int> WholeNumber(std::string_view value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return number;
}

std::string Levels() { return "0 to " + std::to_string(SettingsController::kQualityLevels - 1); }

}  // namespace

void SettingsController::Awake() {
    // Whoever chooses (this panel or a command of the renderer's), the keys follow the choice.
    qualityChosen_ = engine::Engine::Current().Events().Subscribe<QualityChosen>(
        [this](const QualityChosen& chosen) { KeepQuality(chosen.level); });
}

int SettingsController::Score() const {
    return platform::DeviceRating::ThisMachine(rendererName ? rendererName() : std::string());
}

int SettingsController::AutomaticLevel() const {
    return std::clamp(platform::DeviceRating::AutomaticLevel(Score()), 0, kQualityLevels - 1);
}

// A missing key reads as 1, so the automatic choice is on until a level is chosen.
bool SettingsController::AutoQuality() const { return Prefs().GetInt(kAutoQualityKey, 1) == 1; }

// Clamped on reading, so a stored 7 counts as 2 and cannot select a level that does not exist.
int SettingsController::ManualQuality() const {
    return std::clamp(Prefs().GetInt(kManualQualityKey, 0), 0, kQualityLevels - 1);
}

int SettingsController::QualityInForce() const { return AutoQuality() ? AutomaticLevel() : ManualQuality(); }

void SettingsController::SetQualityAuto(bool on) {
    // Switching automatic off chooses the stored level again, or 0 if there is none.
    Raise(QualityChosen{on ? std::nullopt : std::optional<int>(ManualQuality())});
}

bool SettingsController::SetQualityManual(int level) {
    if (level < 0 || level >= kQualityLevels) return false;
    Raise(QualityChosen{level});
    return true;
}

void SettingsController::KeepQuality(std::optional<int> level) {
    if (level && (*level < 0 || *level >= kQualityLevels)) return;  // the renderer says why
    // The choice must be stored before QualityInForce reads it back. A choice of 2 stores auto 0,
    // manual 2 and 2 in force; no level stores auto 1, leaves the manual level as it was and puts
    // the rated level in force.
    StoreInt(kAutoQualityKey, level ? 0 : 1);
    if (level) StoreInt(kManualQualityKey, *level);
    const int inForce = QualityInForce();
    StoreInt(kQualityKey, inForce);
    if (auto* manager = Manager()) manager->qualitySettingValue = inForce;
}

bool SettingsController::Sound() const {
    // Despite its name the flag is true when the sound is on, the same sense as a stored 1; a
    // missing key also counts as on.
    if (auto* manager = Manager()) return manager->isSoundMutedPref;
    return Prefs().GetInt(kSoundKey, 1) == 1;
}

bool SettingsController::Music() const {
    if (auto* manager = Manager()) return manager->isMusicMutedPref;
    return Prefs().GetInt(kMusicKey, 1) == 1;
}

bool SettingsController::Notifications() const {
    if (auto* manager = Manager()) return manager->isNotificationMutedPref;
    return Prefs().GetInt(kNotificationsKey, 1) == 1;
}

void SettingsController::SetSound(bool on) {
    if (auto* manager = Manager()) manager->isSoundMutedPref = on;
    StoreInt(kSoundKey, on ? 1 : 0);
    StoreBool(kSoundDataKey, on);
    Raise(AudioSwitched{"sound", on});
}

void SettingsController::SetMusic(bool on) {
    if (auto* manager = Manager()) manager->isMusicMutedPref = on;
    StoreInt(kMusicKey, on ? 1 : 0);
    StoreBool(kMusicDataKey, on);
    Raise(AudioSwitched{"music", on});
}

void SettingsController::SetNotifications(bool on) {
    if (auto* manager = Manager()) manager->isNotificationMutedPref = on;
    StoreInt(kNotificationsKey, on ? 1 : 0);
}

std::optional<bool> SettingsController::Microphone() const {
    // A missing key is kept apart from a stored 0: not yet answered is not the same as refused.
    if (!Prefs().HasKey(kMicrophoneKey)) return std::nullopt;
    return Prefs().GetInt(kMicrophoneKey, 0) == 1;
}

void SettingsController::SetMicrophone(bool allowed) {
    if (auto* manager = Manager()) manager->isRecordAudioGuranted = allowed;
    StoreInt(kMicrophoneKey, allowed ? 1 : 0);
    Raise(MicrophoneAnswered{allowed});
}

void SettingsController::StoreInt(const char* key, int value) {
    Prefs().SetInt(key, value);
    Raise(SettingStored{key, std::to_string(value)});
}

void SettingsController::StoreBool(const char* key, bool value) {
    Services::Current().store->SetPlayerData(key, value);
    Raise(SettingStored{key, value ? "true" : "false"});
}

std::vector<std::string> SettingsController::Keys() {
    return {kQualityKey,       kSoundKey,      kMusicKey,     kNotificationsKey, kAutoQualityKey,
            kManualQualityKey, kMicrophoneKey, kSoundDataKey, kMusicDataKey};
}

// Shows the values in use rather than the raw prefs: the quality row is the level in force. The
// two player-data keys have no row, as the sound and music rows carry the same switches.
std::vector<std::pair<std::string, std::string>> SettingsController::Values() const {
    const auto mic = Microphone();
    auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    return {{kQualityKey, std::to_string(QualityInForce())},
            {kSoundKey, flag(Sound())},
            {kMusicKey, flag(Music())},
            {kNotificationsKey, flag(Notifications())},
            {kAutoQualityKey, flag(AutoQuality())},
            {kManualQualityKey, std::to_string(ManualQuality())},
            {kMicrophoneKey, mic ? flag(*mic) : std::string("not-asked")}};
}

std::string SettingsController::Set(std::string_view key, std::string_view value) {
    const std::string name(key);
    const auto on = Switch(value);
    auto needsSwitch = [&] { return name + " takes 1 or 0 (on or off), not \"" + std::string(value) + "\""; };
    if (name == kSoundKey || name == kSoundDataKey || name == kMusicKey || name == kMusicDataKey ||
        name == kNotificationsKey || name == kAutoQualityKey || name == kMicrophoneKey) {
        if (!on) return needsSwitch();
        // Either key of a pair goes through the same setter, which writes both.
        if (name == kSoundKey || name == kSoundDataKey)
            SetSound(*on);
        else if (name == kMusicKey || name == kMusicDataKey)
            SetMusic(*on);
        else if (name == kNotificationsKey)
            SetNotifications(*on);
        else if (name == kAutoQualityKey)
            SetQualityAuto(*on);
        else
            SetMicrophone(*on);
        return {};
    }
    // The level in force cannot be set apart from the choice, so both keys choose a level by hand
    // and turn automatic off.
    if (name == kManualQualityKey || name == kQualityKey) {
        const auto level = WholeNumber(value);
        if (!level || !SetQualityManual(*level))
            return name + " takes a quality level from " + Levels() + ", not \"" + std::string(value) + "\"";
        return {};
    }
    std::string known;
    for (const auto& k : Keys()) known += (known.empty() ? "" : ", ") + k;
    return "unknown setting \"" + name + "\": one of " + known + ", server";
}

void SettingsController::LoadSwitches(ApplicationManager& manager) {
    auto& prefs = Prefs();
    manager.isSoundMutedPref = prefs.GetInt(kSoundKey, 1) == 1;
    manager.isMusicMutedPref = prefs.GetInt(kMusicKey, 1) == 1;
    manager.isNotificationMutedPref = prefs.GetInt(kNotificationsKey, 1) == 1;
    // The players follow the switches on their next frame; a track or an utterance asked for
    // before that must already find them applied.
    auto& engine = engine::Engine::Current();
    // The class names need lumi:: because the member functions Sound and Music hide them here.
    if (auto* sound = engine.FindObjectOfType<lumi::Sound>()) sound->UpdateSetting();
    if (auto* music = engine.FindObjectOfType<lumi::Music>()) music->UpdateSetting();
}

void SettingsController::LoadInto(ApplicationManager& manager) {
    LoadSwitches(manager);
    // One switch per kind: the settings key rules; the player-data key follows it.
    auto& store = *Services::Current().store;
    // Writes only when the player data lacks the key, holds something other than a boolean there,
    // or disagrees. The type is tested before the value is read, since reading a bool from another
    // type throws.
    auto keepInStep = [&](const char* dataKey, bool on) {
        const auto& document = store.Document();
        const auto player = document.find(platform::PlayerDataStore::kPlayer);
        const bool inStep = player != document.end() && player->is_object() && player->contains(dataKey) &&
                            player->at(dataKey).is_boolean() && player->at(dataKey).template get<bool>() == on;
        if (!inStep) store.SetPlayerData(dataKey, on);
    };
    keepInStep(kSoundDataKey, manager.isSoundMutedPref);
    keepInStep(kMusicDataKey, manager.isMusicMutedPref);
    // Without a stored key the manager keeps the level it already has.
    manager.qualitySettingValue = Prefs().GetInt(kQualityKey, manager.qualitySettingValue);
    const auto mic = Microphone();
    manager.isRecordAudioGuranted = mic.value_or(false);
    if (!mic) Raise(MicrophoneQuestion{});
}

}  // namespace lumi
