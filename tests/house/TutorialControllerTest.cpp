/*
 * Runs the guided tour in a loaded house and follows it through its reported lines, using button
 * clicks, stepped time and flags on the app. A tour begins once the house is loaded and the
 * tutorial flag is raised; it then ends either by finishing its steps or by being stopped from
 * outside, and both ways clear the flag.
 */
#include "house/TutorialController.h"

#include "house/HouseEventsFixture.h"

#include <gtest/gtest.h>

using namespace lumi;

namespace {

class TutorialControllerTest : public lumi::testing::HouseEventsFixture {};

TEST_F(TutorialControllerTest, OnTheFirstLaunchItWaitsForEachButtonAndSkipsAMissingOne) {
    // Goes in as the second step, between the two real buttons, and before loading so that the
    // house is built with it.
    sections.tutorial.insert(
        sections.tutorial.begin() + 1,
        HouseEventsReader::TutorialStep{"NoSuchButton", "Never shown", 3.0, 1.0f, true, {}, {0, 0}});
    LoadHouse();
    app->NeedTutorial = true;
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "no button 'NoSuchButton'"), 1);
    ASSERT_TRUE(StepUntil([&] { return !Reported("[tutorial] waiting").empty(); }, 5.0));
    EXPECT_EQ(Reported("[tutorial]"),
              (std::vector<std::string>{"[tutorial] waiting ActionBarButton \"Tap here to see what Lumi can do\""}));
    Seconds(10.0);  // it waits as long as it takes
    // Still the same single line after ten more seconds, so waiting has no timeout that moves the
    // tour on.
    EXPECT_EQ(Reported("[tutorial]").size(), 1u);

    ClickButton("ActionBarButton");  // opens the bar and moves the tour on
    EXPECT_EQ(Reported("[actionbar]"), (std::vector<std::string>{"[actionbar] open"}));
    ASSERT_TRUE(StepUntil([&] { return Reported("[tutorial]").size() == 2u; }, 5.0));
    EXPECT_EQ(Reported("[tutorial]")[1], "[tutorial] waiting Dance1Button \"Ask her for a dance\"");
    ClickButton("Dance1Button");
    ASSERT_TRUE(StepUntil([&] { return !Reported("[tutorial] done").empty(); }, 5.0));
    EXPECT_FALSE(app->NeedTutorial);
    EXPECT_GE(Where("[event] started Dance_1"), 0);
    EXPECT_TRUE(Reported("[tutorial] waiting NoSuchButton").empty());
}

TEST_F(TutorialControllerTest, NotTheFirstLaunchNoTour) {
    LoadHouse();
    Seconds(5.0);
    EXPECT_TRUE(Reported("[tutorial]").empty());
    EXPECT_TRUE(Reported("[timeline] Tutorial").empty());
}

TEST_F(TutorialControllerTest, ThePuzzleOpeningEndsTheTourAndClearsTheFlag) {
    LoadHouse();
    app->NeedTutorial = true;
    ASSERT_TRUE(StepUntil([&] { return !Reported("[tutorial] waiting").empty(); }, 5.0));
    // The tour is waiting for a click here, so the end must come from this flag: the timeline
    // reports stopped, not done.
    app->isAvatarPuzzle = true;
    Frames(2);
    EXPECT_FALSE(app->NeedTutorial);
    EXPECT_EQ(Reported("[timeline] Tutorial").back(), "[timeline] Tutorial stopped");
    EXPECT_TRUE(Reported("[tutorial] done").empty());
    EXPECT_FALSE(engine::GameObject::Find("HandPointer"));
}

}  // namespace
