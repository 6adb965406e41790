/*
 * Plays one recorded clip through the performer and holds up the tokens behind it until the voice
 * is silent again.
 */
#include "script/PronounceToken.h"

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

engine::Routine PronounceToken::DoAction(ReplyPerformer& performer) {
    if (isSimpleMode) {
        co_await engine::NextFrame();
        co_return;
    }
    performer.PlayClip(clipName);
    // The speaking flag is first polled a frame after the request, not in the same frame.
    co_await engine::NextFrame();
    co_await WaitWhileSpeaking(performer);
}

}  // namespace lumi
