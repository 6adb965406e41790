/*
 * Plays timelines written as JSON through a PlayableDirector and checks their effect on objects,
 * sounds and buttons. Load parses the text, reads it into tracks and binds these to objects by
 * name, so a test creates its objects first, then calls Load, then Play. Seconds advances the
 * engine frame by frame, and the director's state changes arrive as TimelineChanged events that
 * the fixture collects as text. Pausing, resuming and stopping are checked both when asked for
 * from outside and when a clip or the timeline's end causes them.
 */
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/JsonReader.h"
#include "engine/PlayableDirector.h"
#include "engine/TimelineChanged.h"
#include "engine/TimelineReader.h"
#include "engine/UIButtonTrack.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace lumi::engine;

namespace {

constexpr float kFrame = 1.0f / 60;

class PlayableDirectorTest : public ::testing::Test {
protected:
    PlayableDirectorTest() {
        // Holding the connection in a member keeps the subscription for the whole test. Each event
        // becomes one string such as "Test playing", so order and repeats can be compared in one
        // go.
        changes = engine.Events().Subscribe<TimelineChanged>(
            [this](const TimelineChanged& e) { states.push_back(e.name + " " + e.state); });
        director = GameObject::Create("Player")->AddComponent<PlayableDirector>();
        director->timelineName = "Test";
        engine.Step(kFrame);
    }

    // Reads `json` into the director, bound to the objects of this test by name.
    void Load(const std::string& json) {
        director->tracks = TimelineReader::Read(JsonReader::Parse(json, "test.json").Root());
        // Bind looks up objects and sounds through the two functions given here and returns the
        // names it could not resolve. Objects are searched at this moment, which is why they must
        // exist before Load; "beep" is the only sound known.
        missing = TimelineReader::Bind(
            director->tracks, [](const std::string& name) { return GameObject::Find(name); },
            [this](const std::string& name) -> std::shared_ptr<const AudioClip> {
                return name == "beep" ? beep : nullptr;
            });
    }
    void Seconds(double seconds) {
        // Adding 0.5 rounds to whole frames: 0.25 s is 15 steps.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.Step(kFrame);
    }
    Button* MakeButton(const std::string& name) {
        auto* rect = RectTransform::Create(name);
        return rect->gameObject()->AddComponent<Button>();
    }
    static GameObject* Child(GameObject* parent, const std::string& name) {
        Transform* found = parent->transform().Find(name);
        // A destroyed object may still be found under its parent, so one that is no longer alive
        // counts as absent.
        return found && found->gameObject()->IsAlive() ? found->gameObject() : nullptr;
    }

    // Comes first among the members, so it is built before and destroyed after the connection made
    // on its events.
    Engine engine;
    Connection changes;
    std::vector<std::string> states;
    PlayableDirector* director = nullptr;
    std::vector<std::string> missing;
    std::shared_ptr<const AudioClip> beep = AudioClip::FromFloat("beep", 1000, std::vector<float>(10000, 0.1f));
};

TEST_F(PlayableDirectorTest, PlaysPausesResumesStopsAndEndsWithOneLineEach) {
    GameObject::Create("Box");
    Load(R"({"tracks": [{"kind": "animation", "binding": "Box",
             "clips": [{"start": 0, "duration": 1, "keys": [{"time": 1, "position": [0, 1, 0]}]}]}]})");
    // The timeline is as long as its last clip's end: 0 + 1.
    EXPECT_DOUBLE_EQ(director->duration(), 1.0);
    director->Play();
    EXPECT_TRUE(director->IsPlaying());
    Seconds(0.25);
    director->Pause();
    EXPECT_FALSE(director->IsPlaying());
    const double heldAt = director->time();
    Seconds(1.0);
    EXPECT_DOUBLE_EQ(director->time(), heldAt);  // a paused timeline does not move
    director->Resume();
    // With the 0.25 s played before the pause this passes the end at 1 s, so the timeline stops by
    // itself and reports "ended", not "stopped".
    Seconds(1.0);
    EXPECT_EQ(director->state(), PlayableDirector::PlayState::Stopped);
    // Playing after the end starts afresh: the event says "playing", not "resumed".
    director->Play();
    director->Stop();
    director->Stop();  // stopping a stopped timeline says nothing
    EXPECT_EQ(states, (std::vector<std::string>{"Test playing", "Test paused", "Test resumed", "Test ended",
                                                "Test playing", "Test stopped"}));
}

TEST_F(PlayableDirectorTest, AnimationKeysMoveTheBoundObjectAndHoldTheLastKey) {
    auto* box = GameObject::Create("Box");
    box->transform().localPosition = {2, 0, 0};
    Load(R"({"tracks": [{"kind": "animation", "binding": "Box", "clips": [{"start": 0, "duration": 2,
             "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [0, 1, 0], "scale": [2, 2, 2]}]}]}]})");
    director->Play();
    Seconds(0.5);
    // Halfway between the keys at 0 and 1 s; the tolerance covers a frame or so of motion.
    EXPECT_NEAR(box->transform().localPosition.y, 0.5f, 0.03f);
    // Scale has one key: held from the start, not eased from the rest value.
    EXPECT_FLOAT_EQ(box->transform().localScale.x, 2.0f);
    Seconds(2.0);
    // The clip has been over for half a second, yet the object keeps the last key. The x of 0
    // shows that keys replace the rest position of 2 rather than add to it.
    EXPECT_FLOAT_EQ(box->transform().localPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(box->transform().localPosition.x, 0.0f);
}

TEST_F(PlayableDirectorTest, AudioLevelIsTheWeightedSumOfItsClips) {
    auto* speaker = GameObject::Create("Speaker");
    auto* source = speaker->AddComponent<AudioSource>();
    // Two clips overlapping over 1..2 s, cross-fading there; the second ends at 4 s.
    Load(R"({"tracks": [{"kind": "audioLevel", "binding": "Speaker", "clips": [
             {"start": 0, "duration": 2, "easeOut": 1, "volume": 1},
             {"start": 1, "duration": 3, "easeIn": 1, "volume": 0.5}]},
             {"kind": "audio", "binding": "Speaker", "clips": [{"start": 0, "duration": 5, "sound": "beep"}]}]})");
    director->Play();
    // Play already applies the tracks at time 0, before any engine step.
    EXPECT_FLOAT_EQ(source->volume, 1.0f);  // one clip at full weight, from the first frame
    EXPECT_TRUE(source->isPlaying());
    Seconds(1.5);
    EXPECT_NEAR(source->volume, 0.75f, 0.01f);  // weights 0.5 and 0.5 of volumes 1 and 0.5
    Seconds(1.0);
    // At 2.5 s the first clip is over and the second has eased in fully, leaving its own volume of
    // 0.5.
    EXPECT_NEAR(source->volume, 0.5f, 0.01f);
    // Brings the time to 4.25 s: past the last level clip at 4 s, but before the sound clip's end
    // at 5 s, so the timeline is still running.
    Seconds(1.75);
    EXPECT_FLOAT_EQ(source->volume, 0.0f);  // no level clip plays
    director->Stop();
    EXPECT_FALSE(source->isPlaying());  // the sound ends with its timeline
}

TEST_F(PlayableDirectorTest, ButtonClipWaitsForItsPressKeepingHandAndCaption) {
    Button* button = MakeButton("YogaButton");
    // Set before Play so that the end of the test can tell whether the clip restores the old
    // value.
    button->interactable = false;
    Load(R"({"tracks": [{"kind": "button", "binding": "YogaButton", "clips": [{"start": 0, "duration": 4,
             "hand": [10, 20], "caption": "Tap for yoga", "pauseTimeDelay": 2}]}]})");
    std::vector<std::string> waits;
    // The connection object stays alive to the end of the test, as it holds the listener.
    auto waiting = director->waitingForButton.Connect(
        [&](const std::string& name, const std::string& caption) { waits.push_back(name + " " + caption); });
    director->Play();
    EXPECT_TRUE(button->interactable);  // usable during its clip
    Seconds(1.9);
    EXPECT_TRUE(director->IsPlaying());
    // Reaches 2.1 s of played frames, just past the delay of 2 s, where the clip pauses the whole
    // timeline.
    Seconds(0.2);
    ASSERT_EQ(director->state(), PlayableDirector::PlayState::Paused);
    EXPECT_NEAR(director->time(), 2.0, 0.05);
    Seconds(5.0);  // it waits as long as it takes
    EXPECT_EQ(director->state(), PlayableDirector::PlayState::Paused);
    // Hand and caption must outlast this pause, because it is the clip's own wait; the next test
    // covers a pause from elsewhere.
    GameObject* hand = Child(button->gameObject(), "HandPointer");
    GameObject* caption = Child(button->gameObject(), "TextPanelRect");
    ASSERT_TRUE(hand && caption);
    EXPECT_EQ(caption->GetComponentInChildren<Text>()->text, "Tap for yoga");
    EXPECT_EQ(waits, (std::vector<std::string>{"YogaButton Tap for yoga"}));

    // The press resumes the timeline inside the click itself, with no step in between.
    ASSERT_TRUE(button->Click());
    EXPECT_TRUE(director->IsPlaying());
    // From 2 s this leads to about 3.5 s, still inside the clip that ends at 4 s.
    Seconds(1.5);
    EXPECT_TRUE(director->IsPlaying());  // pressed once: no second wait
    EXPECT_EQ(waits.size(), 1u);
    Seconds(1.0);  // the clip (and timeline) ended: hand, caption and usability go back
    EXPECT_EQ(director->state(), PlayableDirector::PlayState::Stopped);
    EXPECT_FALSE(Child(button->gameObject(), "HandPointer"));
    EXPECT_FALSE(Child(button->gameObject(), "TextPanelRect"));
    EXPECT_FALSE(button->interactable);
}

TEST_F(PlayableDirectorTest, ButtonClipWithoutDelayNeverWaitsAndAPauseFromOutsideCleansUp) {
    Button* button = MakeButton("DanceButton");
    Load(R"({"tracks": [{"kind": "button", "binding": "DanceButton", "clips": [{"start": 0, "duration": 3,
             "interactive": false, "hand": [0, 0]}]}]})");
    director->Play();
    // "interactive": false works the other way round: the clip locks a button that was usable, and
    // gives that back when it ends or is interrupted.
    EXPECT_FALSE(button->interactable);
    EXPECT_TRUE(Child(button->gameObject(), "HandPointer"));
    Seconds(2.0);
    EXPECT_TRUE(director->IsPlaying());
    director->Pause();  // not the clip's own wait
    // The clean-up after an outside pause is checked one frame later.
    engine.Step(kFrame);
    EXPECT_FALSE(Child(button->gameObject(), "HandPointer"));
    EXPECT_TRUE(button->interactable);
    director->Resume();
    // 2 s before the pause and 1.5 s now pass the end at 3 s.
    Seconds(1.5);
    EXPECT_EQ(director->state(), PlayableDirector::PlayState::Stopped);
    EXPECT_TRUE(button->interactable);
}

TEST_F(PlayableDirectorTest, ReaderNamesFileAndKeyOfEveryFaultAndBindReportsMissingObjects) {
    struct Case {
        const char* json;
        const char* where;
    };
    // Pairs a faulty document with the path the error must name. A missing kind and an unknown one
    // both point at the kind key, and a number given as text ("0") is refused rather than
    // converted.
    const Case cases[] = {
        {R"({})", "tracks"},
        {R"({"tracks": [{"binding": "A", "clips": []}]})", "tracks[0].kind"},
        {R"({"tracks": [{"kind": "sparkle", "binding": "A", "clips": []}]})", "tracks[0].kind"},
        {R"({"tracks": [{"kind": "audio", "binding": "A", "clips": [{"start": 0, "duration": 1}]}]})",
         "tracks[0].clips[0].sound"},
        {R"({"tracks": [{"kind": "audioLevel", "binding": "A", "clips": [{"start": "0", "duration": 1}]}]})",
         "tracks[0].clips[0].start"},
        {R"({"tracks": [{"kind": "button", "clips": []}]})", "tracks[0].binding"},
    };
    for (const Case& c : cases) {
        try {
            TimelineReader::Read(JsonReader::Parse(c.json, "house.json").Root());
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const JsonError& e) {
            EXPECT_EQ(e.Source(), "house.json");
            EXPECT_EQ(e.Path(), c.where) << c.json;
        }
    }
    Load(
        R"({"tracks": [{"kind": "audio", "binding": "Nowhere", "clips": [{"start": 0, "duration": 1, "sound": "beep"}]}]})");
    EXPECT_EQ(missing, (std::vector<std::string>{"Nowhere"}));
    director->Play();  // an unbound track plays nothing and harms nothing
    Seconds(1.5);
    EXPECT_EQ(director->state(), PlayableDirector::PlayState::Stopped);
}

}  // namespace
