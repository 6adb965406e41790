#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarFixture.h"
#include "platform/speech/EspeakTextToSpeech.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace lumi::testing {
namespace {

// Speech through the real espeak-ng backend, its results coming back on the main thread.
class EspeakSpeechTest : public AvatarFixture {
protected:
    EspeakSpeechTest() {
        services->tts =
            std::make_unique<platform::EspeakTextToSpeech>(engine::MainThreadQueue::PosterFor(engine->MainThread()));
        tts = nullptr;
    }

    // Steps until the synthesised speech has been delivered and played out, or the worker
    // has taken too long (10 s of real time). Until the delivery, frames take no engine time,
    // so the wait on the worker does not age the bubble. Records whether speech started and
    // how wide the mouth opened.
    bool SpeakAndWait(const std::string& text) {
        started = false;
        widest = 0.0f;
        log->Clear();
        speech->Speak(text, true);
        auto* character = lumi->GetComponent<AvatarCharacter>();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool delivered = false;
        while (std::chrono::steady_clock::now() < deadline) {
            engine->Step(delivered ? 1.0f / 60.0f : 0.0f);
            started = started || speech->isAvatarSpeaking;
            widest = std::max(widest, character->GetMorph("mouth_open"));
            delivered = started || log->Contains("Speek End!");
            if (delivered && !speech->isAvatarSpeaking) return true;
            if (!delivered) std::this_thread::yield();
        }
        return false;
    }

    bool started = false;
    float widest = 0.0f;
};

TEST_F(EspeakSpeechTest, SpeechStartsEndsAndMovesTheLips) {
    double before = engine->Time().time;
    ASSERT_TRUE(SpeakAndWait("Hello there, how are you today?"));
    EXPECT_TRUE(started);
    EXPECT_GT(widest, 0.05f);
    EXPECT_GT(engine->Time().time - before, 0.8) << "the flag stays up while the audio plays";
    EXPECT_THAT(Reported("[say]"), ::testing::ElementsAre("[say] Hello there, how are you today?"));
    ASSERT_TRUE(speech->currentUIBubble);
    EXPECT_LE(speech->currentUIBubble->timeToLive(), 1.0f);
}

TEST_F(EspeakSpeechTest, TextThatCannotBeVoicedStillEnds) {
    for (const std::string& text :
         {std::string(), std::string("<speak></speak>"), std::string("\x01\x02\x1b[0m\x7f")}) {
        EXPECT_TRUE(SpeakAndWait(text)) << "text of " << text.size() << " bytes";
        EXPECT_FALSE(speech->isAvatarSpeaking);
    }
}

TEST_F(EspeakSpeechTest, HugeTextIsCutAndCanBeStopped) {
    std::string huge;
    while (huge.size() < 100 * 1024) huge += "Lumi keeps talking about her house. ";
    speech->Speak(huge, false);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!speech->isAvatarSpeaking && std::chrono::steady_clock::now() < deadline) {
        engine->Step(0.0f);
        std::this_thread::yield();
    }
    ASSERT_TRUE(speech->isAvatarSpeaking);
    EXPECT_GE(WarningsContaining("cut"), 1);
    speech->StopAllMusicAndSpeak();
    Frames(2);
    EXPECT_FALSE(speech->isAvatarSpeaking);
}

}  // namespace
}  // namespace lumi::testing
