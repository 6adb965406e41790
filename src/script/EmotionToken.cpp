/*
 * Splits an element's data into an emote name, value and time, which the performer plays unless
 * the token is in simple mode.
 */
#include "script/EmotionToken.h"

#include "engine/Waits.h"
#include "script/ElementData.h"

#include <nlohmann/json.hpp>

namespace lumi {

EmotionToken::EmotionToken(std::string_view data) { FindTokens(data); }

void EmotionToken::FindTokens(std::string_view data) {
    const auto pieces = ElementData::NumberPieces(data);
    emoName = ElementData::Name(data);
    // "smile 80 3" gives "", "80" and "3", so the numbers start at piece 1. A point would split a
    // number: "smile 0.5" reads as value 0 and time 5.
    emoValue = ElementData::FloatPiece(pieces, 1, "emote value");
    emoTime = ElementData::FloatPiece(pieces, 2, "emote time");
}

TokenData EmotionToken::GetTokenData() const { return emoName; }

nlohmann::json EmotionToken::ToJson() const {
    return {{"kind", "Emotion"}, {"emoName", emoName}, {"emoValue", emoValue}, {"emoTime", emoTime}};
}

engine::Routine EmotionToken::DoAction(ReplyPerformer& performer) {
    if (!isSimpleMode) performer.PlayEmote(emoName, emoValue, emoTime);
    co_await engine::NextFrame();
}

}  // namespace lumi
