/*
 * Speaks one random line or recorded clip, then holds the event open until her speech controller
 * reports silence.
 */
#include "house/InteractiveSpeaking.h"

#include "avatar/AvatarParalangController.h"
#include "avatar/AvatarSpeechController.h"
#include "engine/Engine.h"
#include "engine/Waits.h"
#include "house/HouseSceneSearch.h"

namespace lumi {

engine::Routine InteractiveSpeaking::DoAction() {
    engine::Ref<AvatarSpeechController> speech = HouseSceneSearch::Existing<AvatarSpeechController>();
    if (speech) {
        auto pick = [this](const std::vector<std::string>& from) {
            return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
        };
        const bool text = std::uniform_real_distribution<float>(0.0f, 1.0f)(random_) < 0.55f;
        // Each kind stands in for the other when its list is empty. pick() needs a filled list,
        // since size() - 1 would wrap on an empty one.
        if ((text || voiceClips.empty()) && !speakingText.empty()) {
            speech->Speak(pick(speakingText), false);
        } else if (!voiceClips.empty()) {
            if (auto* paralang = AvatarParalangController::Instance())
                speech->PlayClip(paralang->LoadPharesSound(pick(voiceClips)));
        }
    }
    // With nothing to say, the event still takes two frames.
    co_await engine::NextFrame();
    while (speech && speech->isAvatarSpeaking) co_await engine::NextFrame();
    co_await engine::NextFrame();
}

}  // namespace lumi
