/*
 * Reads six numbers into a light colour and wind values and, when performed, hands them to the
 * performer in one SetMood call.
 */
#include "script/MoodToken.h"

#include "engine/Waits.h"
#include "script/ElementData.h"

#include <nlohmann/json.hpp>

namespace lumi {

MoodToken::MoodToken(std::string_view data) { FindTokens(data); }

void MoodToken::FindTokens(std::string_view data) {
    const auto pieces = ElementData::NumberPieces(data);
    if (pieces.size() < 6) {
        r = g = b = a = 0;
        windforce = windTime = 0;
        return;
    }
    r = ElementData::IntPiece(pieces, 0, "mood red");
    g = ElementData::IntPiece(pieces, 1, "mood green");
    b = ElementData::IntPiece(pieces, 2, "mood blue");
    a = ElementData::IntPiece(pieces, 3, "mood alpha");
    // The text gives the wind time before the force, while SetMood takes the force first: "255 200
    // 150 255 2 5" becomes windTime 2 and windforce 5.
    windTime = ElementData::FloatPiece(pieces, 4, "wind time");
    windforce = ElementData::FloatPiece(pieces, 5, "wind force");
}

TokenData MoodToken::GetTokenData() const { return r; }

nlohmann::json MoodToken::ToJson() const {
    return {{"kind", "Mood"}, {"r", r}, {"g", g}, {"b", b}, {"a", a}, {"windforce", windforce}, {"windTime", windTime}};
}

engine::Routine MoodToken::DoAction(ReplyPerformer& performer) {
    // Simple mode skips the change but still takes one frame.
    if (!isSimpleMode) performer.SetMood(r, g, b, a, windforce, windTime);
    co_await engine::NextFrame();
}

}  // namespace lumi
