/*
 * Plays the effects on two sources, one for single shots and one for the loop. Built-in clips are
 * looked up by enum value, and a missing clip or source makes the call do nothing. Those paths do
 * not check the switch: UpdateSetting mutes the channels in the mixer on every Update instead.
 */
#include "core/Sound.h"

#include "core/AudioSwitch.h"
#include "engine/AudioMixer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/ButtonClicked.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace lumi {

using engine::AudioSource;
using engine::Log;

namespace {
AudioSource* MakeSource(engine::GameObject& owner, bool looping) {
    auto* source = owner.AddComponent<AudioSource>();
    source->channel = "effect";
    source->loop = looping;
    return source;
}
}  // namespace

void Sound::Awake() {
    if (!audioSource) audioSource = MakeSource(*gameObject(), false);
    if (!loopAudioSource) loopAudioSource = MakeSource(*gameObject(), true);
    catalogue_.emplace("effects");
    // The order counts: the enum's value is the index into these lists.
    if (buttonClips.empty()) buttonClips = {catalogue_->Clip("Default")};
    if (otherClips.empty()) otherClips = {catalogue_->Clip("Match"), catalogue_->Clip("Win")};
    clicked_ = engine::Engine::Current().Events().Subscribe<engine::ButtonClicked>(
        [this](const engine::ButtonClicked&) { PlayButton(Button::Default); });
    // Mutes now if the switch is off, without waiting for the first Update.
    UpdateSetting();
}

void Sound::OnDestroy() { clicked_.Release(); }

void Sound::Update() { UpdateSetting(); }

std::shared_ptr<const engine::AudioClip> Sound::At(const std::vector<std::shared_ptr<const engine::AudioClip>>& clips,
                                                   int index) {
    if (index < 0 || index >= static_cast<int>(clips.size())) return nullptr;
    return clips[static_cast<std::size_t>(index)];
}

void Sound::Play(std::shared_ptr<const engine::AudioClip> clip) {
    auto* source = audioSource.Get();
    if (!source || !clip) return;
    source->PlayOneShot(std::move(clip));
}

// The caller's source may be on a channel that UpdateSetting does not mute, so the switch is asked
// here.
void Sound::Play(AudioSource& source) {
    if (IsEnabled()) source.Play();
}

void Sound::PlayButton(Button type) {
    auto* source = audioSource.Get();
    auto clip = At(buttonClips, static_cast<int>(type));
    if (!source || !clip) return;
    source->PlayOneShot(std::move(clip), 1.0f);
}

void Sound::Play(Others type, float volume) {
    auto* source = audioSource.Get();
    auto clip = At(otherClips, static_cast<int>(type));
    if (!source || !clip) return;
    // The volume goes with this one shot, so the button clicks after it stay at full volume.
    source->PlayOneShot(std::move(clip), std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f);
}

void Sound::PlayLooping(Others type, float volume) {
    auto* source = loopAudioSource.Get();
    auto clip = At(otherClips, static_cast<int>(type));
    if (!source || !clip) return;
    // The volume is set on the source itself, which the single shots do not use, so they keep
    // theirs.
    source->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    source->clip = std::move(clip);
    source->loop = true;
    source->Play();
}

void Sound::StopLooping() {
    if (auto* source = loopAudioSource.Get()) source->Stop();
}

bool Sound::IsEnabled() const { return AudioSwitch::SoundOn(); }

void Sound::SetEnabled(bool enabled) {
    AudioSwitch::SetSound(enabled);
    UpdateSetting();
}

// A loop is muted rather than stopped, so it can be heard again if the switch comes back on while
// it plays.
void Sound::UpdateSetting() {
    const bool on = IsEnabled();
    if (auto* mixer = engine::AudioMixer::Current()) {
        mixer->SetChannelMuted("speech", !on);
        mixer->SetChannelMuted("effect", !on);
    }
}

}  // namespace lumi
