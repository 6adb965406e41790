/*
 * Plays synthetic tones and hand-placed phonemes through LipSync and checks the mouth at chosen
 * moments. Play starts a clip, Advance moves its clock and Morphs gives the mouth shape at that
 * time. A bare AudioBuffer opens the mouth by loudness alone, whereas phonemes in a SpeechAudio
 * choose the shape and loudness scales the opening. The last test checks the mapping from phonemes
 * to shapes without any audio.
 */
#include "platform/speech/LipSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace lumi::platform {
namespace {

constexpr int rate = 22050;
constexpr float dt = 1.0f / 60.0f;

// A tone whose loudness follows `gains`, one entry per 0.1 s.
AudioBuffer Tone(const std::vector<float>& gains) {
    AudioBuffer audio;
    audio.sampleRate = rate;
    // Each entry becomes 2205 samples. The sine peaks at 20000 for a gain of 1, which leaves room
    // below the 16-bit limit.
    const std::size_t per = rate / 10;
    for (std::size_t g = 0; g < gains.size(); ++g)
        for (std::size_t i = 0; i < per; ++i)
            audio.samples.push_back(static_cast<std::int16_t>(gains[g] * 20000.0f * std::sin(i * 0.06f)));
    return audio;
}

void AdvanceSeconds(LipSync& lips, float seconds) {
    // The small slack absorbs rounding in the summed steps: 0.1 seconds should take 6 frames, and
    // a sum just short of 0.1 would add a seventh.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) lips.Advance(dt);
}

TEST(LipSyncTest, ClipOpensWithItsEnvelopeOnly) {
    LipSync lips;
    // Silence until 0.2 seconds, loud until 0.4, then silence until 0.6. The checks fall at 0.15,
    // 0.35 and 0.55, well inside each part, and the last advance passes the end.
    lips.Play(Tone({0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
    AdvanceSeconds(lips, 0.15f);
    EXPECT_LT(lips.Morphs().open, 0.05f);  // silence
    AdvanceSeconds(lips, 0.2f);
    EXPECT_GT(lips.Morphs().open, 0.8f);  // loud part
    // Without phonemes there is nothing to shape the lips, so the other morphs must be exactly
    // zero and not merely small.
    EXPECT_EQ(lips.Morphs().round + lips.Morphs().wide + lips.Morphs().closed + lips.Morphs().fv, 0.0f);
    AdvanceSeconds(lips, 0.2f);
    EXPECT_LT(lips.Morphs().open, 0.05f);
    EXPECT_TRUE(lips.IsTalking());
    AdvanceSeconds(lips, 0.1f);
    EXPECT_FALSE(lips.IsTalking());
}

TEST(LipSyncTest, PhonemesShapeTheMouthAndLoudnessScalesTheOpening) {
    // 0.2 s per phoneme: "m", "a", "a" at a quarter of the loudness, "u:", a pause.
    SpeechAudio speech;
    speech.audio = Tone({1, 1, 1, 1, 0.25f, 0.25f, 1, 1, 1, 1});
    // A phoneme lasts 4410 samples, two entries of the tone, so each change of phoneme falls on an
    // entry boundary.
    const std::size_t step = rate / 5;
    speech.phonemes = {{0, "m"}, {step, "a"}, {2 * step, "a"}, {3 * step, "u:"}, {4 * step, "_"}};
    LipSync lips;
    lips.Play(speech);

    AdvanceSeconds(lips, 0.15f);  // late in each phoneme, where the mouth has arrived
    EXPECT_GT(lips.Morphs().closed, 0.9f);
    AdvanceSeconds(lips, 0.2f);
    EXPECT_GT(lips.Morphs().open, 0.9f);
    EXPECT_LT(lips.Morphs().closed, 0.1f);
    AdvanceSeconds(lips, 0.2f);
    // The phoneme is the same as before at a quarter of the loudness, so only the opening shrinks,
    // from above 0.9 to about 0.25.
    EXPECT_NEAR(lips.Morphs().open, 0.25f, 0.05f);
    AdvanceSeconds(lips, 0.2f);
    EXPECT_GT(lips.Morphs().round, 0.8f);
    AdvanceSeconds(lips, 0.2f);
    // At 0.95 of 1.0 seconds the clip is still running: a pause phoneme rests the mouth but does
    // not end the talking.
    EXPECT_TRUE(lips.IsTalking());
    EXPECT_LT(lips.Morphs().round + lips.Morphs().open, 0.1f);  // pause, though the audio is loud
}

TEST(LipSyncTest, StopRestsAtOnceAndAdvancingIsSafe) {
    LipSync lips;
    lips.Play(Tone({1.0f, 1.0f}));
    AdvanceSeconds(lips, 0.1f);
    ASSERT_GT(lips.Morphs().open, 0.5f);
    // Stop drops to rest immediately, without the easing that follows a clip's natural end.
    lips.Stop();
    EXPECT_FALSE(lips.IsTalking());
    EXPECT_TRUE(lips.Morphs().IsRest());
    lips.Advance(dt);
    EXPECT_TRUE(lips.Morphs().IsRest());

    lips.Play(Tone({1.0f}));
    // Negative and NaN steps must leave the clock alone; a NaN added to the position would spoil
    // each later comparison with the length.
    lips.Advance(-1.0f);
    lips.Advance(std::nanf(""));
    EXPECT_EQ(lips.Position(), 0.0);
    // A step far beyond the end stops exactly at the length, so the position never runs past the
    // clip.
    lips.Advance(1000.0f);
    EXPECT_FALSE(lips.IsTalking());
    EXPECT_EQ(lips.Position(), lips.Length());
}

// A missing clip reaches the lip sync as empty audio: it must not talk, so waiters go on.
TEST(LipSyncTest, EmptyOrRatelessAudioIsNeverTalking) {
    LipSync lips;
    lips.Play(AudioBuffer{});
    EXPECT_FALSE(lips.IsTalking());
    AudioBuffer rateless = Tone({1.0f});
    // There are samples here but no rate, so no duration can be worked out from them.
    rateless.sampleRate = 0;
    lips.Play(rateless);
    EXPECT_FALSE(lips.IsTalking());
    lips.Play(SpeechAudio{});
    lips.Advance(dt);
    EXPECT_FALSE(lips.IsTalking());
    EXPECT_TRUE(lips.Morphs().IsRest());
}

TEST(MouthMorphsTest, PhonemeClasses) {
    struct Case {
        const char* phoneme;
        // A pointer to member lets each row name the morph that must be the largest for its
        // phoneme.
        float MouthMorphs::*dominant;
    };
    // The last row puts a stress mark before the consonant, which must not change the class.
    for (const Case& c : std::vector<Case>{{"a", &MouthMorphs::open},
                                           {"@", &MouthMorphs::open},
                                           {"i:", &MouthMorphs::wide},
                                           {"s", &MouthMorphs::wide},
                                           {"u:", &MouthMorphs::round},
                                           {"oU", &MouthMorphs::round},
                                           {"w", &MouthMorphs::round},
                                           {"b", &MouthMorphs::closed},
                                           {"m", &MouthMorphs::closed},
                                           {"f", &MouthMorphs::fv},
                                           {"'v", &MouthMorphs::fv}}) {
        SCOPED_TRACE(c.phoneme);
        const MouthMorphs m = MouthMorphs::ForPhoneme(c.phoneme);
        // The dominant morph is among the values compared, so equality has to pass.
        for (float v : m.Values()) EXPECT_LE(v, m.*c.dominant);
        EXPECT_GT(m.*c.dominant, 0.5f);
    }
    EXPECT_TRUE(MouthMorphs::ForPhoneme("_").IsRest());
    EXPECT_TRUE(MouthMorphs::ForPhoneme("_:").IsRest());
    EXPECT_TRUE(MouthMorphs::ForPhoneme("").IsRest());
}

}  // namespace
}  // namespace lumi::platform
