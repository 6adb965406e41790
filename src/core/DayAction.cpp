/*
 * Compares today's local day number with the one stored for the action, and fires when the gap is
 * large enough.
 */
#include "core/DayAction.h"

#include "platform/device/LocalDateTime.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

namespace lumi {

void DayAction::Start() {
    auto& store = *platform::Services::Current().store;
    const std::string key = "day_action_" + actionName;
    auto today = static_cast<int>(platform::LocalDateTime::Now().DaysSinceEpoch());
    // With an interval of 1 and 20000 stored, day 20000 gives 0 and stays quiet, while 20001
    // fires. A clock set back gives a negative gap and also stays quiet.
    if (today - store.GetPlayerDataInt(key) >= dayInterval) {
        store.SetPlayerData(key, today);
        onActionReached.Invoke();
    }
}

}  // namespace lumi
