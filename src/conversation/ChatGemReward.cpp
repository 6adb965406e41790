/*
 * Credits a gem award to the stored balance at once, then plays it as gems flying across the
 * panel. Award writes the store, raises GemsAwarded and starts Reward, which splits the count into
 * gems and starts one FlyGem for each. The "gems_earned" tally follows later, so unearned_ holds
 * what is credited but not yet tallied. CreditUnfinished settles that rest when the panel's
 * routines are cut short.
 */
#include "conversation/ChatGemReward.h"

#include "conversation/ChatEvents.h"
#include "conversation/UIChatController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/Waits.h"
#include "platform/push/PushService.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace lumi {

void ChatGemReward::CreditWithoutFlight(int count) {
    // A negative award spends; the store keeps the balance at 0 or above.
    int balance = platform::Services::Current().store->IncreaseFunds("coins", count);
    // No flight will tally these later, so it happens here; spending leaves the tally alone.
    if (count > 0) CountEarned(count);
    engine::Engine::Current().Events().Raise(GemsAwarded{count, balance});
}

void ChatGemReward::Award(int count) {
    // A closed panel cannot show the flight; the gems are credited all the same.
    if (!panel_.gameObject()->activeInHierarchy()) return CreditWithoutFlight(count);
    // Stored first (the store writes through before it returns), then announced.
    const int balance = platform::Services::Current().store->IncreaseFunds("coins", count);
    engine::Engine::Current().Events().Raise(GemsAwarded{count, balance});
    if (count <= 0) return;  // spending has nothing to fly
    // Raised before the routine starts, so a panel that closes at any point of the flight still
    // finds the amount to settle.
    unearned_ += count;
    panel_.StartRoutine(Reward(count));
}

// Splits the count into the fewest gems of 100, 10 and 1: 235 gives 2, 3 and 5, so ten gems leave
// 0.1 seconds apart. FlyGem runs as a routine of its own, which lets the flights overlap.
engine::Routine ChatGemReward::Reward(int count) {
    const int hundreds = count / 100;
    const int tens = (count - 100 * hundreds) / 10;
    const int ones = count - 100 * hundreds - 10 * tens;
    for (auto [n, value] : {std::pair{hundreds, 100}, std::pair{tens, 10}, std::pair{ones, 1}}) {
        for (int i = 0; i < n; ++i) {
            panel_.StartRoutine(FlyGem(value));
            co_await engine::WaitForSeconds(0.1);
        }
    }
    co_await engine::WaitForSeconds(0.1);
    // Taken off as it is tallied, so a later CreditUnfinished does not count the same gems twice.
    unearned_ -= count;
    CountEarned(count);
}

void ChatGemReward::CountEarned(int count) {
    auto& services = platform::Services::Current();
    int earned = services.store->IncreasePlayerData("gems_earned", count);
    if (!services.push) return;
    // The tally, then the balance it went with.
    services.push->SendTag("gems_earned", std::to_string(earned));
    services.push->SendTag("gems_current", std::to_string(services.store->GetFunds("coins")));
}

void ChatGemReward::CreditUnfinished() {
    if (unearned_ > 0) CountEarned(unearned_);
    // Flights cut short never reach their own decrement, so the counter is cleared here. The
    // panel's routines must have ended by then, or they would subtract again.
    unearned_ = flying_ = 0;
}

engine::Routine ChatGemReward::FlyGem(int /*value*/) {
    ++flying_;
    auto* panelRect = panel_.gameObject()->GetComponent<engine::RectTransform>();
    engine::RectTransform* gem = panel_.rubyFly && panelRect ? panel_.rubyFly(*panelRect) : nullptr;
    if (gem) {
        glm::vec2 start = panel_.ClaimTrans;
        glm::vec2 end = panel_.BalanceObject ? panel_.BalanceObject->WorldPosition() : start;
        glm::vec2 along = end - start;
        // The perpendicular to the path; a zero-length path gets no sideways shift, since
        // normalizing it would divide by zero.
        glm::vec2 normal = glm::length(along) > 0.0f ? glm::normalize(glm::vec2(-along.y, along.x)) : glm::vec2(0.0f);
        std::uniform_real_distribution<float> offset(-50.0f, 50.0f);
        glm::vec2 middle = (start + end) * 0.5f + normal * offset(random_);
        gem->SetWorldPosition(start);
        gem->transform().localScale = glm::vec3(0.5f);
        // The gem can be destroyed during the waits, so the tween and the later steps ask this Ref
        // again instead of keeping the pointer.
        engine::Ref<engine::RectTransform> moving(gem);
        // The control point is chosen so that the curve passes through `middle` itself at t = 0.5.
        engine::Tween::Value(*gem->gameObject(), 0.0f, 1.0f, 0.5f, [moving, start, middle, end](float t) {
            // The quadratic curve through the middle point's control.
            glm::vec2 p =
                (1 - t) * (1 - t) * start + 2 * (1 - t) * t * (2.0f * middle - 0.5f * (start + end)) + t * t * end;
            if (auto* g = moving.Get()) g->SetWorldPosition(p);
        });
        engine::Tween::ScaleTo(gem->transform(), glm::vec3(0.7f), 0.5f);
        co_await engine::WaitForSeconds(0.5);
        if (auto* g = moving.Get()) engine::Tween::ScaleTo(g->transform(), glm::vec3(0.0f), 0.15f);
        // Longer than the 0.15 second shrink, which therefore finishes before the gem is
        // destroyed.
        co_await engine::WaitForSeconds(0.2);
        if (auto* g = moving.Get()) engine::Object::Destroy(g->gameObject());
    } else {
        // Without a picture the routine still lasts the 0.5 + 0.2 seconds of a real flight, so
        // Flying() behaves the same.
        co_await engine::WaitForSeconds(0.7);
    }
    --flying_;
}

}  // namespace lumi
