/*
 * Runs the espeak-ng backend for real and checks its audio, the positions of its phonemes and
 * words, and its threading. Synthesise returns the speech directly, while Speak leaves the work to
 * a background worker and its handler runs only when the test thread pumps the posted queue. Tests
 * of Speak therefore pump until the handler has run or a deadline passes. Tests that expect a
 * warning attach a capturing log sink around the call and remove it afterwards.
 */
#include "platform/speech/EspeakTextToSpeech.h"

#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/speech/LipSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumi::platform {
namespace {

using namespace std::chrono_literals;

// Stands in for the engine's main-thread queue: the worker posts, the test thread pumps.
class PostedQueue {
public:
    // The function holds a pointer to this queue and may be called on the worker thread, hence the
    // lock and the need for the queue to outlive the backend.
    TextToSpeech::MainThreadPoster Poster() {
        return [this](std::function<void()> task) {
            std::lock_guard guard(lock_);
            tasks_.push_back(std::move(task));
        };
    }
    // Runs posted tasks until `done` or the deadline; false on time-out.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline and before any task, so a condition that
        // already holds returns true and leaves waiting tasks where they are.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::deque<std::function<void()>> ready;
            {
                std::lock_guard guard(lock_);
                // Tasks are taken under the lock but run outside it. A task that posted again or
                // asked for Waiting would otherwise block on a mutex its own thread holds, and the
                // worker would stall meanwhile.
                ready.swap(tasks_);
            }
            for (auto& task : ready) task();
            std::this_thread::yield();
        }
        return true;
    }
    std::size_t Waiting() {
        std::lock_guard guard(lock_);
        return tasks_.size();
    }
    // Waiting is asked again only after a taken batch has finished, so a count of zero means that
    // batch has run too.
    void RunAll() {
        PumpUntil([this] { return Waiting() == 0; });
    }

private:
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
};

SpeechRequest Lumi(std::string text) {
    SpeechRequest request;
    request.text = std::move(text);
    request.pitch = 1.65f;
    return request;
}

class EspeakTextToSpeechTest : public ::testing::Test {
protected:
    // Declared before tts so that it is destroyed after it: the worker may still post until the
    // backend's destructor has joined it.
    PostedQueue queue;
    EspeakTextToSpeech tts{queue.Poster()};
};

TEST_F(EspeakTextToSpeechTest, SentenceGivesAudioWithOrderedPhonemesAndWords) {
    const std::string text = "Hello there, I am Lumi and I live in this little house.";
    const SpeechAudio speech = tts.Synthesise(Lumi(text));

    EXPECT_EQ(speech.audio.sampleRate, 22050);
    EXPECT_GT(speech.audio.DurationSeconds(), 1.0);
    EXPECT_GT(speech.audio.Rms(), 0.02);

    ASSERT_GT(speech.phonemes.size(), 20u);
    for (std::size_t i = 0; i < speech.phonemes.size(); ++i) {
        // An event may sit exactly at the end of the audio, so equality is allowed.
        EXPECT_LE(speech.phonemes[i].samplePosition, speech.audio.SampleCount());
        EXPECT_FALSE(speech.phonemes[i].phoneme.empty());
        if (i > 0) {
            EXPECT_LE(speech.phonemes[i - 1].samplePosition, speech.phonemes[i].samplePosition);
        }
    }
    // Events in the second half show that positions run on through the whole sentence and do not
    // restart or bunch up at the beginning.
    EXPECT_GT(speech.phonemes.back().samplePosition, speech.audio.SampleCount() / 2);

    // espeak-ng merges some short words ("I am"), so the count is not exact.
    ASSERT_GE(speech.words.size(), 10u);
    // Text positions are zero-based byte offsets into the original string, and the lengths leave
    // out the comma here and the full stop below.
    EXPECT_EQ(text.substr(speech.words.front().textPosition, speech.words.front().textLength), "Hello");
    EXPECT_EQ(text.substr(speech.words.back().textPosition, speech.words.back().textLength), "house");
    for (std::size_t i = 0; i < speech.words.size(); ++i) {
        EXPECT_LE(speech.words[i].textPosition + speech.words[i].textLength, text.size());
        if (i > 0) {
            EXPECT_LE(speech.words[i - 1].samplePosition, speech.words[i].samplePosition);
        }
    }
    EXPECT_GT(speech.words.back().samplePosition, speech.audio.SampleCount() / 2);
}

TEST_F(EspeakTextToSpeechTest, LipValuesMoveWithTheSpeechAndRestAfterIt) {
    const SpeechAudio speech = tts.Synthesise(Lumi("Good morning, would you like to play a game with me?"));
    LipSync lips;
    lips.Play(speech);

    // The minimum starts at the top of the range and the maxima at the bottom, so measured values
    // replace them.
    float minOpen = 1.0f, maxOpen = 0.0f, maxRound = 0.0f, maxClosed = 0.0f, maxWide = 0.0f;
    int talkingFrames = 0;
    const float dt = 1.0f / 60.0f;
    // The limit of 600 frames, or 10 seconds, keeps a clip that never ends from hanging the test;
    // the check after the loop then fails.
    for (int frame = 0; frame < 60 * 10 && lips.IsTalking(); ++frame) {
        lips.Advance(dt);
        ++talkingFrames;
        const MouthMorphs& m = lips.Morphs();
        for (float v : m.Values()) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
        // The first 11 frames are left out because the mouth starts from rest, and that low
        // opening would pass for closing between syllables.
        if (frame > 10) minOpen = std::min(minOpen, m.open);
        maxOpen = std::max(maxOpen, m.open);
        maxRound = std::max(maxRound, m.round);
        maxClosed = std::max(maxClosed, m.closed);
        maxWide = std::max(maxWide, m.wide);
    }
    EXPECT_FALSE(lips.IsTalking());
    // The last step may overshoot the end by less than a frame. Speech of 3.01 seconds takes 181
    // frames, which is about 3.017 seconds.
    EXPECT_NEAR(talkingFrames * dt, speech.audio.DurationSeconds(), dt);
    EXPECT_GT(maxOpen, 0.5f);
    EXPECT_LT(minOpen, 0.2f);    // it closes between syllables, not just opens once
    EXPECT_GT(maxRound, 0.3f);   // "would", "you"
    EXPECT_GT(maxClosed, 0.3f);  // "morning", "play", "me"
    EXPECT_GT(maxWide, 0.3f);    // "like", "me"

    // Half a second lets the mouth ease back; it need not be at rest on the very frame the speech
    // ends.
    for (int frame = 0; frame < 30; ++frame) lips.Advance(dt);
    EXPECT_TRUE(lips.Morphs().IsRest());
}

TEST_F(EspeakTextToSpeechTest, SpeakDeliversOnThePostedQueueInOrder) {
    std::vector<std::size_t> sampleCounts;
    tts.Speak(Lumi("First."), [&](SpeechAudio a) { sampleCounts.push_back(a.audio.SampleCount()); });
    tts.Speak(Lumi("The second sentence is longer than the first."),
              [&](SpeechAudio a) { sampleCounts.push_back(a.audio.SampleCount()); });
    ASSERT_TRUE(queue.PumpUntil([&] { return sampleCounts.size() == 2; }));
    EXPECT_GT(sampleCounts[0], 0u);
    // The longer text was requested second, so this also fails if the two answers arrive in the
    // wrong order.
    EXPECT_GT(sampleCounts[1], sampleCounts[0]);
}

TEST_F(EspeakTextToSpeechTest, CancelledRequestsNeverReachTheirHandler) {
    int cancelledCalls = 0;
    bool laterDone = false;
    for (int i = 0; i < 3; ++i)
        tts.Speak(Lumi("This one is cancelled before it is heard."), [&](SpeechAudio) { ++cancelledCalls; });
    // The worker may already have started on the first request, or even posted its result; its
    // handler must stay uncalled all the same.
    tts.CancelPending();
    tts.Speak(Lumi("But this one is heard."), [&](SpeechAudio a) { laterDone = !a.audio.Empty(); });
    // The surviving request was made last, so once it is heard the cancelled ones before it have
    // had their chance to arrive.
    ASSERT_TRUE(queue.PumpUntil([&] { return laterDone; }));
    EXPECT_EQ(cancelledCalls, 0);
}

// Text that cannot be voiced must still complete, so the reply's walk goes on.
TEST_F(EspeakTextToSpeechTest, UnvoiceableOrHostileTextCompletes) {
    struct Case {
        const char* label;
        std::string text;
        // Says only whether sound is expected. Completion is required of each case, with or
        // without it.
        bool voiced;
    };
    // Strings holding a NUL need an explicit length, or they would end there: "before", the NUL
    // and "after" are 6 + 1 + 5 = 12 bytes.
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"blank", " \n\t ", false},
        {"markup only", "<speak><break time=\"1s\"/></speak>", false},
        {"unclosed markup", "<<<", false},
        {"broken entities", "<<<&", true},
        {"stray angle bracket", "a < b & c", true},
        {"control characters", std::string("Hi\x01\x02\x1b[0m there\x7f", 16), true},
        {"NUL inside", std::string("before\0after", 12), true},
        {"invalid UTF-8", "caf\xe9 \xff\xfe ok", true},
        {"100 KB",
         [] {
             std::string big;
             while (big.size() < 100 * 1024) big += "The quick brown fox jumps over the lazy dog. ";
             return big;
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<SpeechAudio> delivered;
        tts.Speak(Lumi(c.text), [&](SpeechAudio a) { delivered = std::move(a); });
        ASSERT_TRUE(queue.PumpUntil([&] { return delivered.has_value(); }));
        EXPECT_EQ(!delivered->audio.Empty(), c.voiced);
        // For a case without audio the sample count is 0, so any phoneme delivered would have to
        // sit at 0.
        for (const auto& p : delivered->phonemes) EXPECT_LE(p.samplePosition, delivered->audio.SampleCount());
    }
}

TEST_F(EspeakTextToSpeechTest, LongTextIsCutWithAWarning) {
    auto sink = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(sink);
    std::string big;
    while (big.size() < 100 * 1024) big += "word ";
    const SpeechAudio speech = tts.Synthesise(Lumi(big));
    engine::Log::RemoveSink(sink);

    // Five bytes at a time reach 102400 exactly, after 20480 words. The 4096 bytes kept hold 819
    // whole words and one stray letter, hence the bound of 800 below.
    EXPECT_TRUE(sink->Contains("Speech text of 102400 bytes cut to 4096"));
    EXPECT_GT(speech.words.size(), 800u);
    // Cutting the text by hand at the limit must give the same words, which shows that the
    // beginning is what was kept.
    EXPECT_EQ(speech.words.size(), tts.Synthesise(Lumi(big.substr(0, EspeakTextToSpeech::maxTextBytes))).words.size());
}

TEST_F(EspeakTextToSpeechTest, MarkupCannotAskForEndlessSilence) {
    auto sink = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(sink);
    const SpeechAudio speech = tts.Synthesise(Lumi("<speak>hi <break time='3600s'/> there</speak>"));
    engine::Log::RemoveSink(sink);
    EXPECT_TRUE(sink->Contains("Speech audio cut at 600 seconds"));
    EXPECT_LE(speech.audio.DurationSeconds(), 600.0);
    // The lower bound shows that the pause was honoured up to the cap and not just ignored. The
    // word after it must not keep a position beyond the cut audio.
    EXPECT_GT(speech.audio.DurationSeconds(), 500.0);
    for (const auto& w : speech.words) EXPECT_LE(w.samplePosition, speech.audio.SampleCount());
}

TEST(EspeakTextToSpeechText, PreparedTextKeepsPositionsAndUtf8) {
    // The literal is split because \x01 followed directly by b would be read as one longer hex
    // escape. Control characters become single spaces and the newline stays, so 6 bytes remain 6
    // and word positions still match the original text.
    EXPECT_EQ(EspeakTextToSpeech::PrepareText(std::string("a\x01"
                                                          "b\nc\x7f",
                                                          6)),
              "a b\nc ");
    // A cut never lands inside a multi-byte character.
    std::string accented(EspeakTextToSpeech::maxTextBytes - 1, 'a');
    // The accented letter takes two bytes and starts at the last byte allowed. A cut at the limit
    // would keep half of it, so the whole letter goes and one byte less remains.
    accented += "\xc3\xa9tait";
    EXPECT_EQ(EspeakTextToSpeech::PrepareText(accented).size(), EspeakTextToSpeech::maxTextBytes - 1);
}

TEST(EspeakTextToSpeechText, FactorsMapOntoEspeakRanges) {
    struct Case {
        float factor;
        int rate, pitch, volume;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A factor of 1 gives the neutral values and others scale them with rounding: 1.65 gives
    // 288.75, so 289, for the rate and 82.5, so 83, for the pitch. Results are clamped to 80 to
    // 450, 0 to 100 and 0 to 200, and NaN counts as 1.
    for (const Case& c : std::vector<Case>{{1.0f, 175, 50, 100},
                                           {1.65f, 289, 83, 165},
                                           {0.0f, 80, 0, 0},
                                           {-3.0f, 80, 0, 0},
                                           {10.0f, 450, 100, 200},
                                           {nan, 175, 50, 100}}) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(EspeakTextToSpeech::EspeakRate(c.factor), c.rate);
        EXPECT_EQ(EspeakTextToSpeech::EspeakPitch(c.factor), c.pitch);
        EXPECT_EQ(EspeakTextToSpeech::EspeakVolume(c.factor), c.volume);
    }
}

TEST_F(EspeakTextToSpeechTest, UnknownVoiceFallsBackWithAWarning) {
    auto sink = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(sink);
    SpeechRequest request = Lumi("Still speaking.");
    request.voice = "no-such-voice";
    const SpeechAudio speech = tts.Synthesise(request);
    engine::Log::RemoveSink(sink);
    EXPECT_TRUE(sink->Contains("Speech voice not found: no-such-voice, using en"));
    // The warning alone is not enough; the fallback voice must produce audible sound.
    EXPECT_GT(speech.audio.Rms(), 0.02);
}

TEST(EspeakTextToSpeechLife, DestroyingWithQueuedRequestsJoinsCleanly) {
    PostedQueue queue;
    // Declared outside the inner scope, like the queue, because a posted handler may still write
    // to it after the backend is destroyed.
    int delivered = 0;
    {
        EspeakTextToSpeech tts(queue.Poster());
        for (int i = 0; i < 20; ++i)
            tts.Speak(Lumi("A sentence that waits in the queue."), [&](SpeechAudio) { ++delivered; });
    }
    // At most the one in flight was posted; the rest were dropped. Running it after the
    // backend is gone must be harmless.
    EXPECT_LE(queue.Waiting(), 1u);
    queue.RunAll();
    EXPECT_LE(delivered, 1);
}

}  // namespace
}  // namespace lumi::platform
