#include "script/PronounceToken.h"

#include "avatar/AvatarParalangController.h"
#include "avatar/AvatarSpeechController.h"
#include "engine/Waits.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace lumi {

PronounceToken::PronounceToken(std::string clip, std::string blockText)
    : clipName(std::move(clip)), text(std::move(blockText)) {}

TokenData PronounceToken::GetTokenData() const { return clipName; }

nlohmann::json PronounceToken::ToJson() const {
    return {{"kind", "Pronounce"}, {"clipName", clipName}, {"text", text}};
}


engine::Routine PronounceToken::DoAction(engine::Component*) {
    if (isSimpleMode) {
        co_await engine::NextFrame();
        co_return;
    }
    auto* speech = AvatarSpeechController::Instance();
    auto* paralang = AvatarParalangController::Instance();
    if (!speech || !paralang) co_return;
    speech->PlayClip(paralang->LoadPharesSound(clipName));
    co_await engine::NextFrame();
    co_await WaitWhileSpeaking();
}

}  // namespace lumi
