#pragma once

#include "engine/AudioClip.h"
#include "engine/Component.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumi::engine {

class AudioTap;
class Engine;

// Plays clips through the engine's AudioMixer. Playback advances with engine time in the
// mixer's per-frame step, never with a device clock: step 3 s and a 2 s clip has ended.
// Disabling or destroying the source stops it.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<const AudioClip> clip;  // what Play starts; a change takes effect at the next Play
    float volume = 1.0f;                    // 0..1, applied to everything the source plays
    bool mute = false;                      // silences output; playback goes on
    bool loop = false;                      // the clip started by Play repeats until Stop
    float pitch = 1.0f;                     // playback speed, 0..3
    std::string channel = "effect";         // label for the tap: "speech", "music", "effect"

    // Starts `clip` from the beginning (or from SetTime's position), ending what Play started
    // before. One-shots go on. Without a clip, or on a disabled source: a warning and nothing
    // plays.
    void Play();
    // Ends every playback of this source, one-shots included.
    void Stop();
    // Holds every playback where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Plays `oneShot` once over whatever else plays, scaled by `volumeScale` (not below 0).
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);

    // True while something plays and the source is not paused.
    bool isPlaying() const;
    // Position of the clip started by Play, in seconds of that clip.
    double time() const;
    // Moves the Play clip to `seconds` (clamped to the clip); before Play, where it will start.
    void SetTime(double seconds);

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioMixer;

    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;  // in clip samples
        float scale = 1.0f;     // one-shot volume scale
        bool looping = false;
        bool announced = false;  // the tap has been told it started
        std::uint64_t playback = 0;
    };

    bool CanPlay(const char* what) const;
    static Voice MakeVoice(std::shared_ptr<const AudioClip> voiceClip, double position, float scale, bool looping);
    // Adds `count` samples of every playing voice at `sampleRate` into `mix`, advancing them;
    // tells `tap` (may be null) what each played. `silenced`: the mixer has muted this
    // source's channel.
    void Render(float* mix, std::size_t count, int sampleRate, AudioTap* tap, std::vector<float>& scratch,
                bool silenced = false);
    // Renders one voice; false once it has ended.
    bool RenderVoice(Voice& voice, float* mix, std::size_t count, int sampleRate, AudioTap* tap,
                     std::vector<float>& scratch, bool silenced);
    void EndVoice(const Voice& voice);

    std::optional<Voice> main_;
    std::vector<Voice> oneShots_;
    bool paused_ = false;
    double startTime_ = 0.0;
    Engine* engine_ = nullptr;
};

}  // namespace lumi::engine
