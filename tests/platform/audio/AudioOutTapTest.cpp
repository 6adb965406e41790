/*
 * Plays generated tones through the mixer and compares what reaches the speakers with what the
 * taps save as files. Each test installs its tap before any playback starts, then steps the engine
 * frame by frame, which moves the mix forward without real time passing. A recording sink stands
 * at the output, so muting can be checked both in the live mix and in the written files.
 */
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSink.h"
#include "engine/AudioSource.h"
#include "engine/AudioTapSet.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/audio/AudioOutTap.h"
#include "platform/audio/SpeechOutTap.h"
#include "platform/speech/WavFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;

constexpr int Rate = 22050;
constexpr float Frame = 1.0f / 60;

// The step is the phase advance in radians for each sample, so 0.05 at 22050 samples a second is
// about 175 Hz. The amplitude of 10000 is about 0.31 of the 16-bit full scale, which is why a peak
// above 0.2 counts as sounding later on.
std::vector<std::int16_t> Tone(double seconds, double step) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * Rate));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(10000 * std::sin(i * step));
    return samples;
}

// Keeps what the mixer sent out, so a test can hear the mix itself.
struct RecordingSink : engine::AudioSink {
    std::vector<float> samples;
    int SampleRate() const override { return Rate; }
    void Write(const float* data, std::size_t count) override { samples.insert(samples.end(), data, data + count); }
    // Starting at an index lets a test judge only what came after a chosen moment. With no samples
    // from there on the result is 0, the same as for silence.
    double Peak(std::size_t from) const {
        double peak = 0.0;
        for (std::size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(double(samples[i])));
        return peak;
    }
};

struct AudioOutTapTest : ::testing::Test {
    engine::Engine engine;
    testing::TempDir dir;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    // Null until SetUp runs; it is not owned here.
    engine::AudioMixer* mixer = nullptr;

    AudioSource* Source(const std::string& channel) {
        auto* source = engine::GameObject::Create(channel + "Source")->AddComponent<AudioSource>();
        source->channel = channel;
        return source;
    }
    void SetUp() override {
        mixer = engine::AudioMixer::Ensure();
        mixer->SetSink(sink);
    }
    // Twenty frames are a third of a second, or 7350 samples at this rate.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(Frame);
    }
};

TEST_F(AudioOutTapTest, EveryChannelIsWrittenByChannelAndNameNextToTheSpeechFiles) {
    auto all = std::make_shared<AudioOutTap>(dir.path() / "all");
    auto speechOnly = std::make_shared<SpeechOutTap>(dir.path() / "speech");
    auto taps = std::make_shared<engine::AudioTapSet>();
    taps->Add(all);
    taps->Add(speechOnly);
    mixer->SetTap(taps);

    auto* music = Source("music");
    music->clip = AudioClip::FromInt16("Dance 1", Rate, Tone(0.3, 0.05));
    music->Play();
    auto* speech = Source("speech");
    speech->clip = AudioClip::FromInt16(std::string(SpeechOutTap::UtteranceClipName), Rate, Tone(0.2, 0.07));
    speech->Play();
    // Thirty frames are half a second. The speech runs out after 0.2 s and the music after 0.3 s,
    // so the speech gets the first number although it was started second.
    Step(30);
    auto* effect = Source("effect");
    effect->PlayOneShot(AudioClip::FromInt16("Default", Rate, Tone(0.1, 0.2)));
    Step(15);

    std::vector<std::string> names;
    for (const auto& path : all->Written()) names.push_back(path.filename().string());
    // Numbered in the order the playbacks ended; a name with a space keeps to plain characters.
    EXPECT_EQ(names,
              (std::vector<std::string>{"0001-speech-say.wav", "0002-music-Dance_1.wav", "0003-effect-Default.wav"}));
    // Both taps heard the same three playbacks, but this one keeps and numbers speech alone and
    // leaves the channel out of the name.
    ASSERT_EQ(speechOnly->Written().size(), 1u);
    EXPECT_EQ(speechOnly->Written()[0].filename(), "0001-say.wav");
    // Exact equality holds because the source plays at its default volume and the clip has the
    // same rate as the sink.
    EXPECT_EQ(WavFile::Read(all->Written()[1]).samples, Tone(0.3, 0.05));
}

TEST_F(AudioOutTapTest, AMutedChannelPlaysSilenceThatTheFilesKeepWhileOtherChannelsSound) {
    auto tap = std::make_shared<AudioOutTap>(dir.path() / "out");
    mixer->SetTap(tap);
    auto* music = Source("music");
    music->clip = AudioClip::FromInt16("theme", Rate, Tone(1.0, 0.05));
    music->Play();
    auto* effect = Source("effect");
    effect->clip = AudioClip::FromInt16("click", Rate, Tone(1.0, 0.3));
    effect->Play();

    // Muted before the first step, so not one audible sample can reach the sink or the files.
    mixer->SetChannelMuted("music", true);
    mixer->SetChannelMuted("effect", true);
    Step(20);
    EXPECT_TRUE(music->isPlaying()) << "muting silences, it does not stop";
    EXPECT_EQ(sink->Peak(0), 0.0);

    mixer->SetChannelMuted("effect", false);
    // Marks where the silent part ends, so that the peak below covers only the mix after unmuting.
    const std::size_t before = sink->samples.size();
    Step(20);
    EXPECT_GT(sink->Peak(before), 0.2) << "the effect sounds again";
    EXPECT_TRUE(mixer->IsChannelMuted("music"));
    // With these the run is 70 frames long, while a one second clip needs 60; the files are listed
    // once their playbacks end.
    Step(30);  // both clips run out

    ASSERT_EQ(tap->Written().size(), 2u);
    for (const auto& path : tap->Written()) {
        const AudioBuffer written = WavFile::Read(path);
        // A tone of amplitude 10000 passes 1000 within a few samples, so a count of zero means
        // real silence and not a quiet stretch.
        const auto loud = std::count_if(written.samples.begin(), written.samples.end(),
                                        [](std::int16_t s) { return std::abs(s) > 1000; });
        const auto firstLoud = std::find_if(written.samples.begin(), written.samples.end(),
                                            [](std::int16_t s) { return std::abs(s) > 1000; });
        if (path.filename().string().find("music") != std::string::npos) {
            EXPECT_EQ(loud, 0) << "music was muted throughout";
        } else {
            EXPECT_GT(loud, 0);
            // The effect was muted for 20 frames, so nothing loud may come before about sample
            // 7350; the 2 samples of slack absorb rounding in the frame length.
            EXPECT_GE(firstLoud - written.samples.begin(), static_cast<long>(20 * Frame * Rate) - 2)
                << "the muted start is kept as silence";
        }
    }
}

}  // namespace
}  // namespace lumi::platform
