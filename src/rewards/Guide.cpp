/*
 * Shows a one-time tip's content object and, once the tip is done, hides it and stores a per-type
 * flag that IsDone reads back. Show can start a timer routine that ends in the same Done a direct
 * call uses. Both update the object and showing_ before raising GuideChanged, so a listener
 * already sees the new state.
 */
#include "rewards/Guide.h"

#include "engine/Engine.h"
#include "engine/Waits.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "rewards/RewardsEvents.h"

namespace lumi {

namespace {
std::string DoneKey(std::string_view type) { return "is_guide_" + std::string(type) + "_done"; }
}  // namespace

bool Guide::IsKnownType(std::string_view type) {
    for (const char* known : kTypes)
        if (type == known) return true;
    return false;
}

bool Guide::IsDone(std::string_view type) {
    return platform::Services::Current().store->GetPlayerDataBool(DoneKey(type));
}

void Guide::Show() {
    if (auto* object = content.Get()) object->SetActive(true);
    showing_ = true;
    engine::Engine::Current().Events().Raise(GuideChanged{type, "shown"});
    // The test is for exactly -1: another value, 0 included, starts the timer.
    if (autoHideAfterTime != -1.0f) StartRoutine(HideLater(autoHideAfterTime));
}

engine::Routine Guide::HideLater(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    Done();
}

void Guide::Done() {
    if (auto* object = content.Get()) object->SetActive(false);
    showing_ = false;
    platform::Services::Current().store->SetPlayerData(DoneKey(type), true);
    engine::Engine::Current().Events().Raise(GuideChanged{type, "done"});
}

}  // namespace lumi
