#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "rewards/DailyBonusItemController.h"
#include "rewards/DailyBonusRule.h"

#include <optional>
#include <string>
#include <vector>

namespace lumi {

// The daily bonus: seven day slots (their gems are data, rewards/daily_bonus.json) on the
// bonus panel, which the conversation client shows once a run when the house has loaded. The
// slot of the next day offers its gift or counts down to it. A claim plays the slot's opening,
// pays, advances the streak and closes the panel; while a claim is under way further taps are
// ignored. Gems, the day index and both times go in one commit.
//
// Times are kept as UTC instants ("LastReceiveDailyTimeUtc", "LastConnectTimeUtc", Unix
// seconds) beside the local texts, which are still written; a text is read only where its
// instant is missing. This lives on an object of its own that persists for the run, watching
// `panel`.
class BonusController : public engine::Component {
public:
    static constexpr const char* kSlotsPath = "rewards/daily_bonus.json";
    static constexpr const char* kClaimUtcKey = "LastReceiveDailyTimeUtc";
    static constexpr const char* kConnectUtcKey = "LastConnectTimeUtc";
    // How long the slot's opening plays before it pays (engine seconds).
    static constexpr float kOpeningSeconds = 1.0f;

    static BonusController* Instance();

    engine::Ref<engine::GameObject> panel;
    std::vector<DailyBonusItemController> DailyBonusItems;

    // Recomputes the slots' marks and says what the panel offers (BonusOffered or
    // BonusCountdown). Restarting the streak stores the index 0 at once.
    void UpdateDailyBounus();
    // A tap on the panel's background: claims the available slot, else closes the panel.
    void TouchBakcground();
    // Starts claiming the available slot; false when none is available or a claim is already
    // under way (the tap is ignored).
    bool ClaimBonus();
    // Hides the panel; on a device scoring above 6 the house is entered as the play button does.
    void CloseButton();
    bool IsShown() const;
    bool Claiming() const { return claiming_; }
    const DailyBonusItemController* availableBonusItem() const;
    DailyBonusRule::Outcome Current() const;
    // Pays the day and stores the streak: gems, "ReceiveDailyIndex" and both times (texts and
    // instants) in one commit; the panel's copies follow.
    void ReceiveDailyBonus(int gemCount, int dailyIndex);

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;

private:
    void LoadSlots();
    void ReadTimes();
    long long Now() const;
    engine::Routine Claim(int slot);

    bool wasShown_ = false;
    bool claiming_ = false;
    std::optional<int> available_;  // slot position
    long long lastClaim_ = 0;
    long long lastConnect_ = 0;
};

}  // namespace lumi
