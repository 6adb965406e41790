/*
 * Fetches voice clips from the phrase library and plays them on the speech controller's source, so
 * one-shots share an output with spoken replies. A missing clip, controller or source ends the
 * call quietly.
 */
#include "avatar/AvatarParalangController.h"

#include "avatar/AvatarSpeechController.h"
#include "engine/Resources.h"
#include "platform/speech/PhraseClipLibrary.h"

namespace lumi {

std::shared_ptr<engine::AudioClip> AvatarParalangController::LoadPharesSound(const std::string& soundName) {
    const platform::PhraseClipLibrary library(engine::Resources::Root());
    auto buffer = library.Load(soundName);
    if (!buffer) return nullptr;
    // The samples are moved into the clip, so the loaded buffer gives them up.
    return std::make_shared<engine::AudioClip>(soundName, buffer->sampleRate, std::move(buffer->samples));
}

void AvatarParalangController::PlayVoiceClip(std::shared_ptr<engine::AudioClip> clip) {
    // `clips` is just a gate here: the given clip need not be in it.
    if (clips.empty() || !clip) return;
    auto* speech = AvatarSpeechController::Instance();
    if (!speech) return;
    if (auto* source = speech->SpeechSource.Get()) source->PlayOneShot(std::move(clip));
}

// True for whatever the shared source plays, spoken replies included.
bool AvatarParalangController::isPlaying() const {
    auto* speech = AvatarSpeechController::Instance();
    auto* source = speech ? speech->SpeechSource.Get() : nullptr;
    return source && source->isPlaying();
}

}  // namespace lumi
