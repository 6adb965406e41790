/*
 * Keeps what a source plays as voices: at most one started by Play, in main_, and any number of
 * one-shots beside it. Play, Stop, Pause and SetTime only change that state; sound is made in
 * Render, which steps each voice through its clip and adds the result to the mix. A voice that
 * runs out tells the tap its own end in RenderVoice, while one cut short goes through EndVoice, so
 * the two paths never both report a playback.
 */
#include "engine/AudioSource.h"

#include "engine/AudioMixer.h"
#include "engine/AudioTap.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace lumi::engine {

namespace {
// Positions are doubles stepped by a rate ratio; this much short of the end counts as the end.
constexpr double EndTolerance = 1e-6;

// One count shared by all sources, so a tap can tell playbacks of different sources apart. It
// starts at 1; 0 is the value of a voice not yet numbered.
std::uint64_t NextPlayback() {
    static std::uint64_t next = 1;
    return next++;
}

std::string OwnerName(const Component& component) {
    return component.gameObject() ? component.gameObject()->name : std::string("?");
}
}  // namespace

// The engine is remembered so that the destructor leaves the same registry this joined, even if
// another engine is current by then.
AudioSource::AudioSource() : engine_(Engine::HasCurrent() ? &Engine::Current() : nullptr) {
    if (auto* registry = AudioMixer::RegistryOf(engine_)) registry->sources.push_back(this);
}

AudioSource::~AudioSource() {
    if (auto* registry = AudioMixer::RegistryOf(engine_)) std::erase(registry->sources, this);
}

AudioSource::Voice AudioSource::MakeVoice(std::shared_ptr<const AudioClip> voiceClip, double position, float scale,
                                          bool looping) {
    Voice voice;
    voice.clip = std::move(voiceClip);
    voice.position = position;
    voice.scale = scale;
    voice.looping = looping;
    voice.playback = NextPlayback();
    return voice;
}

// OnDisable is what stops a source, so a disabled one must not start: nothing would stop it.
bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    Log::Warning("AudioSource '" + OwnerName(*this) + "': " + what + " while disabled or destroyed");
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    // Ended before the clip check, so a Play without a clip still cuts off the previous one.
    if (main_) {
        EndVoice(*main_);
        main_.reset();
    }
    // SetTime's position serves one Play only; the next starts from 0 again.
    const double start = std::exchange(startTime_, 0.0);
    if (!clip) {
        Log::Warning("AudioSource '" + OwnerName(*this) + "': Play without a clip");
        return;
    }
    paused_ = false;
    // Seconds become clip samples: 0.5 s at 44100 Hz is position 22050. SetTime may have run
    // before this clip was assigned, so its limit is applied again here.
    const double position = std::clamp(start * clip->frequency(), 0.0, static_cast<double>(clip->samples()));
    main_ = MakeVoice(clip, position, 1.0f, loop);
    AudioMixer::Ensure();
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    if (!oneShot) {
        Log::Warning("AudioSource '" + OwnerName(*this) + "': PlayOneShot without a clip");
        return;
    }
    // paused_ is left alone, so a one-shot added to a paused source waits for UnPause or Play.
    oneShots_.push_back(MakeVoice(std::move(oneShot), 0.0, std::max(0.0f, volumeScale), false));
    AudioMixer::Ensure();
}

void AudioSource::Stop() {
    if (main_) EndVoice(*main_);
    for (const Voice& voice : oneShots_) EndVoice(voice);
    main_.reset();
    oneShots_.clear();
    paused_ = false;
    startTime_ = 0.0;
}

void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

bool AudioSource::isPlaying() const { return !paused_ && (main_ || !oneShots_.empty()); }

// Once the clip has run out this falls back to startTime_, which Play has set to 0.
double AudioSource::time() const {
    if (!main_) return startTime_;
    return main_->position / main_->clip->frequency();
}

void AudioSource::SetTime(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    seconds = std::max(0.0, seconds);
    if (!main_) {
        startTime_ = clip ? std::min(seconds, clip->length()) : seconds;
        return;
    }
    main_->position = std::min(seconds * main_->clip->frequency(), static_cast<double>(main_->clip->samples()));
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

// Only reports the end; the caller must drop the voice afterwards.
void AudioSource::EndVoice(const Voice& voice) {
    if (!voice.announced) return;  // never reached the mix: nothing was played
    if (AudioMixer* mixer = AudioMixer::Current()) mixer->NotifyEnded(voice.playback);
}

void AudioSource::Render(float* mix, std::size_t count, int sampleRate, AudioTap* tap, std::vector<float>& scratch,
                         bool silenced) {
    // Returning before any voice is touched is what holds the positions during a pause.
    if (paused_) return;
    if (main_ && !RenderVoice(*main_, mix, count, sampleRate, tap, scratch, silenced)) main_.reset();
    // Render may not add one-shots (taps are observers), so the list is stable here.
    std::erase_if(oneShots_,
                  [&](Voice& voice) { return !RenderVoice(voice, mix, count, sampleRate, tap, scratch, silenced); });
}

bool AudioSource::RenderVoice(Voice& voice, float* mix, std::size_t count, int sampleRate, AudioTap* tap,
                              std::vector<float>& scratch, bool silenced) {
    const AudioClip& source = *voice.clip;
    if (tap && !voice.announced) tap->PlaybackStarted(voice.playback, channel, source.name(), sampleRate);
    voice.announced = true;

    const auto length = static_cast<double>(source.samples());
    const double speed = std::isfinite(pitch) ? std::clamp(static_cast<double>(pitch), 0.0, 3.0) : 1.0;
    // Clip samples to move per output sample. A 24000 Hz clip at a 48000 rate and pitch 1 steps by
    // 0.5, so every second output sample lies between two clip samples. At pitch 0 the voice stays
    // in place and does not end.
    const double step = static_cast<double>(source.frequency()) / sampleRate * speed;
    // A gain of 0 still runs the loop below, so a muted voice advances and the tap receives its
    // silence. The one-shot scale comes after the clamp and may lift the gain above 1.
    const float gain =
        mute || silenced ? 0.0f : std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f) * voice.scale;
    // An empty clip has nothing to repeat, so it ends even when told to loop.
    const bool looping = voice.looping && length > 0;

    // Each voice is rendered apart from the mix because the tap wants its samples before they are
    // summed.
    scratch.resize(count);
    std::size_t played = 0;
    bool ended = false;
    for (; played < count; ++played) {
        if (voice.position >= length - EndTolerance) {
            if (!looping) {
                ended = true;
                break;
            }
            // Subtracting the length keeps the overshoot, so the loop stays in step: 100.5 in a
            // clip of 100 goes on at 0.5. Within the tolerance the result can be just below 0,
            // which must not reach the unsigned index.
            voice.position = std::max(0.0, voice.position - length);
        }
        const auto index = static_cast<std::size_t>(voice.position);
        const double fraction = voice.position - static_cast<double>(index);
        const float a = source.SampleAt(index);
        float value = a;
        if (fraction > 0.0) {
            // The last sample blends into the first one of the next pass, or into silence when the
            // clip does not loop.
            const float b =
                index + 1 < source.samples() ? source.SampleAt(index + 1) : (looping ? source.SampleAt(0) : 0.0f);
            value = static_cast<float>(a + (b - a) * fraction);
        }
        scratch[played] = value * gain;
        voice.position += step;
    }
    // A clip that runs out exactly at the frame's last sample ends in this frame.
    if (voice.position >= length - EndTolerance) {
        if (looping)
            voice.position = std::max(0.0, voice.position - length);  // time() reads the new pass
        else
            ended = true;
    }

    for (std::size_t i = 0; i < played; ++i) mix[i] += scratch[i];
    // The end follows the last samples; a voice that started at its clip's end reports no samples
    // at all.
    if (tap) {
        if (played > 0) tap->PlaybackSamples(voice.playback, scratch.data(), played);
        if (ended) tap->PlaybackEnded(voice.playback);
    }
    return !ended;
}

}  // namespace lumi::engine
