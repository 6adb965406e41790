/*
 * Plays voice-like clips through the mixer and compares the saved speech files with the samples
 * that went in. A playback becomes a file when it runs out, is stopped, or is still going when the
 * tap is destroyed. The fixture connects the sink and tap before it makes the sources, and the
 * tests step whole frames, so the length of each file can be worked out exactly.
 */
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/SpeechOutTap.h"
#include "platform/speech/WavFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;

constexpr int Rate = 22050;
constexpr float Frame = 1.0f / 60;

// A voice-like test signal: a varying tone, loud enough to hear, never silent for long.
std::vector<std::int16_t> Voice(double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * Rate));
    // The two parts add up to at most 15000, well inside the 16-bit range, so the cast never
    // overflows.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(12000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31));
    return samples;
}

struct SpeechOutTapTest : ::testing::Test {
    engine::Engine engine;
    testing::TempDir dir;
    std::shared_ptr<NullAudioSink> sink = std::make_shared<NullAudioSink>(Rate);
    // The mixer shares ownership once SetUp has run, so dropping this pointer alone does not
    // destroy the tap.
    std::shared_ptr<SpeechOutTap> tap = std::make_shared<SpeechOutTap>(dir.path() / "speech");
    AudioSource* speech = nullptr;
    AudioSource* music = nullptr;

    void SetUp() override {
        auto* mixer = engine::AudioMixer::Ensure();
        mixer->SetSink(sink);
        mixer->SetTap(tap);
        speech = engine::GameObject::Create("SpeechSource")->AddComponent<AudioSource>();
        speech->channel = "speech";
        music = engine::GameObject::Create("MusicSource")->AddComponent<AudioSource>();
        music->channel = "music";
    }
    // Gives up after 1800 frames, or 30 seconds of engine time, so a stuck source fails instead of
    // looping for ever. The assertion returns only from this helper; the calling test goes on.
    void PlayOut(AudioSource* source) {
        for (int frame = 0; frame < 60 * 30 && source->isPlaying(); ++frame) engine.Step(Frame);
        ASSERT_FALSE(source->isPlaying());
    }
};

TEST_F(SpeechOutTapTest, EachSpeechPlaybackBecomesOneNumberedWavOfExactlyWhatPlayed) {
    const auto clipSamples = Voice(0.8);
    speech->clip = AudioClip::FromInt16("bonjour", Rate, clipSamples);
    speech->Play();
    music->clip = AudioClip::FromInt16("theme", Rate, Voice(0.5));
    music->Play();  // not speech: not kept
    PlayOut(speech);

    const auto utterance = Voice(2.0);
    speech->clip = AudioClip::FromInt16(std::string(SpeechOutTap::UtteranceClipName), Rate, utterance);
    speech->volume = 0.5f;
    speech->Play();
    // Half a second of the two second clip, which is 11025 samples.
    for (int frame = 0; frame < 30; ++frame) engine.Step(Frame);
    speech->Stop();  // cut short: what was heard so far is kept

    ASSERT_EQ(tap->Written().size(), 2u);
    EXPECT_EQ(tap->Written()[0].filename(), "0001-clip-bonjour.wav");
    EXPECT_EQ(tap->Written()[1].filename(), "0002-say.wav");
    // Counts what is really on disk, so a stray file for the music would show even if the tap did
    // not list it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tap->Directory())) ++files;
    EXPECT_EQ(files, 2u);

    const AudioBuffer clip = WavFile::Read(tap->Written()[0]);
    EXPECT_EQ(clip.sampleRate, Rate);
    EXPECT_EQ(clip.samples, clipSamples);
    EXPECT_GT(clip.Rms(), 0.1);

    const AudioBuffer said = WavFile::Read(tap->Written()[1]);
    ASSERT_EQ(said.samples.size(), static_cast<std::size_t>(Rate / 2));
    // The file holds the sound after volume was applied. Halving an odd sample gives a fraction of
    // .5, so rounding to a whole number can be off by up to 0.5.
    for (std::size_t i = 0; i < said.samples.size(); ++i)
        ASSERT_NEAR(said.samples[i], utterance[i] * 0.5, 0.51) << "at " << i;
}

TEST_F(SpeechOutTapTest, OverlappingVoiceClipsAreKeptApartAndARunningOneIsWrittenAtTheEnd) {
    speech->PlayOneShot(AudioClip::FromInt16("hmm", Rate, Voice(0.25)));
    engine.Step(Frame);
    // Starts one frame after the first clip on the same source, so the two overlap. In 31 frames
    // the first, 15 frames long, has ended, while this one has most of its 5 seconds left.
    speech->PlayOneShot(AudioClip::FromInt16("oh", Rate, Voice(5.0)));
    for (int frame = 0; frame < 30; ++frame) engine.Step(Frame);
    ASSERT_EQ(tap->Written().size(), 1u);
    EXPECT_EQ(WavFile::Read(tap->Written()[0]).samples, Voice(0.25));

    // Copied now, because the tap is gone when the file is read.
    const fs::path directory = tap->Directory();
    // The mixer has to let go first; otherwise the reset below would not destroy the tap and the
    // running clip would stay unwritten.
    engine::AudioMixer::Current()->SetTap(nullptr);
    tap.reset();  // the app quitting mid-clip
    const AudioBuffer partial = WavFile::Read(directory / "0002-clip-oh.wav");
    // Thirty frames come to 11025 samples. Rounding matters because the float frame length can put
    // the product just under a whole number.
    EXPECT_EQ(partial.samples.size(), static_cast<std::size_t>(std::lround(30 * Frame * Rate)));
}

TEST(SpeechOutTapSetup, ADirectoryThatCannotBeMadeIsAClearError) {
    testing::TempDir dir;
    const fs::path blocker = dir.path() / "file";
    // The stream is a temporary, so the file is closed here. An ordinary file cannot hold a
    // directory, which makes the path below impossible to create.
    std::ofstream(blocker) << "x";
    EXPECT_THROW(SpeechOutTap(blocker / "speech"), std::runtime_error);
    EXPECT_THROW(NullAudioSink(0), std::invalid_argument);
}

}  // namespace
}  // namespace lumi::platform
