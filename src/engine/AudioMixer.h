#pragma once

#include "engine/AudioSink.h"
#include "engine/AudioTap.h"
#include "engine/Component.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumi::engine {

class AudioSource;
class Engine;

// Mixes every playing AudioSource of this engine once a frame, in LateUpdate (after the
// frame's Updates and routines have started or stopped sounds). Each frame renders exactly
// the samples that cover the frame's deltaTime at the sink's rate, so audio follows engine
// time; a device only ever copies what was rendered.
class AudioMixer : public Component {
public:
    static constexpr int DefaultSampleRate = 48000;  // without a sink: rendered and dropped

    AudioMixer();
    ~AudioMixer() override;

    // The mixer of the current engine, or null.
    static AudioMixer* Current();
    // The current engine's mixer, creating a persistent "Audio Mixer" object when there is
    // none, so sources advance even before the app picks an output.
    static AudioMixer* Ensure();

    void SetSink(std::shared_ptr<AudioSink> sink);
    const std::shared_ptr<AudioSink>& sink() const { return sink_; }
    void SetTap(std::shared_ptr<AudioTap> tap) { tap_ = std::move(tap); }
    const std::shared_ptr<AudioTap>& tap() const { return tap_; }

    // A muted channel ("speech", "music", "effect": a source's `channel`) plays silence: its
    // playbacks go on and the tap sees the silence, as with a source's own mute.
    void SetChannelMuted(const std::string& channel, bool muted);
    bool IsChannelMuted(const std::string& channel) const { return mutedChannels_.contains(channel); }

    int SampleRate() const;
    // Samples rendered since the rate was last set.
    std::uint64_t SamplesRendered() const { return rendered_; }

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    friend class AudioSource;
    void NotifyEnded(std::uint64_t playback);
    bool IsCurrent() const;
    void Release();

    // The mixer and the sources of one engine, kept on it.
    struct Registry {
        AudioMixer* mixer = nullptr;
        std::vector<AudioSource*> sources;
    };
    static Registry* RegistryOf(Engine* engine);

    std::shared_ptr<AudioSink> sink_;
    std::shared_ptr<AudioTap> tap_;
    std::set<std::string, std::less<>> mutedChannels_;
    Engine* engine_ = nullptr;
    int renderRate_ = 0;
    double renderedTime_ = 0.0;  // engine seconds covered at renderRate_
    std::uint64_t rendered_ = 0;
    std::vector<float> mix_;
    std::vector<float> scratch_;
};

}  // namespace lumi::engine
