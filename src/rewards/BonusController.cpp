/*
 * Runs the daily bonus from its stored state to the payout. Awake loads the slots and the last
 * claim and connection times; Update then watches the panel and recomputes the marks when it
 * appears or a countdown ends. A claim goes from ClaimBonus through the Claim routine to
 * ReceiveDailyBonus, which commits the payment before it changes the cached times or raises
 * events. In between, available_ holds the position on offer and claiming_ keeps a second claim
 * from starting.
 */
#include "rewards/BonusController.h"

#include "conversation/ChatEvents.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "engine/ui/Button.h"
#include "platform/device/Clock.h"
#include "platform/device/DeviceRating.h"
#include "platform/device/LocalDateTime.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "rewards/RewardsEvents.h"

#include <charconv>

namespace lumi {

using engine::Log;
using platform::Clock;
using platform::LocalDateTime;

namespace {

platform::PlayerDataStore& Store() { return *platform::Services::Current().store; }
void Raise(const auto& happening) { engine::Engine::Current().Events().Raise(happening); }

std::optional<long long> Instant(std::string_view text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "12x" stops at the x and gives nothing, as do an empty
    // text and a value too large for long long.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The stored instant, else its local text read back, else `fallback`.
long long StoredInstant(const char* utcKey, const char* textKey, const LocalDateTime& fallback) {
    auto& store = Store();
    if (auto instant = Instant(store.GetPlayerDataString(utcKey))) return *instant;
    const auto& culture = platform::Services::Current().culture;
    if (auto local = LocalDateTime::ParseStored(textKey, store.GetPlayerDataString(textKey), culture))
        return Clock::UnixSeconds(local->ToTimePoint());
    return Clock::UnixSeconds(fallback.ToTimePoint());
}

}  // namespace

BonusController* BonusController::Instance() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().FindObjectOfType<BonusController>() : nullptr;
}

void BonusController::Awake() {
    LoadSlots();
    ReadTimes();
}

void BonusController::LoadSlots() {
    DailyBonusItems.clear();
    try {
        const engine::JsonValue slots = engine::JsonReader::LoadResource(kSlotsPath).Root().Object().At("slots");
        for (const engine::JsonValue& slot : slots.Items()) {
            try {
                const int day = slot.Object().At("day").Int(1, DailyBonusRule::kDays);
                // Keeps position i holding day i + 1, which the marks and the stored index rely
                // on: with two slots loaded, the next must say day 3.
                if (day != static_cast<int>(DailyBonusItems.size()) + 1)
                    slot.At("day").Fail("expected day " + std::to_string(DailyBonusItems.size() + 1));
                DailyBonusItems.emplace_back(day, slot.At("gems").Int(1));
            } catch (const engine::JsonError& error) {
                Log::Error(std::string("Skipped a daily bonus slot: ") + error.what());
                // Slots loaded before the bad one stay in use.
                break;  // the slots after it would take the wrong days
            }
        }
    } catch (const std::exception& error) {
        Log::Error(std::string("The daily bonus has no slots: ") + error.what());
    }
}

void BonusController::ReadTimes() {
    LocalDateTime now = LocalDateTime::Now();
    // Without an application manager the fallbacks are a connection now and a claim ten days ago.
    LocalDateTime connect = now, claim = now.AddDays(-10);
    if (auto* manager = ApplicationManager::Instance()) {
        connect = manager->lastConnectTime;
        claim = manager->LastReceiveDailyTime;
    }
    lastClaim_ = StoredInstant(kClaimUtcKey, "LastReceiveDailyTime", claim);
    lastConnect_ = StoredInstant(kConnectUtcKey, "LastConnectTime", connect);
}

long long BonusController::Now() const { return Clock::UnixSeconds(Clock::Now()); }

bool BonusController::IsShown() const {
    auto* object = panel.Get();
    return object && object->activeInHierarchy();
}

DailyBonusRule::Outcome BonusController::Current() const {
    return DailyBonusRule::Evaluate(Store().GetPlayerDataInt("ReceiveDailyIndex"), lastClaim_, lastConnect_, Now());
}

const DailyBonusItemController* BonusController::availableBonusItem() const {
    // UpdateDailyBounus sets available_ from a loop over DailyBonusItems, so it is a valid index
    // while that list keeps its size. The pointer lasts only until the list changes.
    return available_ ? &DailyBonusItems[static_cast<std::size_t>(*available_)] : nullptr;
}

void BonusController::Update() {
    const bool shown = IsShown();
    // Acts on the change from hidden to shown. While the panel stays open, the second branch looks
    // for a countdown that has ended, and a slot already on offer or being claimed holds it back.
    if (shown && !wasShown_) {
        UpdateDailyBounus();
    } else if (shown && !available_ && !claiming_ && Current().available) {
        UpdateDailyBounus();  // the countdown reached zero
    }
    wasShown_ = shown;
}

void BonusController::UpdateDailyBounus() {
    // Cleared first, because the loop sets it again only when the current slot is available.
    available_.reset();
    const DailyBonusRule::Outcome outcome = Current();
    if (outcome.restart && Store().GetPlayerDataInt("ReceiveDailyIndex") != 0)
        Store().SetPlayerData("ReceiveDailyIndex", 0);
    for (std::size_t i = 0; i < DailyBonusItems.size(); ++i) {
        DailyBonusItemController& slot = DailyBonusItems[i];
        const int position = static_cast<int>(i);
        // With index 2, positions 0 and 1 are received and position 2 is offered or counts down.
        if (position < outcome.index) {
            slot.ShowMark(DailyBonusItemController::Mark::Received);
        } else if (position == outcome.index) {
            slot.ShowMark(outcome.available ? DailyBonusItemController::Mark::Available
                                            : DailyBonusItemController::Mark::Countdown);
            if (outcome.available) available_ = position;
        }
    }
    if (const DailyBonusItemController* slot = availableBonusItem())
        Raise(BonusOffered{slot->dailyIndex, slot->claimGemCount});
    else
        Raise(BonusCountdown{outcome.countdown});
}

void BonusController::TouchBakcground() {
    // ClaimBonus also returns false during a claim, so without this check a second tap would close
    // the panel while the slot is opening.
    if (claiming_) return;
    if (!ClaimBonus()) CloseButton();
}

bool BonusController::ClaimBonus() {
    if (claiming_) return false;
    // The countdown may have ended since the marks were last computed, so they are brought up to
    // date before the tap is refused.
    if (!available_) UpdateDailyBounus();
    if (!available_) return false;
    // Set before the routine starts, so that another tap during the opening cannot pay twice.
    claiming_ = true;
    StartRoutine(Claim(*available_));
    return true;
}

engine::Routine BonusController::Claim(int slot) {
    co_await engine::WaitForSeconds(kOpeningSeconds);
    DailyBonusItemController& item = DailyBonusItems[static_cast<std::size_t>(slot)];
    item.ShowMark(DailyBonusItemController::Mark::Received);
    // The day number doubles as the next position: the slot at position 2 is day 3, and storing 3
    // makes position 3 the next one.
    ReceiveDailyBonus(item.claimGemCount, item.dailyIndex);
    claiming_ = false;
    // Computes the marks again from the stored index and claim time, which a failed commit leaves
    // without this payment.
    UpdateDailyBounus();
    CloseButton();
}

void BonusController::ReceiveDailyBonus(int gemCount, int dailyIndex) {
    auto& store = Store();
    // One clock reading serves the texts, the instants and the cached copies, so they all name the
    // same moment.
    const auto now = Clock::Now();
    const LocalDateTime local = LocalDateTime::FromTimePoint(now);
    const std::string text = local.Format(platform::Services::Current().culture);
    const std::string instant = std::to_string(Clock::UnixSeconds(now));
    const bool committed = store.Commit([&] {
        store.IncreaseFunds("coins", gemCount);
        store.SetPlayerData("ReceiveDailyIndex", dailyIndex);
        store.SetPlayerData("LastReceiveDailyTime", text);
        store.SetPlayerData("LastConnectTime", text);
        store.SetPlayerData(kClaimUtcKey, instant);
        store.SetPlayerData(kConnectUtcKey, instant);
    });
    // Returns before the cached times move or an event is raised, so nothing reports a payment
    // that was not stored.
    if (!committed) {
        Log::Error("The daily bonus could not be saved; nothing was paid");
        return;
    }
    // Current() works from these copies and not from the store, so they must follow each payment.
    lastClaim_ = lastConnect_ = Clock::UnixSeconds(now);
    if (auto* manager = ApplicationManager::Instance()) manager->lastConnectTime = manager->LastReceiveDailyTime = local;
    const int balance = store.GetFunds("coins");
    Raise(GemsAwarded{gemCount, balance});
    Raise(BonusPaid{dailyIndex, gemCount, balance});
}

void BonusController::CloseButton() {
    if (auto* object = panel.Get()) object->SetActive(false);
    // A score of 6 or less stops here with the panel hidden; the play button is pressed only above
    // that, and only in the menu scene.
    if (platform::DeviceRating::ThisMachine("") <= 6) return;
    auto* manager = ApplicationManager::Instance();
    if (!manager || manager->currentSceneName != ApplicationManager::kMenuScene) return;
    if (ChatScriptManager::applicationIsQuitting()) return;
    if (auto* client = engine::Engine::Current().FindObjectOfType<ChatScriptManager>())
        if (auto* play = client->uiProgressButton.Get()) play->Click();
}

void BonusController::OnApplicationQuit() {
    // Store() needs the services, which may already be gone at quit.
    if (!platform::Services::HasCurrent()) return;
    // Only the instant is written: StoredInstant prefers it to the text at the next start.
    Store().SetPlayerData(kConnectUtcKey, std::to_string(Now()));
}

}  // namespace lumi
