/*
 * Drives the avatar's speech controller through a fake voice and checks what its speaking flag,
 * audio sources, bubble and gaze do from call to end. Speak files a request that starts to play on
 * a later frame, whereas PlayClip raises the flag inside the call. Either way the flag falls when
 * playback ends, and after speech the bubble is cut to its last second. Tests therefore step the
 * engine between a call and its checks. Reported lines and the log show what really started.
 */
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarFixture.h"
#include "avatar/AvatarLipSync.h"
#include "avatar/AvatarParalangController.h"
#include "avatar/AvatarReferenceController.h"
#include "avatar/SayBehaviour.h"
#include "core/ApplicationManager.h"
#include "engine/AudioSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumi::testing {
namespace {

using ::testing::ElementsAre;

// A constant level rather than silence, sized so that the clip lasts the given time: 0.5 s at
// 22050 Hz is 11025 samples.
std::shared_ptr<engine::AudioClip> Tone(const std::string& name, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 22050), 0.5f);
    return std::make_shared<engine::AudioClip>(name, 22050, std::move(samples));
}

class SpeechTest : public AvatarFixture {};

// Follows one utterance through its stages: requested during the call, playing one frame later,
// and finished once at least 0.45 s have passed. The [say] line belongs to the start of playback,
// so speech that is dropped earlier leaves none.
TEST_F(SpeechTest, SpeechFlagFollowsPlaybackNotTheCall) {
    int finished = 0;
    speech->onResponseFinished.Subscribe([&] { ++finished; });
    speech->Speak("Hello you", false);  // 9 characters: 0.45 s of fake speech

    EXPECT_FALSE(speech->isAvatarSpeaking) << "the flag waits for the speech to start";
    ASSERT_EQ(tts->requests.size(), 1u);
    EXPECT_EQ(tts->requests[0].text, "Hello you");
    EXPECT_FLOAT_EQ(tts->requests[0].pitch, 1.65f);
    EXPECT_FLOAT_EQ(tts->requests[0].rate, 1.0f);
    EXPECT_FLOAT_EQ(tts->requests[0].volume, 1.0f);
    EXPECT_TRUE(tts->requests[0].markup);

    Frames(1);
    EXPECT_TRUE(speech->isAvatarSpeaking);
    EXPECT_TRUE(speech->SpeechSource->isPlaying());
    EXPECT_THAT(Reported("[say]"), ElementsAre("[say] Hello you"));
    EXPECT_TRUE(log->Contains("Speek Started!"));

    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 2.0));
    EXPECT_GE(engine->Time().time, 0.45);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log->Contains("Speek End!"));
}

TEST_F(SpeechTest, BubbleTypeFollowsCameraZoom) {
    struct Case {
        float zoom;
        SpeechbubbleType type;
    };
    auto* references = AvatarReferenceController::Instance();
    // The border is 50 and belongs to the bottom: 50 and 49 give BOTTOM_2D, 50.5 and 60 give
    // TOP_2D.
    for (Case c : {Case{60.0f, SpeechbubbleType::TOP_2D}, Case{50.0f, SpeechbubbleType::BOTTOM_2D},
                   Case{49.0f, SpeechbubbleType::BOTTOM_2D}, Case{50.5f, SpeechbubbleType::TOP_2D}}) {
        // The zoom is captured by value because the controller keeps the function after c has gone
        // out of scope.
        references->cameraZoom = [z = c.zoom] { return z; };
        speech->Speak("Hi", true);
        ASSERT_TRUE(speech->currentUIBubble);
        EXPECT_EQ(speech->currentUIBubble->type(), c.type) << "zoom " << c.zoom;
        EXPECT_EQ(speech->bubbleType, c.type);
        EXPECT_FLOAT_EQ(speech->currentUIBubble->timeToLive(), 20.0f);
    }
    EXPECT_EQ(speech->sayBehaviour->Visible().size(), 1u) << "a 2D bubble replaces the earlier one";
}

TEST_F(SpeechTest, GazeGoesToTheChatFaceCameraWhileChattingElseToTheHouseCamera) {
    auto* references = AvatarReferenceController::Instance();
    std::vector<std::string> gazes;
    references->lookFaceCamera = [&](float seconds) { gazes.push_back("face " + std::to_string(int(seconds))); };
    references->setLookTarget = [&](engine::GameObject* target, float seconds) {
        gazes.push_back((target ? target->name : "none") + " " + std::to_string(int(seconds)));
    };
    auto* app = ApplicationManager::Instance();
    Frames(1);
    app->isAvatarChatting = true;
    speech->Speak("Hi", false);
    app->isAvatarChatting = false;
    speech->Speak("Hi", false);
    // PlayClip runs with the same recorders in place, so a gaze it turned would show up as a third
    // entry.
    speech->PlayClip(nullptr);
    EXPECT_THAT(gazes, ElementsAre("face 4", "RealCamera 4")) << "a clip turns no gaze";
}

// The 28 characters take about 1.4 s at the fake voice's 0.05 s each, so most of the bubble's 20 s
// are still left when the speech ends. The drop to one second must therefore come from the
// completion.
TEST_F(SpeechTest, CompletionShortensTheBubbleToOneSecondThenClearsIt) {
    speech->Speak("Twenty seconds would be long", true);
    auto bubble = speech->currentUIBubble;
    ASSERT_TRUE(bubble);
    ASSERT_TRUE(StepUntil([&] { return speech->isAvatarSpeaking; }, 1.0));
    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 3.0));
    EXPECT_LE(bubble->timeToLive(), 1.0f);
    // The lower bound shows that the life was shortened a moment ago and not simply run down.
    EXPECT_GT(bubble->timeToLive(), 0.9f);
    Frames(30);
    // Thirty frames leave about 0.5 s, so the opacity is near 0.6 * 0.5 = 0.3.
    EXPECT_NEAR(bubble->Opacity(), 0.6f * bubble->timeToLive(), 1e-5f) << "fades over its last second";
    ASSERT_TRUE(StepUntil([&] { return !speech->currentUIBubble; }, 1.1));
    EXPECT_TRUE(bubble->finished());
}

TEST_F(SpeechTest, ZoomCrossingReshowsTheBubbleWithTheOtherTypeAndItsRemainingLife) {
    AvatarReferenceController::Instance()->cameraZoom = [] { return 45.0f; };
    speech->Speak("Look at me", true);
    ASSERT_EQ(speech->bubbleType, SpeechbubbleType::BOTTOM_2D);
    speech->currentUIBubble->SetTimeToLive(5.0f);

    // The zoom stays at 45, which alone would pick the bottom again. The change to the top shows
    // that UpdateUIBubble swaps the current type and does not measure the zoom.
    speech->UpdateUIBubble();
    EXPECT_EQ(speech->bubbleType, SpeechbubbleType::TOP_2D);
    EXPECT_FLOAT_EQ(speech->currentUIBubble->timeToLive(), 5.0f);
    speech->UpdateUIBubble();
    EXPECT_EQ(speech->bubbleType, SpeechbubbleType::BOTTOM_2D);
    EXPECT_EQ(speech->sayBehaviour->Visible().size(), 1u);

    speech->currentUIBubble->SetTimeToLive(0.05f);
    auto spent = speech->currentUIBubble;
    speech->UpdateUIBubble();
    // Compares the pointers: a re-shown bubble would be a new object, even with the same text and
    // type.
    EXPECT_EQ(speech->currentUIBubble, spent) << "less than 0.1 s left: nothing is re-shown";
}

// Speech has priority over clips: PlayClip must leave the source's clip, the bubble and the
// reports as they were, and the speech must still reach its own end.
TEST_F(SpeechTest, ClipWhileSpeakingDoesNothing) {
    speech->Speak("I am talking now", true);
    ASSERT_TRUE(StepUntil([&] { return speech->isAvatarSpeaking; }, 1.0));
    auto bubble = speech->currentUIBubble;
    speech->PlayClip(Tone("bonjour", 0.5));
    EXPECT_TRUE(Reported("[clip]").empty());
    EXPECT_EQ(speech->SpeechSource->clip->name(), "tts-utterance");
    EXPECT_EQ(speech->currentUIBubble, bubble);
    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 3.0));
}

TEST_F(SpeechTest, ClipSetsTheFlagAtOnceUntilTheClipEnds) {
    speech->PlayClip(Tone("bonjour", 0.5));
    EXPECT_TRUE(speech->isAvatarSpeaking);
    EXPECT_THAT(Reported("[clip]"), ElementsAre("[clip] bonjour"));
    Frames(20);
    EXPECT_TRUE(speech->isAvatarSpeaking);
    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 1.0));
    // Half a second of clip plus one frame, with three frames (0.05 s) of tolerance.
    EXPECT_NEAR(engine->Time().time, 0.5 + 1.0 / 60, 3.0 / 60);
}

// A null clip still goes through the raised flag, so callers that wait for the flag to fall are
// not left hanging.
TEST_F(SpeechTest, NullClipClearsTheFlagAfterOneFrame) {
    speech->PlayClip(nullptr);
    EXPECT_TRUE(speech->isAvatarSpeaking);
    Frames(2);
    EXPECT_FALSE(speech->isAvatarSpeaking);
}

TEST_F(SpeechTest, StopAllDuringAClipClearsTheFlagForGood) {
    speech->PlayMusic(Tone("music", 10.0));
    speech->PlayClip(Tone("bonjour", 1.0));
    Frames(10);
    speech->StopAllMusicAndSpeak();
    EXPECT_FALSE(speech->isAvatarSpeaking);
    EXPECT_FALSE(speech->SpeechSource->isPlaying());
    EXPECT_FALSE(speech->MusicSource->isPlaying());
    // 90 frames are 1.5 s, past the point where the 1 s clip would have ended. Checking after each
    // step catches a left-over wait that touches the flag even for a single frame.
    for (int i = 0; i < 90; ++i) {
        engine->Step(1.0f / 60.0f);
        ASSERT_FALSE(speech->isAvatarSpeaking) << "frame " << i;
    }
}

// Stops in the gap between the request and its playback, when no source is playing yet. The
// pending speech must be dropped as well, but the stop must not stick to speech asked for later.
TEST_F(SpeechTest, StopAllSilencesSpeechNotYetDelivered) {
    speech->Speak("Not now", false);
    speech->StopAllMusicAndSpeak();
    Frames(30);
    EXPECT_FALSE(speech->isAvatarSpeaking);
    EXPECT_TRUE(Reported("[say]").empty());
    speech->Speak("Now", false);
    Frames(1);
    EXPECT_TRUE(speech->isAvatarSpeaking) << "later speech plays again";
}

TEST_F(SpeechTest, SoundOffMutesButSpeechStillRunsItsCourse) {
    auto* app = ApplicationManager::Instance();
    ASSERT_NE(app, nullptr);
    Frames(1);
    // These two flags work against their names: false mutes the speech source, and true leaves the
    // music audible.
    app->isSoundMutedPref = false;
    app->isMusicMutedPref = true;
    speech->Speak("Quiet please", false);
    ASSERT_TRUE(StepUntil([&] { return speech->isAvatarSpeaking; }, 1.0));
    Frames(1);
    EXPECT_TRUE(speech->SpeechSource->mute);
    EXPECT_FALSE(speech->MusicSource->mute);
    // A muted source keeps playing, and the end of playback is what clears the flag; stopping the
    // source instead would cut the speech short.
    EXPECT_TRUE(speech->SpeechSource->isPlaying());
    EXPECT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 3.0));
}

// Text without a voice must still take the finishing path. Otherwise its bubble would stay for the
// full 20 s.
TEST_F(SpeechTest, TextThatCannotBeVoicedEndsAtOnce) {
    speech->Speak("", true);
    Frames(20);
    EXPECT_FALSE(speech->isAvatarSpeaking);
    EXPECT_TRUE(Reported("[say]").empty());
    ASSERT_TRUE(speech->currentUIBubble);
    EXPECT_LE(speech->currentUIBubble->timeToLive(), 1.0f) << "the speech ended, so the bubble fades";
}

// The first text would take 1.75 s (35 characters) and the second takes 0.3 s (6 characters). An
// end before 1 s shows that the first was cut off and not queued ahead.
TEST_F(SpeechTest, NewerSpeechReplacesTheOneBeingSaid) {
    speech->Speak("A fairly long first sentence to say", false);
    Frames(3);
    speech->Speak("Second", false);
    Frames(1);
    EXPECT_THAT(Reported("[say]"), ElementsAre("[say] A fairly long first sentence to say", "[say] Second"));
    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 1.0));
    EXPECT_LT(engine->Time().time, 1.0) << "ended with the short second text";
}

TEST_F(SpeechTest, PhraseClipsLoadByNameAndRefuseOthers) {
    auto* paralang = AvatarParalangController::Instance();
    auto clip = paralang->LoadPharesSound("bonjour");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "bonjour");
    EXPECT_GT(clip->length(), 0.0);

    for (const char* bad : {"../server/rules", "missing_clip", "a/b", ""}) {
        // Cleared for each name, so the count of one warning belongs to that name alone.
        log->Clear();
        EXPECT_FALSE(paralang->LoadPharesSound(bad)) << bad;
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, ""), 1) << bad;
    }
    // A refused name yields null, which PlayClip takes as a null clip: the flag falls and nothing
    // is reported as played.
    speech->PlayClip(paralang->LoadPharesSound("../../etc/passwd"));
    Frames(2);
    EXPECT_FALSE(speech->isAvatarSpeaking);
    EXPECT_TRUE(Reported("[clip]").empty());
}

TEST_F(SpeechTest, LipsMoveWithAClip) {
    auto* lips = lumi->GetComponent<AvatarLipSync>();
    auto* character = lumi->GetComponent<AvatarCharacter>();
    speech->PlayClip(AvatarParalangController::Instance()->LoadPharesSound("bonjour"));
    float widest = 0.0f;
    // The 5 s limit ends the loop if the flag never falls. The widest opening is kept because the
    // mouth also closes between sounds.
    while (speech->isAvatarSpeaking && engine->Time().time < 5.0) {
        engine->Step(1.0f / 60.0f);
        widest = std::max(widest, character->GetMorph("mouth_open"));
    }
    EXPECT_GT(widest, 0.1f);
    EXPECT_FALSE(lips->IsTalking());
    Frames(30);
    EXPECT_NEAR(character->GetMorph("mouth_open"), 0.0f, 0.01f) << "the mouth rests after the clip";
}

}  // namespace
}  // namespace lumi::testing
