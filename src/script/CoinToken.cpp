#include "script/CoinToken.h"

#include "conversation/UIChatController.h"
#include "engine/Waits.h"
#include "script/ElementData.h"

#include <nlohmann/json.hpp>

namespace lumi {

CoinToken::CoinToken(std::string_view data) { FindTokens(data); }

void CoinToken::FindTokens(std::string_view data) { coinValue = ElementData::WholeInt(data, "gem count"); }

TokenData CoinToken::GetTokenData() const { return coinValue; }

nlohmann::json CoinToken::ToJson() const { return {{"kind", "Coin"}, {"coinValue", coinValue}}; }

engine::Routine CoinToken::DoAction(engine::Component*) {
    // Gems are credited in simple mode as well.
    if (UIChatController::instance) {
        UIChatController::instance->IncreateChatReward(coinValue);
    } else {
        UIChatController::CreditWithoutFlight(coinValue);
    }
    co_await engine::NextFrame();
}

}  // namespace lumi
