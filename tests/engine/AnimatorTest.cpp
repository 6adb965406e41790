/*
 * Drives an Animator frame by frame on an Engine and checks the states, fades, parameters and
 * events it reports. The fixture attaches one to a new object with a small two-layer set and
 * records its events and state changes as they arrive. Tests start a state, move time on with
 * Steps and compare the records with values worked out from frame counts. The last test leaves the
 * fixture aside and looks at the default set that the avatar uses.
 */
#include "engine/Animator.h"
#include "engine/CaptureLogSink.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace lumi::engine;

namespace {

// Sixty steps make one second, so a duration in seconds times 60 gives the frames it takes.
constexpr float kFrame = 1.0f / 60.0f;

// Parsed once and shared as const, so no test can alter it for the next. The Idle of layer 1 uses
// a clip without events, which means that each IdleEvent recorded comes from layer 0.
std::shared_ptr<const AnimationLibrary> TestSet() {
    static const auto set = std::make_shared<const AnimationLibrary>(AnimationLibrary::Parse(R"({
      "layers": [{"index": 0, "name": "Base", "defaultState": "Idle"},
                 {"index": 1, "name": "Action", "defaultState": "Idle"}],
      "parameters": [{"name": "Walking", "type": "bool"}, {"name": "Pace", "type": "float"},
                     {"name": "Count", "type": "int"}, {"name": "Jump", "type": "trigger"}],
      "clips": [
        {"name": "idle", "length": 4.0, "events": [{"time": 0.1, "functionName": "IdleEvent", "intParameter": 0},
                                                   {"time": 4.0, "functionName": "IdleEvent", "intParameter": 1}]},
        {"name": "rest", "length": 1.0, "events": []},
        {"name": "walk", "length": 1.0, "events": []},
        {"name": "wave", "length": 2.5, "events": [{"time": 0.0, "functionName": "AnimationStarted", "intParameter": 11},
                                                   {"time": 2.5, "functionName": "AnimationEnd", "intParameter": 11,
                                                    "stringParameter": "bye"}]}
      ],
      "states": [
        {"name": "Idle", "layer": 0, "clip": "idle", "loop": true},
        {"name": "Movement", "layer": 0, "clip": "walk", "loop": true},
        {"name": "Idle", "layer": 1, "clip": "rest", "loop": true},
        {"name": "wave", "layer": 1, "clip": "wave", "loop": false}
      ]
    })",
                                                                                             "animator-test.json"));
    return set;
}

// An animator on a fresh object, recording its events with the engine time they came at.
class AnimatorTest : public testing::Test {
protected:
    // Holds its own copy of the event, so it stays valid after the callback has returned.
    struct Seen {
        AnimationEventInfo event;
        double at;
    };

    // The engine is a member and so exists before the object is created here. Each change is
    // stored as the state and its layer, such as "wave 1", which lets a whole sequence be compared
    // at once.
    void SetUp() override {
        animator = GameObject::Create("Lumi")->AddComponent<Animator>(TestSet());
        animator->onAnimationEvent.Subscribe([this](const AnimationEventInfo& e) {
            events.push_back({e, engine.Time().time});
        });
        animator->onStateChanged.Subscribe(
            [this](const std::string& state, int layer) { changes.push_back(state + " " + std::to_string(layer)); });
    }

    // Keeps the order of arrival, so index 0 is the first occurrence.
    std::vector<Seen> Named(const std::string& function) const {
        std::vector<Seen> found;
        for (const Seen& s : events)
            if (s.event.functionName == function) found.push_back(s);
        return found;
    }

    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }

    Engine engine;
    // Points to a component attached to the game object; the fixture does not delete it.
    Animator* animator = nullptr;
    std::vector<Seen> events;
    std::vector<std::string> changes;
};

TEST_F(AnimatorTest, OneShotFiresItsEventsOnceAndReturnsToIdle) {
    ASSERT_TRUE(animator->Play("wave", 1, 0.0f));
    EXPECT_EQ(animator->GetCurrentStateName(1), "wave");
    // Five seconds is twice the length of the clip, so an event that wrongly repeated would show
    // up.
    Steps(60 * 5);

    const std::vector<Seen> started = Named("AnimationStarted");
    ASSERT_EQ(started.size(), 1u);
    // One frame is about 0.0167 s, so the limit allows the first frame but not the second.
    EXPECT_LT(started[0].at, 0.02);  // the event at clip time 0 comes with the first frame
    const std::vector<Seen> ended = Named("AnimationEnd");
    ASSERT_EQ(ended.size(), 1u);
    // The clip ends at 2.5 s; the margin of 0.1 s either way leaves room for frame steps and
    // rounding.
    EXPECT_GE(ended[0].at, 2.4);
    EXPECT_LE(ended[0].at, 2.6);
    EXPECT_EQ(ended[0].event.intParameter, 11);
    EXPECT_EQ(ended[0].event.stringParameter, "bye");
    EXPECT_EQ(ended[0].event.state, "wave");
    EXPECT_EQ(ended[0].event.layer, 1);

    EXPECT_EQ(animator->GetCurrentStateName(1), "Idle");
    // The exact list also rules out a second return to Idle or any change on layer 0.
    EXPECT_EQ(changes, (std::vector<std::string>{"wave 1", "Idle 1"}));
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle") << "the other layer is untouched";
}

TEST_F(AnimatorTest, LoopingStateRepeatsItsEventsEveryCycle) {
    Steps(60 * 8 + 6);  // 8.1 s: idle's events at 0.1, 4.0, 4.1, 8.0, 8.1
    std::vector<int> idle;
    for (const Seen& s : Named("IdleEvent")) idle.push_back(s.event.intParameter);
    EXPECT_EQ(idle, (std::vector<int>{0, 1, 0, 1, 0}));
    // Normalised time counts completed passes and does not wrap: 8.1 s of a 4 s clip is 2.025, not
    // 0.025.
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(0), 8.1 / 4.0, 1e-3);
    EXPECT_TRUE(changes.empty()) << "a looping default state never ends";
}

TEST_F(AnimatorTest, CrossFadesLastTheirDuration) {
    // 0.25 s is 15 frames, so the fade is still running after 14 and over after one more.
    ASSERT_TRUE(animator->CrossFadeInFixedTime("Movement", 0.25f, 0));
    EXPECT_TRUE(animator->IsInTransition(0));
    // The target counts as the current state from the moment the fade starts, and the state being
    // left becomes the previous one until the fade ends.
    EXPECT_EQ(animator->GetCurrentStateName(0), "Movement");
    EXPECT_EQ(animator->GetPreviousStateName(0), "Idle");
    Steps(14);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_NEAR(animator->GetTransitionProgress(0), 14.0f / 15.0f, 1e-3f);
    Steps(1);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_EQ(animator->GetPreviousStateName(0), "");

    // Normalised: 0.75 of the 1 s walk being left is 0.75 s.
    ASSERT_TRUE(animator->CrossFade("Idle", 0.75f, 0));
    // 0.75 s is 45 frames. Measured against the 4 s idle clip instead, the fade would take 180, so
    // this tells the two readings apart.
    Steps(44);
    EXPECT_TRUE(animator->IsInTransition(0));
    Steps(1);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
}

TEST_F(AnimatorTest, StateLeftInAFadeFiresNoMoreEvents) {
    Steps(60 * 3 + 54);  // idle at 3.9 s, its IdleEvent 1 due at 4.0 and IdleEvent 0 at 4.1
    // Only the event at 0.1 s has come so far.
    ASSERT_EQ(Named("IdleEvent").size(), 1u);
    ASSERT_TRUE(animator->CrossFadeInFixedTime("wave", 0.5f, 1));
    ASSERT_TRUE(animator->CrossFadeInFixedTime("Movement", 0.5f, 0));
    // Twenty frames take idle from 3.9 to about 4.23 s, past both of its due events, while the
    // 30-frame fade is still running.
    Steps(20);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_NEAR(animator->LayerState(0)->fromTime, 3.9 + 20 * kFrame, 1e-3) << "it still plays under the fade";
    EXPECT_EQ(Named("IdleEvent").size(), 1u);
    // The fade on layer 1 began at the same moment, and the event at clip time 0 of the incoming
    // wave must come through.
    EXPECT_EQ(Named("AnimationStarted").size(), 1u) << "the state faded into reports from its start";
}

TEST_F(AnimatorTest, PlayKeepsAPlayingStateAndRestartsOthers) {
    ASSERT_TRUE(animator->Play("Movement", 0));
    Steps(30);
    // Without a time argument, a state that is already playing is left alone.
    ASSERT_TRUE(animator->Play("Movement", 0));
    EXPECT_NEAR(animator->GetCurrentStateTime(0), 0.5, 1e-4) << "already playing: goes on";
    ASSERT_TRUE(animator->Play("Movement", 0, 0.0f));
    EXPECT_EQ(animator->GetCurrentStateTime(0), 0.0) << "an explicit time restarts it";

    ASSERT_TRUE(animator->Play("Idle", 0, 0.75f));
    // The start time is normalised: 0.75 of the 4 s clip is 3 s.
    EXPECT_NEAR(animator->GetCurrentStateTime(0), 3.0, 1e-6);
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(0), 0.75f, 1e-6f);

    // Play cuts a fade short; -1 finds the state's layer.
    ASSERT_TRUE(animator->CrossFadeInFixedTime("wave", 1.0f, 1));
    ASSERT_TRUE(animator->Play("wave"));
    EXPECT_FALSE(animator->IsInTransition(1));
    EXPECT_EQ(animator->GetCurrentStateName(1), "wave");
}

TEST_F(AnimatorTest, UnknownStatesWarnOnceAndChangeNothing) {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    // Moves the layer away from time 0, so a failed call that reset it would be noticed.
    Steps(6);
    const double timeBefore = animator->GetCurrentStateTime(1);
    EXPECT_FALSE(animator->Play("Moonwalk", 1));
    EXPECT_FALSE(animator->CrossFade("Moonwalk", 0.5f, 1));
    EXPECT_FALSE(animator->CrossFadeInFixedTime("Movement", 0.5f, 1)) << "exists, but on another layer";
    EXPECT_FALSE(animator->Play("wave", 7));
    // The state and layer exist here; the time alone is refused.
    EXPECT_FALSE(animator->Play("wave", 1, std::numeric_limits<float>::quiet_NaN()));
    // Taken out before the checks, so the sink holds only what the five calls logged.
    Log::RemoveSink(sink);

    EXPECT_EQ(sink->Count(LogLevel::Warning, "\"Moonwalk\""), 2);
    EXPECT_EQ(sink->Count(LogLevel::Warning, "\"Movement\""), 1);
    EXPECT_EQ(sink->Count(LogLevel::Warning, "layer 7"), 1);
    // Each of the five refused calls gives one line: two for Moonwalk and one each for Movement,
    // layer 7 and the NaN time.
    EXPECT_EQ(sink->Lines().size(), 5u);
    EXPECT_EQ(animator->GetCurrentStateName(1), "Idle");
    EXPECT_EQ(animator->GetCurrentStateTime(1), timeBefore);
    EXPECT_FALSE(animator->IsInTransition(1));
    EXPECT_TRUE(changes.empty());
}

TEST_F(AnimatorTest, ClipEndingAHairShortStillPassesItsLastEvent) {
    // This start lies about a microsecond before the end at 2.5 s. After a step of the same size,
    // rounding can leave the time just below 2.5, where a strict comparison would miss the last
    // event.
    ASSERT_TRUE(animator->Play("wave", 1, 0.9999996f));
    engine.Step(1e-6f);
    EXPECT_EQ(Named("AnimationEnd").size(), 1u);
    EXPECT_EQ(animator->GetCurrentStateName(1), "Idle");
}

TEST_F(AnimatorTest, SpeedZeroFreezesEveryLayer) {
    ASSERT_TRUE(animator->Play("wave", 1, 0.0f));
    Steps(30);
    animator->speed = 0.0f;
    // Long enough for the wave to finish if it were still running.
    Steps(60 * 5);
    EXPECT_EQ(animator->GetCurrentStateName(1), "wave");
    EXPECT_NEAR(animator->GetCurrentStateTime(1), 0.5, 1e-4);
    EXPECT_TRUE(Named("AnimationEnd").empty());
    animator->speed = 1.0f;
    // At 0.5 s the clip has 2 s left, which is 120 frames; five more allow for rounding.
    Steps(125);
    EXPECT_EQ(Named("AnimationEnd").size(), 1u);
    EXPECT_EQ(animator->GetCurrentStateName(1), "Idle");
}

TEST_F(AnimatorTest, ListenerStartingAStateKeepsIt) {
    int replays = 0;
    animator->onAnimationEvent.Subscribe([&](const AnimationEventInfo& e) {
        // The counter goes up only on AnimationEnd, and only the first one replays, as otherwise
        // the state would restart without end. The call comes from inside the event, while the
        // animator is still dealing with the end of that run.
        if (e.functionName == "AnimationEnd" && replays++ == 0) animator->Play("wave", 1, 0.0f);
    });
    ASSERT_TRUE(animator->Play("wave", 1, 0.0f));
    // The first run ends at 2.5 s, so the replay is about half a second in. Three seconds later it
    // has ended too.
    Steps(60 * 3);
    EXPECT_EQ(animator->GetCurrentStateName(1), "wave") << "the end of the first run must not override the replay";
    Steps(60 * 3);
    EXPECT_EQ(animator->GetCurrentStateName(1), "Idle");
    EXPECT_EQ(Named("AnimationStarted").size(), 2u);
}

TEST_F(AnimatorTest, ParametersKeepTheirTypes) {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    animator->SetBool("Walking", true);
    animator->SetFloat("Pace", 1.5f);
    animator->SetInteger("Count", 3);
    animator->SetTrigger("Jump");
    EXPECT_TRUE(animator->GetBool("Walking"));
    EXPECT_EQ(animator->GetFloat("Pace"), 1.5f);
    EXPECT_EQ(animator->GetInteger("Count"), 3);
    // A trigger is read through GetBool and stays set until it is reset here.
    EXPECT_TRUE(animator->GetBool("Jump"));
    animator->ResetTrigger("Jump");
    EXPECT_FALSE(animator->GetBool("Jump"));
    // Correct use must log nothing, which also gives the counts below a clean start.
    EXPECT_TRUE(sink->Lines().empty());

    animator->SetFloat("Walking", 2.0f);  // wrong type
    animator->SetBool("Running", true);   // not in the set
    // Repeated on purpose, to show that an unknown name is reported once and not on every call.
    animator->SetBool("Running", true);
    animator->SetFloat("Pace", std::numeric_limits<float>::infinity());
    Log::RemoveSink(sink);
    EXPECT_TRUE(animator->GetBool("Walking"));
    EXPECT_FALSE(animator->GetBool("Running"));
    // The infinite value was refused and the earlier one kept.
    EXPECT_EQ(animator->GetFloat("Pace"), 1.5f);
    EXPECT_EQ(sink->Count(LogLevel::Warning, "\"Walking\""), 1);
    EXPECT_EQ(sink->Count(LogLevel::Warning, "\"Running\""), 1) << "once per name";
}

TEST_F(AnimatorTest, LayerWeightsAreClamped) {
    animator->SetLayerWeight(1, 0.4f);
    EXPECT_EQ(animator->GetLayerWeight(1), 0.4f);
    animator->SetLayerWeight(1, 3.0f);
    EXPECT_EQ(animator->GetLayerWeight(1), 1.0f);
    animator->SetLayerWeight(1, std::numeric_limits<float>::quiet_NaN());
    // NaN is ignored, so the weight keeps the clamped value from before.
    EXPECT_EQ(animator->GetLayerWeight(1), 1.0f);
    // A layer that does not exist reads as weight 0.
    EXPECT_EQ(animator->GetLayerWeight(5), 0.0f);
}

TEST(AnimatorDefaultSetTest, AvatarSetHasTheStatesTheAvatarUses) {
    Engine engine;
    // With no library passed in, the component uses the default set.
    Animator* animator = GameObject::Create("Lumi")->AddComponent<Animator>();
    EXPECT_EQ(animator->layerCount(), 3);
    EXPECT_TRUE(animator->HasState("Movement", 0));
    EXPECT_TRUE(animator->HasState("female-interact-greet", 1));
    EXPECT_FALSE(animator->HasState("female-interact-greet", 0));
    // Comparing the raw pointers shows that both calls hand out the same object instead of loading
    // the file again.
    EXPECT_EQ(Animator::DefaultLibrary().get(), Animator::DefaultLibrary().get()) << "read once";
    for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(animator->GetCurrentStateName(layer), "Idle");
}

}  // namespace
