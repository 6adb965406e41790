#include "avatar/AvatarParalangController.h"

#include "platform/speech/PhraseClipLibrary.h"

namespace lumi {

std::shared_ptr<engine::AudioClip> AvatarParalangController::LoadPharesSound(const std::string& soundName) {
    static const platform::PhraseClipLibrary library;
    auto buffer = library.Load(soundName);
    if (!buffer) return nullptr;
    return std::make_shared<engine::AudioClip>(soundName, buffer->sampleRate, std::move(buffer->samples));
}

void AvatarParalangController::PlayVoiceClip(std::shared_ptr<engine::AudioClip> clip) {
    if (clips.empty() || !clip) return;
}

bool AvatarParalangController::isPlaying() const { return false; }

}  // namespace lumi
