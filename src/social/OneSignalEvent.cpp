/*
 * Copies gem figures and word game progress into the push service's tags. The gem methods read
 * their number from the player store at the moment of the call, so the store must be updated
 * first.
 */
#include "social/OneSignalEvent.h"

#include "platform/push/PushService.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

namespace lumi {

namespace {

// Without a push service the tag is dropped, not kept for later.
void Send(const char* key, const std::string& value) {
    auto& services = platform::Services::Current();
    if (services.push) services.push->SendTag(key, value);
}

}  // namespace

void OneSignalEvent::SendCurrentGemTag() {
    Send(CURRENT_GEM_TAG, std::to_string(platform::Services::Current().store->GetFunds("coins")));
}

void OneSignalEvent::SendSpentGemTag() {
    Send(BUY_GEM_TOTAL_SPENT_TAG,
         std::to_string(platform::Services::Current().store->GetPlayerDataInt(BUY_GEM_TOTAL_SPENT_TAG)));
    SendCurrentGemTag();
}

void OneSignalEvent::SendEanredGemTag() {
    Send(BUY_GEM_TOTAL_EARNED_TAG,
         std::to_string(platform::Services::Current().store->GetPlayerDataInt(BUY_GEM_TOTAL_EARNED_TAG)));
    SendCurrentGemTag();
}

void OneSignalEvent::SendCurrentWordGameLevel(int world, const std::string& subWorldName, int level) {
    // World 2, sub-world "Sea" and level 5 give "world-2-Sea-5".
    Send(CURRENT_WORD_GAME_TAG, "world-" + std::to_string(world) + "-" + subWorldName + "-" + std::to_string(level));
}

}  // namespace lumi
