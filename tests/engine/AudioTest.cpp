/*
 * Drives the engine frame by frame and checks playback from two sides: the mixed samples written
 * to an output, and the separate record of each playback reported to a tap. The fixture puts both
 * recorders into the mixer before it makes a source, so nothing played is missed. A test then sets
 * a clip, plays it, steps the engine and reads the two records. At 48000 samples a second and 60
 * frames a second, each step gives 800 samples, so frame counts turn into exact sample positions.
 */
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSink.h"
#include "engine/AudioSource.h"
#include "engine/AudioTap.h"
#include "engine/CaptureLogSink.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lumi::engine;

namespace {

constexpr float Frame = 1.0f / 60;

class CaptureSink : public AudioSink {
public:
    explicit CaptureSink(int rate) : rate_(rate) {}
    int SampleRate() const override { return rate_; }
    // Appends without gaps, so an index into written is also the sample's place in the whole
    // output: index 24000 is half a second in.
    void Write(const float* samples, std::size_t count) override {
        written.insert(written.end(), samples, samples + count);
    }
    std::vector<float> written;

private:
    int rate_;
};

// Keeps the samples of each playback under its id and checks the order of calls as they arrive:
// one start, then samples, then one end. Any test on the fixture therefore fails if the mixer
// breaks that order, even when it never looks at the tap.
class RecordingTap : public AudioTap {
public:
    struct Playback {
        std::string channel, clip;
        int rate = 0;
        std::vector<float> samples;
        bool ended = false;
    };
    void PlaybackStarted(std::uint64_t id, std::string_view channel, std::string_view clip, int rate) override {
        EXPECT_FALSE(playbacks.count(id)) << "started twice";
        order.push_back(id);
        playbacks[id] = Playback{std::string(channel), std::string(clip), rate, {}, false};
    }
    void PlaybackSamples(std::uint64_t id, const float* samples, std::size_t count) override {
        // The assertion leaves the callback here, before operator[] below could make an empty
        // record for an unknown id.
        ASSERT_TRUE(playbacks.count(id)) << "samples before start";
        ASSERT_FALSE(playbacks[id].ended) << "samples after end";
        playbacks[id].samples.insert(playbacks[id].samples.end(), samples, samples + count);
    }
    void PlaybackEnded(std::uint64_t id) override {
        ASSERT_TRUE(playbacks.count(id)) << "end before start";
        EXPECT_FALSE(playbacks[id].ended) << "ended twice";
        playbacks[id].ended = true;
    }
    // Counts from zero in the order playbacks started, not by id. Both lookups use at(), so asking
    // for a playback that never started throws instead of reading past the end.
    const Playback& Nth(std::size_t n) { return playbacks.at(order.at(n)); }
    std::map<std::uint64_t, Playback> playbacks;
    std::vector<std::uint64_t> order;
};

// The sample count is the product cut down to a whole number: 0.5 seconds at 48000 gives 24000
// equal samples.
std::shared_ptr<const AudioClip> Constant(const char* name, int rate, double seconds, float value) {
    return AudioClip::FromFloat(name, rate, std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

struct AudioTest : ::testing::Test {
    // Declared first so that it exists before SetUp asks for the mixer and makes an object, and so
    // that it is destroyed after the fixture's own sink and tap pointers.
    Engine engine;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>(48000);
    std::shared_ptr<RecordingTap> tap = std::make_shared<RecordingTap>();
    AudioSource* source = nullptr;

    void SetUp() override {
        AudioMixer* mixer = AudioMixer::Ensure();
        mixer->SetSink(sink);
        mixer->SetTap(tap);
        source = GameObject::Create("speaker")->AddComponent<AudioSource>();
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(Frame);
    }
};

TEST_F(AudioTest, OneSecondAtHalfVolumeFillsOneSecondAtHalfAmplitudeThenEnds) {
    source->clip = Constant("tone", 48000, 1.0, 0.8f);
    source->volume = 0.5f;
    source->Play();
    // 59 frames are 47200 of the clip's 48000 samples, so it must still be playing; the next frame
    // uses up the last 800.
    Steps(59);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 59.0 / 60, 1e-4);
    Steps(1);
    EXPECT_FALSE(source->isPlaying());
    ASSERT_EQ(sink->written.size(), 48000u);
    // The clip's 0.8 times the volume of 0.5.
    for (float s : sink->written) ASSERT_FLOAT_EQ(s, 0.4f);

    Steps(1);  // the mixer keeps the device fed with silence
    ASSERT_EQ(sink->written.size(), 48800u);
    EXPECT_EQ(sink->written.back(), 0.0f);
}

TEST_F(AudioTest, ClipsAtAnotherRateAreResampledLinearlyAndKeepTheirLength) {
    std::vector<std::int16_t> ramp(22050);
    // The largest value is 22049, which fits in 16 bits. A straight ramp is used because linear
    // interpolation reproduces it exactly, between samples too.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i);
    source->clip = AudioClip::FromInt16("ramp", 22050, ramp);
    source->Play();
    Steps(59);
    EXPECT_TRUE(source->isPlaying());
    Steps(1);
    EXPECT_FALSE(source->isPlaying());
    ASSERT_EQ(sink->written.size(), 48000u);
    // Output sample i falls at i * 22050 / 48000 in the clip: 1000 falls at 459.375, which divided
    // by 32768 is about 0.01402. The last index checked falls at about 22045.4, so it still has a
    // clip sample on either side.
    for (std::size_t i : {0u, 1u, 1000u, 31337u, 47990u}) {
        const double expected = (static_cast<double>(i) * 22050 / 48000) / 32768;
        EXPECT_NEAR(sink->written[i], expected, 1e-6) << "at " << i;
    }
}

TEST_F(AudioTest, WithoutAnyMixerSetUpSourcesStillFollowEngineTime) {
    {
        Engine other;  // a fresh engine whose app never chose an output
        auto* lone = GameObject::Create("lone")->AddComponent<AudioSource>();
        lone->clip = Constant("two", 22050, 2.0, 0.5f);
        lone->Play();
        // Three seconds outlast the two-second clip, so it has to end although there is no output
        // to pull samples.
        other.Run(3.0, Frame);
        EXPECT_FALSE(lone->isPlaying());
        ASSERT_NE(AudioMixer::Current(), nullptr);
        EXPECT_EQ(AudioMixer::Current()->sink(), nullptr);
    }
    // The outer engine's mixer kept its output through all that.
    ASSERT_NE(AudioMixer::Current(), nullptr);
    EXPECT_EQ(AudioMixer::Current()->sink(), sink);
    source->clip = Constant("after", 48000, 0.1, 0.5f);
    source->Play();
    Steps(1);
    // Exactly one frame of samples: none of the inner engine's three seconds reached this sink.
    EXPECT_EQ(sink->written.size(), 800u);
}

TEST_F(AudioTest, OverlappingOneShotsSumAndTheSourcePlaysUntilTheLastEnds) {
    auto clip = Constant("hey", 48000, 1.0, 1.0f);
    source->PlayOneShot(clip, 0.25f);
    // The first shot covers samples 0 to 48000 and the second 24000 to 72000. The three samples
    // checked below lie in the first alone (0.25), in the overlap (0.25 + 0.5 = 0.75) and in the
    // second alone (0.5).
    Steps(30);
    source->PlayOneShot(clip, 0.5f);
    Steps(30);
    EXPECT_TRUE(source->isPlaying());
    Steps(30);
    EXPECT_FALSE(source->isPlaying());
    ASSERT_EQ(sink->written.size(), 72000u);
    EXPECT_FLOAT_EQ(sink->written[100], 0.25f);
    EXPECT_FLOAT_EQ(sink->written[30000], 0.75f);
    EXPECT_FLOAT_EQ(sink->written[60000], 0.5f);
    ASSERT_EQ(tap->order.size(), 2u);
    // The tap gets each shot by itself, so this record holds the clip's own 48000 samples, not the
    // 72000 of the mix.
    EXPECT_EQ(tap->Nth(0).samples.size(), 48000u);
    EXPECT_TRUE(tap->Nth(0).ended);
    EXPECT_TRUE(tap->Nth(1).ended);
}

TEST_F(AudioTest, MixIsClippedToFullScale) {
    auto loud = Constant("loud", 48000, 0.5, 0.9f);
    source->PlayOneShot(loud);
    // Together the two shots come to 1.8, which the mix must cut to 1.0.
    source->PlayOneShot(loud);
    Steps(1);
    EXPECT_EQ(sink->written.front(), 1.0f);
}

TEST_F(AudioTest, MutedSourceKeepsAdvancingButOutputsAndRecordsSilence) {
    source->clip = Constant("speech", 48000, 2.0, 0.5f);
    source->mute = true;
    source->Play();
    // One muted second fills samples 0 to 47999. The clip moves on meanwhile, so sound returns at
    // sample 48000 and the clip still ends after 120 frames in all. The tap records the muted part
    // as zeros, which keeps its record as long as the clip.
    Steps(60);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 1.0, 1e-4);
    for (float s : sink->written) ASSERT_EQ(s, 0.0f);
    source->mute = false;
    Steps(1);
    EXPECT_FLOAT_EQ(sink->written.back(), 0.5f);
    Steps(59);
    EXPECT_FALSE(source->isPlaying());
    const auto& played = tap->Nth(0).samples;
    ASSERT_EQ(played.size(), 96000u);
    EXPECT_EQ(played[47999], 0.0f);
    EXPECT_FLOAT_EQ(played[48000], 0.5f);
}

TEST_F(AudioTest, StopMidwayEndsThePlaybackWithWhatWasPlayed) {
    source->clip = Constant("long", 48000, 2.0, 0.5f);
    source->channel = "speech";
    source->Play();
    Steps(30);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0);
    // The output goes on after the stop: sample 23999 is the last of the clip and 24000 the first
    // of the silence.
    Steps(30);
    ASSERT_EQ(tap->order.size(), 1u);
    const auto& playback = tap->Nth(0);
    EXPECT_EQ(playback.channel, "speech");
    EXPECT_EQ(playback.clip, "long");
    EXPECT_EQ(playback.rate, 48000);
    EXPECT_TRUE(playback.ended);
    EXPECT_EQ(playback.samples.size(), 24000u);
    EXPECT_FLOAT_EQ(sink->written[23999], 0.5f);
    EXPECT_EQ(sink->written[24000], 0.0f);
}

TEST_F(AudioTest, PlayAgainReplacesThePlayingClipAndEndsItsPlayback) {
    source->clip = Constant("first", 48000, 2.0, 0.25f);
    source->Play();
    Steps(6);
    source->clip = Constant("second", 48000, 2.0, 0.5f);
    source->Play();
    Steps(6);
    ASSERT_EQ(tap->order.size(), 2u);
    EXPECT_TRUE(tap->Nth(0).ended);
    // Six frames of 800 samples: the replaced clip gets nothing more once the second Play has
    // begun.
    EXPECT_EQ(tap->Nth(0).samples.size(), 4800u);
    EXPECT_EQ(tap->Nth(1).clip, "second");
    EXPECT_FALSE(tap->Nth(1).ended);
    EXPECT_FLOAT_EQ(sink->written.back(), 0.5f);
}

TEST_F(AudioTest, LoopRepeatsUntilStopped) {
    std::vector<float> halfSecond(24000, 0.1f);
    halfSecond[0] = 0.9f;  // marks each pass
    source->clip = AudioClip::FromFloat("loop", 48000, halfSecond);
    source->loop = true;
    source->Play();
    Steps(120);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(source->time(), 0.5);
    ASSERT_EQ(sink->written.size(), 96000u);
    int passes = 0;
    // Only the 0.9 that opens a pass exceeds 0.5, as the rest is 0.1. Two seconds of a half-second
    // clip give 96000 / 24000 = 4 passes, and the tap sees them all as one playback that is still
    // open.
    for (float s : sink->written) passes += s > 0.5f;
    EXPECT_EQ(passes, 4);
    EXPECT_FALSE(tap->Nth(0).ended);
    source->Stop();
    EXPECT_TRUE(tap->Nth(0).ended);
}

TEST_F(AudioTest, PauseHoldsThePositionAndUnPauseGoesOn) {
    source->clip = Constant("held", 48000, 1.0, 0.5f);
    source->Play();
    Steps(30);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    Steps(60);
    EXPECT_NEAR(source->time(), 0.5, 1e-4);
    EXPECT_EQ(sink->written.back(), 0.0f);
    source->UnPause();
    Steps(30);
    EXPECT_FALSE(source->isPlaying());
    // 30 frames before the pause and 30 after it; the 60 paused frames put silence in the output
    // but add nothing to the playback's record.
    EXPECT_EQ(tap->Nth(0).samples.size(), 48000u);
}

TEST_F(AudioTest, PitchAndStartTimeSetWhenTheClipEnds) {
    struct Case {
        float pitch;
        double startAt;
        int framesToEnd;
    };
    // The frames needed are (1 - startAt) / pitch * 60 for this one-second clip: pitch 2 takes 30
    // and pitch 0.5 takes 120. A start past the end takes one.
    for (const Case& c :
         {Case{1.0f, 0.0, 60}, Case{2.0f, 0.0, 30}, Case{0.5f, 0.0, 120}, Case{1.0f, 0.5, 30}, Case{1.0f, 5.0, 1}}) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + " from " + std::to_string(c.startAt));
        source->clip = Constant("one", 48000, 1.0, 0.5f);
        source->pitch = c.pitch;
        source->SetTime(c.startAt);
        source->Play();
        // Stopping one frame short and then taking one more pins the exact frame of the end. In
        // the last case this is zero steps, so the check follows directly on Play.
        Steps(c.framesToEnd - 1);
        EXPECT_TRUE(source->isPlaying());  // a start past the end still ends in the mix, not at Play
        Steps(1);
        EXPECT_FALSE(source->isPlaying());
    }
}

TEST_F(AudioTest, StoppedEngineTimeHoldsPlayback) {
    source->clip = Constant("held", 48000, 1.0, 0.5f);
    source->Play();
    Steps(30);
    engine.SetTimeScale(0.0f);
    Steps(60);
    EXPECT_NEAR(source->time(), 0.5, 1e-4);
    // Unlike a pause, a time scale of zero writes nothing at all, not even silence: the 60 held
    // frames leave the count at 24000.
    EXPECT_EQ(sink->written.size(), 24000u);
    engine.SetTimeScale(1.0f);
    Steps(30);
    EXPECT_FALSE(source->isPlaying());

    source->clip = Constant("hitch", 48000, 2.5, 0.5f);
    source->Play();
    engine.Step(3.0f);  // one long frame is mixed whole
    EXPECT_FALSE(source->isPlaying());
    // The long frame adds 3 * 48000 = 144000 samples, of which the clip fills 2.5 * 48000 = 120000
    // and silence the rest.
    EXPECT_EQ(sink->written.size(), 48000u + 144000u);
    EXPECT_EQ(tap->Nth(1).samples.size(), 120000u);
}

TEST_F(AudioTest, DestroyedOrDisabledSourceStopsCleanly) {
    source->clip = Constant("cut", 48000, 2.0, 0.5f);
    source->Play();
    auto* other = GameObject::Create("other")->AddComponent<AudioSource>();
    other->clip = source->clip;
    other->Play();
    Steps(6);
    Object::Destroy(source->gameObject());
    other->gameObject()->SetActive(false);
    Steps(1);  // the destroy happens at the end of this frame
    // Taken after the frame that carries out the destroy, so every later sample must be silent.
    const std::size_t before = sink->written.size();
    Steps(6);
    ASSERT_EQ(tap->order.size(), 2u);
    EXPECT_TRUE(tap->Nth(0).ended);
    EXPECT_TRUE(tap->Nth(1).ended);
    EXPECT_FALSE(other->isPlaying());
    // Deactivated before the seventh step, so it has only the first six frames: 6 * 800.
    EXPECT_EQ(tap->Nth(1).samples.size(), 4800u);
    for (std::size_t i = before; i < sink->written.size(); ++i) ASSERT_EQ(sink->written[i], 0.0f);

    other->Play();  // an inactive source does not start again
    other->PlayOneShot(other->clip);
    Steps(1);
    EXPECT_FALSE(other->isPlaying());
    EXPECT_EQ(tap->order.size(), 2u);
}

TEST_F(AudioTest, EmptyAndMissingClipsEndAtOnceOrWarn) {
    auto log = std::make_shared<CaptureLogSink>();
    Log::AddSink(log);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log->Contains("Play without a clip"));
    Log::RemoveSink(log);

    source->clip = AudioClip::FromFloat("silent", 22050, {});
    // Looping is on to show that a clip of no length does not repeat forever: it starts, gives no
    // samples and ends within one frame.
    source->loop = true;
    source->Play();
    Steps(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(tap->Nth(0).ended);
    EXPECT_TRUE(tap->Nth(0).samples.empty());

    EXPECT_THROW(AudioClip::FromFloat("bad", 0, {0.1f}), std::invalid_argument);
    EXPECT_THROW(AudioMixer::Current()->SetSink(std::make_shared<CaptureSink>(-1)), std::invalid_argument);
}

}  // namespace
