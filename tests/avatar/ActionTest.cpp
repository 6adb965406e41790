/*
 * Checks how the action controller turns requests into animation, facial morphs and remarks on
 * nearby objects. Each test calls the controller, steps the engine at 60 frames a second and then
 * reads the animator, the character's morphs or the reported lines. Timing is engine time, so the
 * frame counts and durations are chosen to fall just before and just after a change. The remark
 * tests add their own objects to the house, whose furniture the fixture has silenced.
 */
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarFixture.h"
#include "avatar/AvatarReferenceController.h"
#include "avatar/RemarkableObject.h"
#include "engine/Collider.h"
#include "core/ApplicationManager.h"
#include "engine/Animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumi::testing {
namespace {

using ::testing::ElementsAre;

class ActionTest : public AvatarFixture {
protected:
    engine::Animator& Anim() { return *lumi->GetComponent<engine::Animator>(); }
    // QueueAnimation only makes the routine; it has to be handed to StartRoutine to run.
    void Queue(const std::string& name, int layer) { action->StartRoutine(action->QueueAnimation(name, layer)); }
};

TEST_F(ActionTest, QueuedAnimationCrossFadesAfterATenthOverThreeQuartersOfTheLeftState) {
    Queue("wave", 1);
    // 5 frames are 0.083 s, short of the wait; the 2 further frames below make 0.117 s, just past
    // it.
    Frames(5);
    EXPECT_EQ(Anim().GetCurrentStateName(1), "Idle") << "waits 0.1 s first";
    Frames(2);
    EXPECT_EQ(Anim().GetCurrentStateName(1), "wave");
    EXPECT_TRUE(Anim().IsInTransition(1));
    // "Idle" on layer 1 plays the 1 s "rest" clip: the fade lasts 0.75 s of engine time.
    engine->Run(0.7, 1.0f / 60.0f);
    // The fade began about 0.1 s after the request, so 0.7 s more is still inside its 0.75 s and
    // the next 0.1 s carries it past the end.
    EXPECT_TRUE(Anim().IsInTransition(1));
    engine->Run(0.1, 1.0f / 60.0f);
    EXPECT_FALSE(Anim().IsInTransition(1));
    EXPECT_THAT(Reported("[anim]"), ElementsAre("[anim] wave 1"));
}

TEST_F(ActionTest, SeveralQueuedInARowTheLastToFireWins) {
    Queue("wave", 2);
    Frames(1);
    Queue("Idle", 2);
    Frames(3);
    // The requests come at frames 0, 1 and 4 and are reported in that order. Layers do not disturb
    // each other: layer 2 ends on its own last request while layer 1 plays the wave.
    action->PlayAnimation("wave", 1);
    engine->Run(0.3, 1.0f / 60.0f);
    EXPECT_EQ(Anim().GetCurrentStateName(2), "Idle");
    EXPECT_EQ(Anim().GetCurrentStateName(1), "wave");
    EXPECT_THAT(Reported("[anim]"), ElementsAre("[anim] wave 2", "[anim] Idle 2", "[anim] wave 1"));
}

TEST_F(ActionTest, UnknownAnimationWarnsOnceAndChangesNothing) {
    Queue("moonwalk", 1);
    engine->Run(0.5, 1.0f / 60.0f);
    EXPECT_EQ(WarningsContaining("moonwalk"), 1);
    EXPECT_EQ(Anim().GetCurrentStateName(1), "Idle");
    EXPECT_TRUE(Reported("[anim]").empty());
}

TEST_F(ActionTest, AnimatorStatesAtOnceAndFreezing) {
    // Unlike a queued animation, this switches within the call, with neither wait nor fade.
    action->PlayAnimatorState("yoga", 0);
    EXPECT_EQ(Anim().GetCurrentStateName(0), "yoga");
    EXPECT_FALSE(Anim().IsInTransition(0));
    engine->Run(1.0, 1.0f / 60.0f);
    // No step runs between this reading and the next, so the times must be exactly equal; a
    // restart would set the time back.
    double before = Anim().GetCurrentStateTime(0);
    action->PlayAnimatorState("yoga", 0);
    EXPECT_DOUBLE_EQ(Anim().GetCurrentStateTime(0), before) << "a playing state goes on";

    action->StopAnimation(0);
    EXPECT_EQ(Anim().GetCurrentStateName(0), "Idle");
    // Stopping does not restart Idle from its beginning but enters it three quarters through.
    EXPECT_NEAR(Anim().GetCurrentStateNormalizedTime(0), 0.75f, 1e-4f);

    // Freezes the layer's time while the engine goes on; PlayIdleAnimation lets it run again from
    // there.
    action->StopIdleAnimation();
    double frozen = Anim().GetCurrentStateTime(0);
    engine->Run(0.5, 1.0f / 60.0f);
    EXPECT_DOUBLE_EQ(Anim().GetCurrentStateTime(0), frozen);
    action->PlayIdleAnimation();
    engine->Run(0.5, 1.0f / 60.0f);
    EXPECT_GT(Anim().GetCurrentStateTime(0), frozen);
}

TEST_F(ActionTest, EmoteKeepsItsValueAndUnknownMorphsWarn) {
    auto* character = lumi->GetComponent<AvatarCharacter>();
    action->PlayEmote("smile", 80.0f, 5.0f);
    // 6 s is longer than the 5 s passed in, and the value still stands: here the duration does not
    // bring the morph back, as it does for QueueEmote.
    engine->Run(6.0, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(character->GetMorph("smile"), 80.0f);
    EXPECT_THAT(Reported("[emote]"), ElementsAre("[emote] smile 80 5"));

    // Morph names must match exactly, so the trailing dot makes this one unknown. A refused emote
    // is not reported either, which is why the count below stays at 1.
    action->PlayEmote("smile.", 0.0f, 5.0f);
    action->PlayEmote("tail", 1.0f, 1.0f);
    EXPECT_EQ(WarningsContaining("smile."), 1);
    EXPECT_EQ(WarningsContaining("tail"), 1);
    EXPECT_EQ(Reported("[emote]").size(), 1u);
}

TEST_F(ActionTest, QueuedEmoteFallsBackToZeroAfterItsTime) {
    auto* character = lumi->GetComponent<AvatarCharacter>();
    // The routine runs up to its first wait inside StartRoutine, so the morph is set before any
    // frame is stepped.
    action->StartRoutine(action->QueueEmote("sad", 40.0f, 1.0f));
    EXPECT_FLOAT_EQ(character->GetMorph("sad"), 40.0f);
    engine->Run(0.9, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(character->GetMorph("sad"), 40.0f);
    // Brings the total to 1.1 s, past the 1 s hold.
    engine->Run(0.2, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(character->GetMorph("sad"), 0.0f);
}

TEST_F(ActionTest, ClipEventsSetTheAnimationState) {
    struct Case {
        int end;
        character_animation_state expected;
    };
    for (Case c : {Case{1, character_animation_state::yoga_ended}, Case{11, character_animation_state::hiphopdance_end},
                   Case{23, character_animation_state::female_looking_around_end}}) {
        action->AnimationEnd(c.end);
        EXPECT_EQ(action->currentAnimationState, c.expected) << c.end;
    }
    EXPECT_TRUE(log->Contains("Animation End = hiphopdance_end"));
    action->AnimationStarted(40);
    EXPECT_TRUE(log->Contains("Animation Started = 40"));

    // Sets a state other than idle first, so that the check can show IdleEvent(2) leaving it
    // alone. Event 1 then notifies the subscribers, and event 0 sets the state to idle.
    action->AnimationStarted(11);
    action->IdleEvent(2);
    EXPECT_EQ(action->currentAnimationState, character_animation_state::hiphopdance_started);
    int idleEnds = 0;
    action->onIdleAnimationEnd.Subscribe([&] { ++idleEnds; });
    action->IdleEvent(1);
    EXPECT_EQ(idleEnds, 1);
    action->IdleEvent(0);
    EXPECT_EQ(action->currentAnimationState, character_animation_state::idle);
}

TEST_F(ActionTest, ClipsReportTheirNumbersAsTheyPlay) {
    // Here nobody calls the event methods: the playing clip fires them itself, the start by 0.2 s
    // and the end by 2.4 s.
    action->PlayAnimatorState("female_sit_down", 0);
    engine->Run(0.2, 1.0f / 60.0f);
    EXPECT_EQ(action->currentAnimationState, character_animation_state::female_sit_down);
    engine->Run(2.2, 1.0f / 60.0f);
    EXPECT_EQ(action->currentAnimationState, character_animation_state::female_sit_down_end);
}

// A test object that counts how often it is remarked on. It sets its own interactive flag when
// asked for its text; the flag is cleared once it is out of reach, and only then can it be
// remarked on again.
class Plant : public RemarkableObject {
public:
    std::string SelectDesciption() override {
        SetInteractiveState(true);
        ++remarks;
        return "What a " + gameObject()->name;
    }
    int remarks = 0;
};

Plant* MakePlant(const std::string& name, glm::vec3 where) {
    auto* object = engine::GameObject::Create(name);
    object->transform().SetPosition(where);
    // Lumi finds what is within reach through the collision world.
    auto* body = object->AddComponent<engine::Collider>();
    body->shape = engine::Collider::Shape::Sphere;
    body->radius = 0.1f;
    // The tests move a plant after creating it, so its collider must follow.
    body->moves = true;
    // Called after the shape and radius are set, so that the collider takes up the new values.
    body->ShapeChanged();
    return object->AddComponent<Plant>();
}

TEST_F(ActionTest, RemarksOnOneObjectAtATimeOnceEachWhileInReach) {
    std::vector<std::string> lookedAt;
    // Keeps only looks of exactly one second at a real target, so other look requests do not enter
    // the count.
    AvatarReferenceController::Instance()->setLookTarget = [&](engine::GameObject* target, float seconds) {
        if (target && seconds == 1.0f) lookedAt.push_back(target->name);
    };
    ApplicationManager::Instance()->currentSceneName = ApplicationManager::kHouseScene;
    glm::vec3 here = lumi->transform().position();
    // The distances are 1, 2 and 3.5, which puts the first two within reach and the cactus outside
    // it.
    auto* fern = MakePlant("fern", here + glm::vec3(1, 0, 0));
    auto* rose = MakePlant("rose", here + glm::vec3(0, 0, 2));
    auto* far = MakePlant("cactus", here + glm::vec3(0, 0, 3.5f));
    Frames(1);
    // Tests the sum because either plant may come first.
    EXPECT_EQ(fern->remarks + rose->remarks, 1) << "one remark per frame";
    EXPECT_EQ(far->remarks, 0);
    ASSERT_EQ(tts->requests.size(), 1u);
    ASSERT_TRUE(StepUntil([&] { return fern->remarks + rose->remarks == 2; }, 5.0));
    EXPECT_GE(tts->requests.size(), 2u);
    EXPECT_EQ(fern->remarks, 1);
    EXPECT_EQ(rose->remarks, 1);
    EXPECT_EQ(lookedAt.size(), 2u);
    // Waits for her to start before waiting for her to finish; otherwise the second wait could end
    // before the speech has begun.
    ASSERT_TRUE(StepUntil([&] { return speech->isAvatarSpeaking; }, 1.0));
    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 5.0));
    Frames(30);
    EXPECT_EQ(fern->remarks + rose->remarks, 2) << "no second remark while she stays";

    // Leaving resets the plant in a single frame, even though rose has stayed in reach all along.
    fern->transform().SetPosition(here + glm::vec3(10, 0, 0));
    ASSERT_FALSE(speech->isAvatarSpeaking);
    Frames(1);
    EXPECT_FALSE(fern->InteractiveState()) << "out of reach: reset";
    fern->transform().SetPosition(here + glm::vec3(1, 0, 0));
    ASSERT_TRUE(StepUntil([&] { return fern->remarks == 2; }, 1.0)) << "remarked again after coming back";
}

TEST_F(ActionTest, NoRemarkWhileFrozen) {
    auto* app = ApplicationManager::Instance();
    app->currentSceneName = ApplicationManager::kHouseScene;
    Frames(1);
    app->isFrozen = true;
    auto* fern = MakePlant("fern", lumi->transform().position() + glm::vec3(1, 0, 0));
    auto* away = MakePlant("away", lumi->transform().position() + glm::vec3(8, 0, 0));
    // Marked by hand and 8 away, beyond reach: without the freeze its flag would be cleared, as
    // fern's is in the test above.
    away->SetInteractiveState(true);
    Frames(10);
    EXPECT_EQ(fern->remarks, 0);
    EXPECT_TRUE(away->InteractiveState()) << "nothing is reset while frozen";
}

}  // namespace
}  // namespace lumi::testing
