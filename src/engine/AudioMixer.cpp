/*
 * Mixes the registered sources into blocks of mono samples for a sink, as many samples as the
 * engine time that has passed calls for. The registry in the engine's run state holds the current
 * mixer and the sources; a mixer enters it when constructed and leaves it in Release. LateUpdate
 * does nothing in a mixer that is not the registered one.
 */
#include "engine/AudioMixer.h"

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lumi::engine {

AudioMixer::Registry* AudioMixer::RegistryOf(Engine* engine) {
    return engine ? &engine->RunState<Registry>() : nullptr;
}

AudioMixer::AudioMixer() : engine_(Engine::HasCurrent() ? &Engine::Current() : nullptr) {
    // Registered at construction, not in Awake, so Ensure never makes a second one while the
    // first waits for its scene to load.
    Registry* registry = RegistryOf(engine_);
    if (!registry) return;
    if (registry->mixer && !registry->mixer->IsDead())
        Log::Warning("A second AudioMixer was created; the first one keeps mixing");
    else
        registry->mixer = this;
}

AudioMixer::~AudioMixer() { Release(); }

// Runs from both OnDestroy and the destructor. Comparing with `this` keeps a surplus mixer from
// unregistering the one in use.
void AudioMixer::Release() {
    if (Registry* registry = RegistryOf(engine_); registry && registry->mixer == this) registry->mixer = nullptr;
}

bool AudioMixer::IsCurrent() const {
    const Registry* registry = RegistryOf(engine_);
    return registry && registry->mixer == this;
}

AudioMixer* AudioMixer::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    AudioMixer* mixer = RegistryOf(&Engine::Current())->mixer;
    return mixer && !mixer->IsDead() ? mixer : nullptr;
}

AudioMixer* AudioMixer::Ensure() {
    if (AudioMixer* mixer = Current()) return mixer;
    if (!Engine::HasCurrent()) return nullptr;
    GameObject* holder = GameObject::Create("Audio Mixer");
    auto* mixer = holder->AddComponent<AudioMixer>();
    Object::DontDestroyOnLoad(holder);
    return mixer;
}

// The rate is checked before the assignment, so a refused sink leaves the old one in place. A null
// sink is accepted, and SampleRate then falls back to the default.
void AudioMixer::SetSink(std::shared_ptr<AudioSink> sink) {
    if (sink && sink->SampleRate() <= 0)
        throw std::invalid_argument("Audio output rate must be positive, not " + std::to_string(sink->SampleRate()));
    sink_ = std::move(sink);
}

void AudioMixer::SetChannelMuted(const std::string& channel, bool muted) {
    if (muted)
        mutedChannels_.insert(channel);
    else
        mutedChannels_.erase(channel);
}

int AudioMixer::SampleRate() const { return sink_ ? sink_->SampleRate() : DefaultSampleRate; }

void AudioMixer::OnDestroy() { Release(); }

void AudioMixer::NotifyEnded(std::uint64_t playback) {
    if (tap_) tap_->PlaybackEnded(playback);
}

void AudioMixer::LateUpdate() {
    if (!IsCurrent()) return;
    const int rate = SampleRate();
    // The counts are in samples of the old rate, so they start over when the rate changes.
    if (rate != renderRate_) {
        renderRate_ = rate;
        renderedTime_ = 0.0;
        rendered_ = 0;
    }
    const float delta = Engine::Current().Time().deltaTime;
    if (!(delta > 0.0f) || !std::isfinite(delta)) return;
    // Counting from the total covered time keeps float frame deltas from drifting the count.
    renderedTime_ += delta;
    // At 44100 Hz, frames of 1/64 s need 689.0625 samples. Rounding the total gives 11025 after 16
    // frames, where rounding frame by frame would give 11024.
    const auto target = static_cast<std::uint64_t>(std::llround(renderedTime_ * rate));
    if (target <= rendered_) return;
    std::uint64_t remaining = target - rendered_;
    rendered_ = target;

    // A copy, so changes to the registry's list during rendering do not disturb the loops below.
    std::vector<AudioSource*> sources = RegistryOf(engine_)->sources;
    // A long frame is mixed a second at a time, so the buffers stay small.
    while (remaining > 0) {
        // At 48000 Hz a frame of 2.5 s is split into 48000, 48000 and 24000 samples.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, static_cast<unsigned>(rate)));
        remaining -= count;
        mix_.assign(count, 0.0f);
        for (AudioSource* source : sources)
            if (!source->IsDead())
                source->Render(mix_.data(), count, rate, tap_.get(), scratch_, IsChannelMuted(source->channel));
        for (float& sample : mix_) sample = std::clamp(sample, -1.0f, 1.0f);
        // Without a sink only the write is skipped; the sources have still been rendered.
        if (sink_) sink_->Write(mix_.data(), count);
    }
}

}  // namespace lumi::engine
