#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "platform/device/LocalDateTime.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lumi {

class LadyBugController;

// Spawns the ladybugs, keeps the day window of catches (persisted in the player data) and
// gives the flights their spots.
class LadyBugGen : public engine::Component {
public:
    static LadyBugGen* Instance();

    std::vector<engine::Ref<engine::GameObject>> FlyPosList;
    engine::Ref<engine::GameObject> FlyAwayPos;
    engine::Ref<engine::GameObject> FlyPosParent;
    engine::Ref<engine::GameObject> LandPosParent;
    int MaxLadyBug = 6;
    engine::Ref<engine::GameObject> LadyBugTemplate, Gold_LadyBugTemplate;
    float Bug_Generating_Cycle = 30.0f;
    float lastGenTime = 0.0f;
    std::vector<engine::Ref<LadyBugController>> currentLadyBugList;
    int daybugCount = 0;
    int curbugCount = 0;

    // Draws a new ladybug's look (the template's model) onto it; unset, it is not drawn.
    std::function<void(engine::GameObject& bug, const std::string& templateName)> dress;

    static constexpr const char* kCountKey = "DAY_BUG_COUNT";
    static constexpr const char* kWindowKey = "BugGenResetTime";
    static constexpr int kWindowMinutes = 1440;

    engine::GameObject* GetNextFlyPos(engine::GameObject* currentPos, bool onlyFlyPos);
    bool isLandingPosition(engine::GameObject* pos) const;
    engine::GameObject* GetFlyAwayPos() const { return FlyAwayPos.Get(); }
    // A catch: counted once and stored; false when the window's catches are all made.
    bool BugDeath(LadyBugController& bug);
    bool CanCatch() const { return daybugCount < MaxLadyBug + 1; }
    int Cap() const { return MaxLadyBug + 1; }
    // Spawns one now, as a spawn attempt would; none when the limits allow none.
    LadyBugController* Spawn();
    // Gone from the list (flown off or removed).
    void Forget(LadyBugController& bug);
    const platform::LocalDateTime& windowStart() const { return windowStart_; }
    int spawned() const { return spawned_; }
    std::mt19937& random() { return random_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void StartWindow();

    platform::LocalDateTime windowStart_;
    int spawned_ = 0;
    std::mt19937 random_{std::random_device{}()};
    engine::Connection taps_;
};

}  // namespace lumi
