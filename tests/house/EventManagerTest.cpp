/*
 * Tests how the event manager starts, stops and spaces out Lumi's strolls, dances and yoga. Most
 * tests load the house, let time pass so that earlier starts no longer block new ones, trigger an
 * action and read the lines the fixture has reported. Running events are found in workingList,
 * while eventList holds the candidates gathered from components. Reported lines pile up over a
 * whole test, so counts are compared with earlier ones.
 */
#include "house/EventManager.h"

#include "core/MusicRequested.h"

#include "house/GroundTapped.h"
#include "house/HouseEventsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumi;

namespace {

class EventManagerTest : public lumi::testing::HouseEventsFixture {};

TEST_F(EventManagerTest, AloneSheStrollsEveryCycleAndNotWhileAnEventRuns) {
    // Set before LoadHouse so that the house is built with the shorter cycle. No stroll may appear
    // at 3.5 s, and exactly one by 4.5 s.
    sections.WalkingTimeCycle = 4.0f;
    LoadHouse();
    // The cat asking for a caress would stop the yoga wherever her strolls happen to take her.
    auto* cat = engine::GameObject::Find("Cat");
    ASSERT_NE(cat, nullptr);
    cat->SetActive(false);
    Seconds(3.5);
    EXPECT_TRUE(Reported("[event] stroll").empty());
    Seconds(1.0);
    auto strolls = Reported("[event] stroll WalkingPoint_");
    ASSERT_EQ(strolls.size(), 1u);
    // The stroll line comes first, then her walk to that point.
    const int stroll = Where("[event] stroll");
    ASSERT_GE(stroll, 0);
    // Makes sure a following line exists before it is read by index.
    ASSERT_LT(stroll + 1, static_cast<int>(happenings.size()));
    // rfind with position 0 matches only at the start of the string, which makes this a prefix
    // test.
    EXPECT_EQ(happenings[stroll + 1].rfind("[walk] ", 0), 0u) << happenings[stroll + 1];

    // With yoga running past the next cycle, the stroll waits for its end.
    ASSERT_TRUE(StepUntil([&] { return !movement->isAvatarMoving; }, 10.0));
    Seconds(5.0);  // past the retrigger time of yoga's first possible start
    ASSERT_TRUE(manager->DoActionYoga());
    const auto before = Reported("[event] stroll").size();
    // Below zero means the next stroll is due. Yoga is still running then, so the count must stay
    // as it was through the following second.
    ASSERT_TRUE(StepUntil([&] { return manager->lastWalkingTime < 0.0f; }, 10.0));
    Seconds(1.0);
    EXPECT_EQ(Reported("[event] stroll").size(), before);
    manager->StopAllEvent();
    Frames(1);
    EXPECT_EQ(Reported("[event] stroll").size(), before + 1);  // the first frame with nothing running
}

TEST_F(EventManagerTest, ANamedActionStopsTheRunningOneAndTheBarFlipsWithEachButton) {
    LoadHouse();
    std::vector<std::string> music;
    auto listening =
        engine->Events().Subscribe<MusicRequested>([&](const MusicRequested& m) { music.push_back(m.name); });
    // Outlasts the 5 s retrigger time named in the refusal below, so that the first dance is not
    // turned down.
    Seconds(5.5);
    ASSERT_TRUE(manager->DoDance1Action());
    ASSERT_TRUE(
        StepUntil([&] { return manager->workingList[0]->isInteractiveDoing == InteractiveStage::acting; }, 10.0));
    ClickButton("ActionBarButton");
    EXPECT_EQ(Reported("[actionbar]"), (std::vector<std::string>{"[actionbar] open"}));
    ClickButton("YogaButton");
    // Starting an action from the bar also closes it, which is why one press of each button gives
    // open and then closed.
    EXPECT_EQ(Reported("[actionbar]"), (std::vector<std::string>{"[actionbar] open", "[actionbar] closed"}));
    // A line that was never reported has a negative position, which would pass the order check
    // below, so its presence is checked first.
    EXPECT_GE(Where("[event] stopped Dance_1"), 0);
    EXPECT_LT(Where("[event] stopped Dance_1"), Where("[event] started Yoga"));
    ASSERT_EQ(manager->workingList.size(), 1u);
    EXPECT_EQ(manager->workingList[0]->EventName, "Yoga");
    // Each asks for its track once it acts there; the stopped dance's music stops with it.
    ASSERT_TRUE(
        StepUntil([&] { return manager->workingList[0]->isInteractiveDoing == InteractiveStage::acting; }, 10.0));
    EXPECT_EQ(music, (std::vector<std::string>{"dance", "", "yoga"}));

    // A direct start within yoga's retrigger time is refused, naming why.
    ASSERT_FALSE(manager->DoActionYoga());
    EXPECT_GE(Where("[notice] Yoga cannot start now: it ran less than 5 s ago"), 0);
    // Even a refused start ends what was running, so the list is empty instead of still holding
    // the earlier yoga.
    EXPECT_TRUE(manager->workingList.empty());
}

TEST_F(EventManagerTest, AFloorTapAWalkThatAsksAndTheChatPanelOpeningStopEveryEvent) {
    LoadHouse();
    Seconds(5.5);
    // One way of taking over from a running event; what names it in failure messages.
    struct Case {
        const char* what;
        std::function<void()> takeOver;
    };
    const Case cases[] = {
        {"floor tap",
         [&] {
             engine->Events().Raise(GroundTapped{{0.0f, 0.0f, 1.0f}});
         }},
        {"walk", [&] { movement->MoveToLocation(glm::vec3(1.0f, 0.0f, 1.0f), true); }},
        {"chat panel", [&] { app->isAvatarChatting = true; }},
    };
    int stopped = 0;
    for (const Case& c : cases) {
        // Cleared each round so that the chat panel case sees the flag change from false to true.
        app->isAvatarChatting = false;
        // Each round starts the same dance, so its retrigger time has to pass first.
        Seconds(5.5);
        ASSERT_TRUE(manager->DoHiphopDance()) << c.what;
        Seconds(0.3);
        c.takeOver();
        Frames(2);
        EXPECT_FALSE(manager->IsDoingInteractive()) << c.what;
        // Reported lines are never cleared here, so the expected total rises with each case: 1, 2,
        // 3. The increment inside the macro is fine because EXPECT_EQ evaluates its arguments
        // once.
        EXPECT_EQ(Reported("[event] stopped Hiphop_Dance").size(), static_cast<std::size_t>(++stopped)) << c.what;
    }
    // Opening the panel stops events once; with it open, an asked-for dance still starts.
    Seconds(5.5);
    // The flag is still true from the last case, so this dance starts with the panel already open.
    EXPECT_TRUE(manager->DoHiphopDance());
    Frames(3);
    EXPECT_TRUE(manager->IsDoingInteractive());
}

TEST_F(EventManagerTest, OwnComponentsStandInTheListTwiceAndAnEndTwiceRemovesOnce) {
    LoadHouse();
    auto* object = engine::GameObject::Create("Manager");
    auto* own = object->AddComponent<InteractableBase>();
    auto* named = object->AddComponent<InteractableBase>();
    auto* child = engine::GameObject::Create("Child");
    child->transform().SetParent(&object->transform(), false);
    auto* childEvent = child->AddComponent<InteractableBase>();
    auto* other = object->AddComponent<EventManager>();
    // Assigned before the first frame builds the list. A component used as a named action is left
    // out of the list, although it sits on the same object as the one counted twice.
    other->YogaAction = named;
    Frames(1);  // its start builds the list

    // Entries are handles, so the pointers they hold are compared.
    auto count = [&](InteractableBase* e) {
        return std::count_if(other->eventList.begin(), other->eventList.end(),
                             [e](const auto& entry) { return entry.Get() == e; });
    };
    EXPECT_EQ(count(own), 2);
    EXPECT_EQ(count(childEvent), 1);
    EXPECT_EQ(count(named), 0);

    other->InteractiveStarted(own);
    other->InteractiveStarted(childEvent);
    Seconds(1.0);
    other->InteractiveEnded(own);
    const double first = other->lastTrigerTime;
    Seconds(1.0);
    // Ending an event that has already left the list still renews lastTrigerTime, but must not
    // remove childEvent, which is still running.
    other->InteractiveEnded(own);
    EXPECT_GT(other->lastTrigerTime, first);
    ASSERT_EQ(other->workingList.size(), 1u);
    EXPECT_EQ(other->workingList[0].Get(), childEvent);
}

TEST_F(EventManagerTest, RandomModeStartsHerOwnEventsWhileTheChatIsClosed) {
    sections.isRandomActionMode = true;
    LoadHouse();
    ASSERT_TRUE(StepUntil([&] { return !Reported("[event] started").empty(); }, 40.0));
    const std::string first = Reported("[event] started")[0];
    // None of these may be the first event that random mode starts by itself. Later starts are not
    // checked.
    for (const char* named : {"Yoga", "Dance_1", "Dance_2", "Dance_3", "Hiphop_Dance", "Cat_Caress"})
        EXPECT_NE(first, std::string("[event] started ") + named);
}

}  // namespace
