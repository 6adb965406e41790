/*
 * Runs house events through their stages, from the start through moving and acting to `none`, and
 * checks when they may start, how they end and what they print. Bare events show the common path,
 * while a shipped playable and a speaking event show what their kinds add. Time moves only when a
 * test steps frames, so a stage read right after a call shows that call's direct effect. Most
 * tests first wait 5.5 s to get past the five-second retrigger time.
 */
#include "house/InteractableBase.h"

#include "engine/PlayableDirector.h"
#include "house/HouseEventsFixture.h"
#include "house/InteractivePlayable.h"
#include "house/InteractiveSpeaking.h"

#include <gtest/gtest.h>

using namespace lumi;

namespace {

class InteractableBaseTest : public lumi::testing::HouseEventsFixture {
protected:
    // A bare event of its own: no place, no animation, no music.
    template <typename T = InteractableBase>
    T* Bare(const std::string& name) {
        // The `template` keyword is needed because the call depends on T. The frame stepped below
        // gives the new component its start before a test uses it.
        auto* object = engine::GameObject::Create(name);
        auto* event = object->template AddComponent<T>();
        event->EventName = name;
        Frames(1);
        return event;
    }
};

TEST_F(InteractableBaseTest, ABareEventRunsEveryStageInAFewFramesUnderItsSentName) {
    LoadHouse();
    auto* event = Bare("Jack Box Fun");
    Seconds(5.5);
    ASSERT_TRUE(event->StartInteractiveAction());
    EXPECT_EQ(event->isInteractiveDoing, InteractiveStage::moving);
    EXPECT_TRUE(manager->IsDoingInteractive());
    // With nowhere to walk, nothing to play and nothing to say, the stages follow each other
    // within about a dozen frames.
    ASSERT_TRUE(StepUntil([&] { return event->isInteractiveDoing == InteractiveStage::none; }, 0.2));
    EXPECT_FALSE(manager->IsDoingInteractive());
    // The spaces of the name are sent as underscores. The full list is compared, so a stage that
    // reported twice would fail.
    EXPECT_EQ(Reported("[event]"),
              (std::vector<std::string>{"[event] started Jack_Box_Fun", "[event] ended Jack_Box_Fun"}));
}

TEST_F(InteractableBaseTest, RetriggerCountsFromTheStartWhenStoppedAndFromTheEndWhenItEnded) {
    LoadHouse();
    // With a retrigger time of 5 s, a run stopped after 1 s is ready 5 s after its start, while a
    // run that ended by itself after 1 s is ready at 1 + 5 = 6 s.
    struct Case {
        bool stopIt;
        double earliest;  // seconds after its start
    };
    for (const Case c : {Case{true, 5.0}, Case{false, 6.0}}) {
        InteractableBase* event = Bare(c.stopIt ? "Stopped" : "Ended");
        // The animation keeps the event acting long enough to be stopped in the middle, one second
        // after its start.
        event->AnimationName = "female_sit_down";  // about 3 s of acting
        Seconds(5.5);
        ASSERT_TRUE(event->StartInteractiveAction());
        const double started = engine->Time().time;
        if (c.stopIt) {
            Seconds(1.0);
            event->StopInteractiveAction();
        } else {
            ASSERT_TRUE(StepUntil([&] { return event->isInteractiveDoing == InteractiveStage::none; }, 10.0));
            Seconds(1.0);
            event->lastEndTime = started + 1.0;  // as if it had ended by itself 1 s in
        }
        // Checks every frame that the event still refuses, up to 0.05 s before the expected
        // moment. The 0.1 s after the loop then carry it just past that moment, so the wait is
        // pinned from both sides.
        while (engine->Time().time - started < c.earliest - 0.05) {
            ASSERT_FALSE(event->isTrigerableInteractive()) << "at " << engine->Time().time - started;
            Frames(1);
        }
        Seconds(0.1);
        EXPECT_TRUE(event->isTrigerableInteractive()) << event->RefusalReason();
    }
}

TEST_F(InteractableBaseTest, EachConditionRefusesWithItsReason) {
    LoadHouse();
    auto* other = Bare("Other");
    auto* event = Bare("Picky");
    Seconds(5.5);
    // `set` writes the condition on the event and `world` brings about the state that breaks it;
    // where the house as loaded already breaks it, `world` does nothing.
    struct Case {
        std::function<void(InteractiveCondition&)> set;
        std::function<void()> world;
        const char* reason;
    };
    const Case cases[] = {
        {[](InteractiveCondition& c) { c.isDependsChatWindow = true; }, [&] { app->isAvatarChatting = true; },
         "the chat panel is open"},
        {[](InteractiveCondition& c) { c.isDependsShopWindow = true, c.shopWindowOpenState = true; }, [] {},
         "the wardrobe is closed"},
        {[](InteractiveCondition& c) { c.isDependsPuzzleWindow = true; }, [&] { app->isAvatarPuzzle = true; },
         "the puzzle is open"},
        {[](InteractiveCondition& c) { c.isDependsOnMoving = true, c.movingState = true; }, [] {},
         "Lumi is not walking"},
        {[](InteractiveCondition& c) {
             c.isDependsOnAnimationState = true, c.triggable_state = character_animation_state::yoga_started;
         },
         [] {}, "Lumi's animation is idle, not yoga_started"},
        {[](InteractiveCondition&) {}, [&] { ASSERT_TRUE(other->StartInteractiveAction()); },
         "another event is running"},
    };
    for (const Case& c : cases) {
        // Starts again from an empty condition, so a reason can come only from the case at hand.
        event->eventTrigerableCondition = {};
        c.set(event->eventTrigerableCondition);
        c.world();
        EXPECT_EQ(event->RefusalReason(), c.reason);
        // Asking for the reason is not enough: the start itself must refuse too.
        EXPECT_FALSE(event->StartInteractiveAction());
        // Puts the flags back for the next case. The event started by the last case is left
        // running, which the check after the loop relies on.
        app->isAvatarChatting = app->isAvatarPuzzle = false;
    }
    // No frame has been stepped since Other started, so it is still running, and only this
    // permission lets the second event in.
    event->eventTrigerableCondition.isStartableWithOther = true;
    EXPECT_TRUE(event->StartInteractiveAction());  // beside the other one
}

TEST_F(InteractableBaseTest, APlayableWaitsForAnIdleEndAndAStopEndsItsRunOnce) {
    LoadHouse();
    auto* playable = Event("Happy Spin");
    ASSERT_TRUE(playable);
    auto* director = playable->gameObject()->GetComponent<engine::PlayableDirector>();
    ASSERT_TRUE(director);
    // Clears the shipped conditions, and the next line fixes the retrigger time, so that the 5.5 s
    // waits are enough whatever the house file says.
    playable->eventTrigerableCondition = {};
    playable->RetrigerableTime = 5.0f;
    Seconds(5.5);
    ASSERT_TRUE(playable->StartInteractiveAction()) << playable->RefusalReason();
    ASSERT_TRUE(StepUntil([&] { return playable->isInteractiveDoing == InteractiveStage::acting; }, 1.0));
    Seconds(0.5);
    EXPECT_FALSE(director->IsPlaying());  // never at once
    // Invoked by hand to choose the moment: acting alone does not start the timeline, which waits
    // for the idle animation to end.
    action->onIdleAnimationEnd.Invoke();
    Frames(2);
    ASSERT_TRUE(director->IsPlaying()) << ::testing::PrintToString(happenings);
    // Her animator stands still while the timeline moves her, and must run again afterwards, or
    // she would stay frozen.
    EXPECT_EQ(lumi->GetComponent<engine::Animator>()->speed, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return playable->isInteractiveDoing == InteractiveStage::none; }, 5.0));
    EXPECT_EQ(lumi->GetComponent<engine::Animator>()->speed, 1.0f);
    EXPECT_EQ(Reported("[event] ended Happy_Spin").size(), 1u);

    // Stopped while it waits for the idle end: done at once, and free to start again later.
    Seconds(5.5);
    ASSERT_TRUE(playable->StartInteractiveAction());
    ASSERT_TRUE(StepUntil([&] { return playable->isInteractiveDoing == InteractiveStage::acting; }, 1.0));
    manager->StopAllEvent();
    // Read with no frame in between, so the stop has to take effect within the call.
    EXPECT_EQ(playable->isInteractiveDoing, InteractiveStage::none);
    // The signal the stopped run was waiting for comes late; it must neither start the timeline
    // nor end the event again.
    action->onIdleAnimationEnd.Invoke();
    Seconds(3.0);
    EXPECT_FALSE(director->IsPlaying());
    EXPECT_EQ(Reported("[event] stopped Happy_Spin").size(), 1u);
    EXPECT_EQ(Reported("[event] ended Happy_Spin").size(), 1u);  // no second end from the old run
    Seconds(5.5);
    ASSERT_TRUE(playable->StartInteractiveAction());
    ASSERT_TRUE(StepUntil([&] { return playable->isInteractiveDoing == InteractiveStage::acting; }, 1.0));
    action->onIdleAnimationEnd.Invoke();
    Frames(2);
    ASSERT_TRUE(director->IsPlaying());
    manager->StopAllEvent();  // stopped mid-timeline: timeline over, her animator going again
    EXPECT_FALSE(director->IsPlaying());
    // A stop in the middle skips the timeline's normal end, so it has to restore the animator
    // speed itself.
    EXPECT_EQ(lumi->GetComponent<engine::Animator>()->speed, 1.0f);
    EXPECT_TRUE(manager->workingList.empty());
}

TEST_F(InteractableBaseTest, ASpeakingEventSaysALineAndEndsWhenSheIsSilent) {
    LoadHouse();
    auto* speaking = Bare<InteractiveSpeaking>("Chatter");
    speaking->speakingText = {"Hello house."};
    Seconds(5.5);
    ASSERT_TRUE(speaking->StartInteractiveAction());
    ASSERT_TRUE(StepUntil([&] { return speaking->isInteractiveDoing == InteractiveStage::none; }, 10.0));
    // Where gives -1 for a line that was never printed, and -1 would pass the order check below,
    // so its presence is checked first.
    ASSERT_GE(Where("[say] Hello house."), 0);
    EXPECT_LT(Where("[say] Hello house."), Where("[event] ended Chatter"));
}

}  // namespace
