/*
 * Reads an element's data into an animation name and a layer, which the performer plays unless the
 * token is in simple mode.
 */
#include "script/AnimationToken.h"

#include "engine/Waits.h"
#include "script/ElementData.h"

#include <nlohmann/json.hpp>

namespace lumi {

AnimationToken::AnimationToken(std::string_view data) { FindTokens(data); }

void AnimationToken::FindTokens(std::string_view data) {
    // "wave 2" splits into "" and "2", so the layer is piece 1. In "2 wave" piece 1 is empty, and
    // IntPiece throws.
    const auto pieces = ElementData::NumberPieces(data);
    animationName = ElementData::Name(data);
    animationLayer = ElementData::IntPiece(pieces, 1, "animation layer");
}

TokenData AnimationToken::GetTokenData() const { return animationName; }

nlohmann::json AnimationToken::ToJson() const {
    return {{"kind", "Animation"}, {"animationName", animationName}, {"animationLayer", animationLayer}};
}

engine::Routine AnimationToken::DoAction(ReplyPerformer& performer) {
    if (!isSimpleMode) performer.PlayAnimation(animationName, animationLayer);
    co_await engine::NextFrame();
}

}  // namespace lumi
