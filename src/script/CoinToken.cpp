/*
 * Reads an element's data as one integer and, when performed, hands that amount to the performer
 * as gems.
 */
#include "script/CoinToken.h"

#include "engine/Waits.h"
#include "script/ElementData.h"

#include <nlohmann/json.hpp>

namespace lumi {

CoinToken::CoinToken(std::string_view data) { FindTokens(data); }

void CoinToken::FindTokens(std::string_view data) { coinValue = ElementData::WholeInt(data, "gem count"); }

TokenData CoinToken::GetTokenData() const { return coinValue; }

nlohmann::json CoinToken::ToJson() const { return {{"kind", "Coin"}, {"coinValue", coinValue}}; }

engine::Routine CoinToken::DoAction(ReplyPerformer& performer) {
    // Gems are credited in simple mode as well.
    performer.AwardGems(coinValue);
    // The award comes before the wait, so a routine dropped during this frame has already made it.
    co_await engine::NextFrame();
}

}  // namespace lumi
