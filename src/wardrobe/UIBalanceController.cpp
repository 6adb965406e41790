/*
 * Keeps the gem label equal to the stored funds by refreshing on enabling and on each data change,
 * and by subscribing only while enabled.
 */
#include "wardrobe/UIBalanceController.h"

#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/StorePurchases.h"

namespace lumi {

void UIBalanceController::OnEnable() {
    auto& store = *platform::Services::Current().store;
    token_ = store.SubscribeDataChanged([this](const std::string&) { Refresh(); });
    Refresh();
}

void UIBalanceController::OnDisable() {
    // The store goes with the services, so after their end only the token is cleared.
    if (token_ && platform::Services::HasCurrent()) platform::Services::Current().store->Unsubscribe(token_);
    token_ = 0;
}

void UIBalanceController::Refresh() {
    shown_ = std::to_string(platform::Services::Current().store->GetFunds(StorePurchases::kFunds));
    if (auto* label = totalGemCount.Get()) label->text = shown_;
}

}  // namespace lumi
