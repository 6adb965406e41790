/*
 * Plays the daily gift through a launched app and checks what comes of it: the lines the commands
 * print, the balance and the stored keys. Launching again within a test starts the app anew over
 * the data the last run stored, which is how a later day, another time zone or a changed clock is
 * tried. A claim only begins the opening of the gift, so the tests step 70 frames before they look
 * for the payment.
 */
#include "platform/store/PlayerDataStore.h"
#include "rewards/BonusController.h"
#include "rewards/BonusPanelView.h"
#include "wardrobe/WardrobeAppFixture.h"

#include <cstdlib>
#include <ctime>

using namespace lumi;

namespace {

class BonusTest : public WardrobeAppFixture {
protected:
    ~BonusTest() override {
        // The app quits while the test's own zone still holds, so its shutdown does not run under
        // a different one.
        Quit();
        if (savedTz) setenv("TZ", savedTz->c_str(), 1);
        else unsetenv("TZ");
        // The C library may keep the old zone until tzset makes it read TZ again.
        tzset();
    }
    void Zone(const char* tz) {
        // Only the first call saves, so a test that changes zone twice does not save its own zone
        // over the original. The value is copied because setenv can invalidate the pointer getenv
        // returned.
        if (!savedTz) savedTz = std::getenv("TZ") ? std::string(std::getenv("TZ")) : std::string();
        setenv("TZ", tz, 1);
        tzset();
    }
    // The offset is counted from the real time, not from the previous launch, and is handed over
    // in the options as the app starts.
    void LaunchAt(long long offsetSeconds) {
        Launch([&](AppOptions& o) { o.clockOffsetSeconds = offsetSeconds; });
    }
    // The whole hours of the countdown a command printed, or -1.
    static int CountdownHours(const std::string& printed) {
        const std::string tag = "[bonus] next in ";
        const auto at = printed.find(tag);
        // stoi stops at the first character that is not a digit, so "23:59:58" after the tag gives
        // 23.
        return at == std::string::npos ? -1 : std::stoi(printed.substr(at + tag.size()));
    }
    std::optional<std::string> savedTz;
};

TEST_F(BonusTest, DayOnePaysOnceThatDayAndDayTwoTheNext) {
    Launch();
    EXPECT_EQ(Run("/bonus"), "[bonus] day 1 offered 20\n");
    Run("/claim");
    Frames(70);
    EXPECT_EQ(Lines("[bonus] day 1 paid 20 -> 20").size(), 1u) << output.str();
    // The leading 2 fits both 24 hours and 23 hours and some minutes, whichever the seconds since
    // the claim have left.
    EXPECT_NE(Run("/claim").find("[bonus] next in 2"), std::string::npos);
    EXPECT_EQ(Balance(), 20);

    // An hour more than a day: late enough for the next gift, too soon for the streak to start
    // over. The balance carries on from the first run, 20 + 30 = 50.
    LaunchAt(25 * 3600);
    EXPECT_EQ(Run("/bonus"), "[bonus] day 2 offered 30\n");
    Run("/claim");
    Frames(70);
    EXPECT_EQ(Lines("[bonus] day 2 paid 30 -> 50").size(), 1u) << output.str();
    EXPECT_EQ(app->Services().store->GetPlayerDataInt("ReceiveDailyIndex"), 2);
    EXPECT_FALSE(app->Services().store->GetPlayerDataString("LastReceiveDailyTime").empty());
    EXPECT_FALSE(app->Services().store->GetPlayerDataString(BonusController::kClaimUtcKey).empty());
}

TEST_F(BonusTest, ATapDuringTheOpeningIsIgnored) {
    Launch();
    Run("/claim");
    EXPECT_NE(Run("/claim").find("[notice] the gift is being opened"), std::string::npos);
    // A tap beside the gift during the opening must neither cancel the payment nor cause a second
    // one.
    BonusController::Instance()->TouchBakcground();
    Frames(70);
    EXPECT_EQ(Lines("[bonus] day 1 paid").size(), 1u);
    EXPECT_EQ(Balance(), 20);
}

TEST_F(BonusTest, NeitherAnotherZoneNorAClockMovedBackPaysEarly) {
    Zone("Pacific/Honolulu");  // UTC-10
    Launch();
    Run("/claim");
    Frames(70);
    ASSERT_EQ(Balance(), 20);
    // Twenty-four hours ahead on the wall clock, minutes later in fact.
    Zone("Pacific/Kiritimati");  // UTC+14
    // The wait is measured between instants, so only the seconds since the claim have passed and
    // 23:59 or 24:00 hours remain, whatever the local date says.
    Launch();
    const int hours = CountdownHours(Run("/claim"));
    EXPECT_TRUE(hours == 23 || hours == 24) << output.str();
    EXPECT_EQ(Balance(), 20);
    Zone("Pacific/Honolulu");
    // Now lies three hours before the claim, so the wait grows to 24 + 3 = 27 hours, less the
    // moments the test itself took.
    LaunchAt(-3 * 3600);
    const std::string back = Run("/claim");
    const int waiting = CountdownHours(back);
    EXPECT_TRUE(waiting == 26 || waiting == 27) << back;
    EXPECT_EQ(Balance(), 20);
}

// The first call shows a guide, the second finishes it and later ones change nothing. The done
// mark is stored per guide, so it outlives the relaunch while SwitchBalls can still be shown.
TEST_F(BonusTest, GuidesShowOnceAndStayDone) {
    Launch();
    EXPECT_EQ(Run("/guide TipSkipBall"), "[guide] TipSkipBall shown\n");
    EXPECT_EQ(Run("/guide TipSkipBall"), "[guide] TipSkipBall done\n");
    EXPECT_EQ(Run("/guide TipSkipBall"), "[guide] TipSkipBall already done\n");
    EXPECT_NE(Run("/guide Nope").find("[notice] no guide \"Nope\""), std::string::npos);
    Launch();
    EXPECT_EQ(Run("/guide TipSkipBall"), "[guide] TipSkipBall already done\n");
    EXPECT_EQ(Run("/guide SwitchBalls"), "[guide] SwitchBalls shown\n");
    EXPECT_TRUE(app->Services().store->GetPlayerDataBool("is_guide_TipSkipBall_done"));
}

TEST_F(BonusTest, TheClockCommandMovesEveryNow) {
    Launch();
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves out
    // the time, which differs on each run.
    EXPECT_EQ(Run("/clock").rfind("[clock] ", 0), 0u);
    EXPECT_EQ(Run("/clock 2d").rfind("[clock] ", 0), 0u);
    EXPECT_EQ(Run("/bonus"), "[bonus] day 1 offered 20\n");
    EXPECT_NE(Run("/clock soon").find("[notice] no clock offset \"soon\""), std::string::npos);
}

}  // namespace

namespace {

TEST_F(BonusTest, ThePanelOpensOnceTheHouseHasLoadedAndItsSlotsClaimAndClose) {
    Launch();
    auto* bonus = BonusController::Instance();
    ASSERT_NE(bonus, nullptr);
    auto* view = bonus->gameObject()->GetComponent<BonusPanelView>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StepUntil([&] { return bonus->IsShown(); })) << output.str();
    Frames(2);
    EXPECT_EQ(Lines("[bonus] day 1 offered 20").size(), 1u);
    ASSERT_EQ(view->slots.size(), 7u);
    ASSERT_TRUE(view->screen->activeInHierarchy());
    EXPECT_TRUE(view->slots[0].claim->IsInteractable());
    // A later day's claim button is switched off as an object, not merely made unclickable like
    // the one being opened.
    EXPECT_FALSE(view->slots[1].claim->gameObject()->activeSelf());
    ASSERT_TRUE(view->slots[0].claim->Click());
    Frames(2);
    EXPECT_FALSE(view->slots[0].claim->IsInteractable());  // opening: further taps do nothing
    Frames(70);
    EXPECT_EQ(Lines("[bonus] day 1 paid 20 -> 20").size(), 1u);
    EXPECT_FALSE(bonus->IsShown());
    // The controller reports itself hidden first; the view gets one more frame to switch its
    // screen off.
    Frames(1);
    EXPECT_FALSE(view->screen->activeSelf());
    EXPECT_EQ(Balance(), 20);
}

}  // namespace
