/*
 * Checks that progress is saved locally and, when signed in, to the cloud, and that day actions
 * and stored values keep their state in the player store. The cloud tests change funds or start a
 * load, then Pump frames until a result code or callback reports the end. A sign-in has to
 * complete before cloud saves and loads can succeed.
 */
#include "core/DayAction.h"
#include "core/DonotDestroyOnLoad.h"
#include "core/GPG_CloudSaveSystem.h"
#include "core/StoredValue.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "platform/device/LocalDateTime.h"
#include "support/CoreFixture.h"

#include <fstream>

using namespace lumi;

namespace {

using CloudTest = lumi::testing::CoreFixture;

// Gives up silently after 100 frames, about 1.7 seconds of engine time, so callers must check the
// condition themselves afterwards.
void Pump(engine::Engine& engine, const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) engine.Step(1.0f / 60);
}

TEST_F(CloudTest, SavingWhileSignedOutKeepsOnlyTheLocalCopy) {
    auto& cloud = GPG_CloudSaveSystem::Instance();
    services->store->IncreaseFunds("coins", 5);
    EXPECT_EQ(cloud.saveDataResult, 0);
    EXPECT_TRUE(log->Contains("Not authenticated!"));
    EXPECT_NE(prefs->GetString("data").find("\"coins\":5"), std::string::npos);
}

TEST_F(CloudTest, GemChangeIsPersistedAndMirroredToTheCloudWhenSignedIn) {
    auto& cloud = GPG_CloudSaveSystem::Instance();
    bool signedIn = false;
    cloud.SignIn([&](bool ok) { signedIn = ok; });
    Pump(*engine, [&] { return signedIn; });
    ASSERT_TRUE(signedIn);
    // Clearing the log limits the count below to the save caused by this one change.
    log->Clear();
    services->store->IncreaseFunds("coins", 7);
    EXPECT_NE(prefs->GetString("data").find("\"coins\":7"), std::string::npos);  // before the call returned
    EXPECT_EQ(log->Count("Saving progress to the cloud... filename: user_data"), 1);
    Pump(*engine, [&] { return cloud.saveDataResult == 2; });
    EXPECT_EQ(cloud.saveDataResult, 2);
    EXPECT_TRUE(log->Contains(" written"));

    // A new load reads back what was written.
    cloud.loadedString = "stale";
    // The string was overwritten with a marker just before, so finding the coins in it proves that
    // the load replaced it.
    cloud.LoadFromCloud();
    Pump(*engine, [&] { return cloud.loadDataResult == 2; });
    EXPECT_NE(cloud.loadedString.find("\"coins\":7"), std::string::npos);
    EXPECT_TRUE(log->Contains("Merging with existing game progress."));
}

TEST_F(CloudTest, EmptyCloudCopyStillEndsTheLoad) {
    auto& cloud = GPG_CloudSaveSystem::Instance();
    bool signedIn = false;
    cloud.SignIn([&](bool ok) { signedIn = ok; });
    Pump(*engine, [&] { return signedIn; });
    // Nothing has been saved in this test, so the load finds no data. It must still reach result
    // 2, or code waiting for that value would wait forever.
    cloud.LoadFromCloud();
    Pump(*engine, [&] { return cloud.loadDataResult == 2; });
    EXPECT_EQ(cloud.loadDataResult, 2);
    EXPECT_TRUE(log->Contains("No data saved to the cloud yet..."));
    EXPECT_TRUE(cloud.loadedString.empty());
}

using CoreStoreTest = lumi::testing::CoreFixture;

TEST_F(CoreStoreTest, DayActionFiresOncePerInterval) {
    int fired = 0;
    // Builds a new object on each call and sets its fields before the first step, so the action
    // runs fully configured.
    auto make = [&] {
        auto* action = engine::GameObject::Create("daily")->AddComponent<DayAction>();
        action->actionName = "bonus";
        action->dayInterval = 1;
        action->onActionReached.Subscribe([&] { ++fired; });
        engine->Step(0.1f);
    };
    make();
    EXPECT_EQ(fired, 1);
    // The day is stored as a whole day number under the action's name. The second object finds it
    // there, since it shares nothing else with the first.
    EXPECT_EQ(services->store->GetPlayerDataInt("day_action_bonus"), platform::LocalDateTime::Now().DaysSinceEpoch());
    make();  // same day: not again
    EXPECT_EQ(fired, 1);
}

TEST_F(CoreStoreTest, StoredValueChangesByWholeNumbersAndNotifies) {
    StoredValue<float> value("stars", 3.0f);
    EXPECT_EQ(value.GetValue(), 0.0f);  // absent reads 0, not the default
    // Starts at a value the change cannot produce, so the last check fails if the callback did not
    // run.
    float seen = -1;
    value.onValueChanged = [&](float v) { seen = v; };
    // From 0, adding 2.7 gives 2: the fraction is dropped, not rounded up to 3, and the 3.0
    // default plays no part.
    value.ChangeValue(2.7f);
    EXPECT_FLOAT_EQ(value.GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(seen, 2.0f);
}

}  // namespace
