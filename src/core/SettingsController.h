#pragma once

#include "core/Singleton.h"
#include "engine/Connection.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumi {

class ApplicationManager;

// The device settings and where they are kept: graphics quality (automatic or a chosen level),
// sound, music, notifications and the microphone permission. Every change is applied at once
// and stored under its keys; each key written is reported as SettingStored, a sound or music
// change as AudioSwitched. Sound and music each have one switch written under both of its keys
// (the settings key and the player-data key the puzzle's players read), so the two never
// disagree. The quality choice itself travels as QualityChosen (the renderer applies it); this
// keeps its keys, whoever raised it.
class SettingsController : public Singleton<SettingsController> {
public:
    static constexpr int kQualityLevels = 3;
    static constexpr const char* kQualityKey = "Settings_Quality";
    static constexpr const char* kSoundKey = "Settings_SoundState";
    static constexpr const char* kSoundDataKey = "sound_enabled";
    static constexpr const char* kMusicKey = "Settings_MusicState";
    static constexpr const char* kMusicDataKey = "music_enabled";
    static constexpr const char* kNotificationsKey = "Settings_NotificationsState";
    static constexpr const char* kAutoQualityKey = "auto_quality";
    static constexpr const char* kManualQualityKey = "manual_quality";
    static constexpr const char* kMicrophoneKey = "Settings_MicrophoneState";

    // The GL renderer's name, for the performance score (unset or empty: a software renderer).
    std::function<std::string()> rendererName;

    // Performance score 0-12 of this machine and the level the automatic choice takes.
    int Score() const;
    int AutomaticLevel() const;
    bool AutoQuality() const;
    int ManualQuality() const;
    // The level drawn now: the automatic one, or the chosen one.
    int QualityInForce() const;

    // The automatic choice on (the device rating picks), or off (back to the stored level).
    void SetQualityAuto(bool on);
    // A level chosen by hand (automatic goes off); false for a level that does not exist.
    bool SetQualityManual(int level);
    void SetSound(bool on);
    void SetMusic(bool on);
    void SetNotifications(bool on);
    // The answer to the microphone question, or a later change.
    void SetMicrophone(bool allowed);
    // None until the user has answered.
    std::optional<bool> Microphone() const;

    bool Sound() const;
    bool Music() const;
    bool Notifications() const;

    // A stored key set by name (the terminal's /set): empty on success, else the notice text
    // naming what is allowed; nothing is stored then.
    std::string Set(std::string_view key, std::string_view value);
    // Every key this class keeps, with its value now, in the order /settings shows them.
    std::vector<std::pair<std::string, std::string>> Values() const;
    static std::vector<std::string> Keys();

    // Reads the stored sound, music and notification switches into the application manager's
    // flags and applies them to the effects and music players at once, so nothing sounds that
    // is switched off (the manager's creation, before any track starts).
    static void LoadSwitches(ApplicationManager& manager);
    // The switches again (with their player-data keys brought in step), the quality level and
    // the microphone answer (the end of the start-up sequence); raises MicrophoneQuestion when
    // the microphone was never answered.
    void LoadInto(ApplicationManager& manager);

protected:
    void Awake() override;

private:
    void StoreInt(const char* key, int value);
    void StoreBool(const char* key, bool value);
    // Stores the quality keys for a choice (none: automatic) and the level in force.
    void KeepQuality(std::optional<int> level);

    engine::Connection qualityChosen_;
};

}  // namespace lumi
