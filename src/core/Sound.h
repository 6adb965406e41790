#pragma once

#include "core/AudioCatalogue.h"
#include "core/Singleton.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Connection.h"
#include "engine/Ref.h"

#include <memory>
#include <optional>
#include <vector>

namespace lumi {

// One-shot effects (button clicks, match, win) and one looping effect. Every accepted click of
// a UI button plays the default button sound before the button acts. The sound switch
// (ApplicationManager::isSoundMutedPref) is followed every frame: off silences the "speech"
// and "effect" channels in the mixer, so effects and Lumi's voice fall silent at once while
// clicks still act.
class Sound : public Singleton<Sound> {
public:
    enum class Button { Default = 0 };
    enum class Others { Match = 0, Win = 1 };

    engine::Ref<engine::AudioSource> audioSource;                       // effects
    engine::Ref<engine::AudioSource> loopAudioSource;                   // the looping effect
    std::vector<std::shared_ptr<const engine::AudioClip>> buttonClips;  // by Button
    std::vector<std::shared_ptr<const engine::AudioClip>> otherClips;   // by Others

    void Play(std::shared_ptr<const engine::AudioClip> clip);
    // Starts `source` only while sound is on.
    void Play(engine::AudioSource& source);
    void PlayButton(Button type = Button::Default);
    // Plays otherClips[type] once at `volume`.
    void Play(Others type, float volume = 1.0f);
    void PlayLooping(Others type, float volume = 1.0f);
    void StopLooping();

    bool IsEnabled() const;
    bool IsMuted() const { return !IsEnabled(); }
    // Sets the live switch and applies it now.
    void SetEnabled(bool enabled);
    // Applies the switch to the mixer's channels.
    void UpdateSetting();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static std::shared_ptr<const engine::AudioClip> At(
        const std::vector<std::shared_ptr<const engine::AudioClip>>& clips, int index);

    std::optional<AudioCatalogue> catalogue_;
    engine::Connection clicked_;
};

}  // namespace lumi
