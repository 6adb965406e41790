#pragma once

#include "core/AudioCatalogue.h"
#include "core/Singleton.h"
#include "engine/AudioSource.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"

#include <optional>
#include <string>

namespace lumi {

// One background track at a time, by type or by name (the house events' tracks), with a short
// fade between tracks. Listens to MusicRequested (an empty name stops the music) and to the
// scene switches (the menu's track; a house track picked at random). Raises MusicStarted when
// a track starts sounding and MusicStopped when the music stops (not between two tracks). The
// music switch (ApplicationManager::isMusicMutedPref) is followed every frame: off mutes the
// "music" channel in the mixer and stops the track, on plays the current track again.
class Music : public Singleton<Music> {
public:
    enum class Type { None = 0, Menu = 1, Main_0 = 2, Main_1 = 3, Main_2 = 4 };
    // At most one random house track change per this many seconds of engine time.
    static constexpr double kChangeInterval = 60.0;
    static constexpr double kNever = -2147483648.0;
    static constexpr float kVolume = 0.6f;

    engine::Ref<engine::AudioSource> audioSource;
    Type currentType = Type::None;
    std::string currentName;  // the track in force, whether it sounds or not
    double lastMusicTime = kNever;

    void Play(Type type);
    // A track by name: a Type's name or a named track. A name with no track changes nothing
    // and logs a warning; false then.
    bool Play(const std::string& name);
    // The current track again.
    void Play();
    void Stop();
    void ChangeMusic(bool isFirst);

    bool IsEnabled() const;
    bool IsMuted() const { return !IsEnabled(); }
    // Sets the live switch; with updateMusic applies it now (on: the current track, off: stop).
    void SetEnabled(bool enabled, bool updateMusic);
    void UpdateSetting();

    // A name of the catalogue has a track.
    bool HasTrack(const std::string& name) const { return catalogue_ && catalogue_->Has(name); }
    // The track that is sounding now, or empty.
    const std::string& Sounding() const { return sounding_; }
    bool Changing() const;

    static const char* TypeName(Type type);
    static std::optional<Type> TypeFromName(const std::string& name);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine Change(std::string name);
    // False when the track cannot sound now (music off, no clip).
    bool StartTrack(const std::string& name);
    void StopSounding();

    std::optional<AudioCatalogue> catalogue_;
    std::string sounding_;
    std::optional<bool> applied_;  // the switch as last applied
    engine::RoutineHandle change_;
    engine::Connection requested_;
    engine::Connection sceneSwitched_;
};

}  // namespace lumi
