/*
 * Follows speech from a sound file to recognized text: a microphone fed from a file, the decoder
 * with its voice adaptation, and the recognizer that joins the two. Sentences are spoken by the
 * espeak-ng command, which must be installed, and the models come from the source tree. The
 * microphone delivers sound at real-time pace, so the recognizer tests take about as long as the
 * speech they play. Recognizer notifications travel through a queue and are seen only while
 * PumpUntil drains it.
 */
#include "engine/MainThreadQueue.h"
#include "platform/audio/MicFileCapture.h"
#include "platform/audio/Resampler.h"
#include "platform/recognizer/PocketSphinxRecognizer.h"
#include "platform/recognizer/SphinxDecoder.h"
#include "platform/speech/WavFile.h"
#include "support/TempDir.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Built from the source folder fixed at compile time, so the tests find the models from any
// working directory.
const fs::path kVoice = fs::path(LUMI_SOURCE_DIR) / "resources/voice";

// A sentence as espeak-ng says it (US voice, 150 words a minute unless told, words a little
// apart), as a 22.05 kHz mono WAV.
fs::path Spoken(const fs::path& dir, const std::string& text, int rate = 150) {
    // The name is the same on each call, so a new sentence overwrites the last one in that folder
    // and must be read before the next is made.
    const fs::path file = dir / "spoken.wav";
    // The text stands between single quotes in a shell command, so it must not contain an
    // apostrophe.
    const std::string command =
        "espeak-ng -v en-us -s " + std::to_string(rate) + " -g 8 -w '" + file.string() + "' '" + text + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(file))
        throw std::runtime_error("espeak-ng failed: " + command);
    return file;
}

// A stereo float WAV at 44.1 kHz: the left channel a 1 kHz tone, the right silent.
fs::path StereoTone(const fs::path& file, double seconds) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    // Samples are interleaved, left then right: one second is 44100 frames, or 88200 floats.
    // Everything starts at zero and the loop fills only the even places, which leaves the right
    // channel silent.
    std::vector<float> frames(static_cast<std::size_t>(seconds * 44100) * 2, 0.0f);
    for (std::size_t i = 0; i < frames.size() / 2; ++i)
        frames[2 * i] = static_cast<float>(0.5 * std::sin(2 * 3.14159265 * 1000 * i / 44100.0));
    // The count is in frames, not samples, hence the division by two.
    sf_writef_float(out, frames.data(), static_cast<sf_count_t>(frames.size() / 2));
    sf_close(out);
    return file;
}

TEST(MicFileCaptureTest, AMissingOrNonSoundFileIsNamedAndAnyRateOrLayoutBecomesMono16k) {
    testing::TempDir dir;
    const auto missing = MicFileCapture::Check(dir.path() / "nope.wav");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("nope.wav"), std::string::npos) << *missing;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // Check looks at it.
    std::ofstream(dir.path() / "notes.wav") << "not a sound";
    const auto unreadable = MicFileCapture::Check(dir.path() / "notes.wav");
    ASSERT_TRUE(unreadable);
    EXPECT_NE(unreadable->find("notes.wav"), std::string::npos) << *unreadable;
    EXPECT_THROW(MicFileCapture(dir.path() / "notes.wav", 16000), std::runtime_error);

    MicFileCapture capture(StereoTone(dir.path() / "tone.wav", 1.0), 16000);
    // One second at 44.1 kHz should become 16000 samples; the two either way allow for rounding in
    // the resampler.
    ASSERT_NEAR(static_cast<double>(capture.Samples().size()), 16000.0, 2.0);
    // Mixed down: half the left channel's level; a 1 kHz tone crosses zero 2000 times a second.
    int crossings = 0, peak = 0;
    for (std::size_t i = 1; i < capture.Samples().size(); ++i) {
        // Adds one whenever two neighbouring samples differ in sign.
        crossings += (capture.Samples()[i - 1] < 0) != (capture.Samples()[i] < 0);
        peak = std::max(peak, std::abs(int(capture.Samples()[i])));
    }
    EXPECT_NEAR(crossings, 2000, 20);
    // The left channel peaks at 0.5 and the right at 0, so their mean is 0.25, or 8192 in 16-bit
    // samples.
    EXPECT_NEAR(peak, 0.25 * 32768, 600);
}

TEST(MicFileCaptureTest, EachStartFeedsTheFileAgainAtRealTimePaceThenSilence) {
    testing::TempDir dir;
    MicFileCapture capture(StereoTone(dir.path() / "tone.wav", 0.2), 16000);
    // Room for a full second, more than the 400 ms loop can use, so it is the pacing and not the
    // buffer that limits each read.
    std::vector<std::int16_t> chunk(16000);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(capture.Start());
        const auto started = Clock::now();
        std::size_t got = 0;
        std::vector<std::int16_t> heard;
        while (Clock::now() - started < std::chrono::milliseconds(400)) {
            const std::size_t n = capture.Read(chunk.data(), chunk.size(), std::chrono::milliseconds(50));
            heard.insert(heard.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
            got += n;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        // The time is taken after the last read, so it can only overstate what was allowed: 0.4 s
        // permits at most 6401 samples.
        EXPECT_LE(got, static_cast<std::size_t>(seconds * 16000) + 1) << "never ahead of real time";
        EXPECT_GE(got, static_cast<std::size_t>(0.3 * 16000));
        // The tone is 0.2 s, or 3200 samples. Another 1000 make sure the silence check below has
        // something to look at.
        ASSERT_GT(heard.size(), 3200u + 1000u);
        // Only the first 3000 samples are compared, which stays clear of the end of the tone.
        EXPECT_EQ(std::vector<std::int16_t>(heard.begin(), heard.begin() + 3000),
                  std::vector<std::int16_t>(capture.Samples().begin(), capture.Samples().begin() + 3000))
            << "round " << round << " starts from the file's beginning";
        // Starts ten samples past the expected end at 3200, in case resampling made the tone
        // slightly longer.
        for (std::size_t i = 3210; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "silence after the file";
        capture.Stop();
    }
}

// The recognizer over a file microphone, its notifications collected on "the main thread".
struct RecognizerRun {
    // The listener's callbacks capture `this`, so a run must stay where it was built and not be
    // moved.
    std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
    std::unique_ptr<PocketSphinxRecognizer> recognizer;
    std::optional<std::string> final;
    std::vector<std::string> errors;
    int partials = 0;

    RecognizerRun(const fs::path& micFile, SphinxDecoder::Model model, PocketSphinxRecognizer::Limits limits = {}) {
        recognizer =
            std::make_unique<PocketSphinxRecognizer>(std::make_unique<MicFileCapture>(micFile, 16000), std::move(model),
                                                     engine::MainThreadQueue::PosterFor(queue), limits);
        SpeechRecognizer::Listener listener;
        listener.finalResult = [this](const std::string& text) { final = text; };
        listener.partialResult = [this](const std::string&) { ++partials; };
        listener.errorOnStart = [this](const std::string& text) { errors.push_back(text); };
        // Both kinds of error go into one list, so an empty list means that neither happened.
        listener.errorDuringRecording = listener.errorOnStart;
        recognizer->SetListener(std::move(listener));
    }
    // Drains the queue until `done` or the deadline.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!done() && Clock::now() < deadline) {
            queue->Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more drain after the loop picks up what was posted during the last sleep, so a
        // result that arrives right at the deadline still counts.
        queue->Drain();
        return done();
    }
};

// Phrases Debian's model alone mishears in the synthetic voice at a slow rate (its last word
// above all), and the same decoder adapted to the voice hears right.
TEST(SphinxDecoderTest, TheVoiceTransformIsAppliedAndABrokenOneIsRefused) {
    testing::TempDir dir;
    const auto adapted = SphinxDecoder::DomainModel(kVoice);
    ASSERT_TRUE(fs::is_regular_file(adapted.adaptation)) << "run lumi-voiceadapt";
    // The same model with only the adaptation removed, so a difference in the results comes from
    // the transform alone.
    auto bare = adapted;
    bare.adaptation.clear();
    SphinxDecoder withVoice(adapted), without(bare);
    int rightAdapted = 0, rightBare = 0;
    for (const std::string phrase : {"what is my name", "where do i live", "what is my horse called", "tell me a joke"}) {
        const AudioBuffer wav = WavFile::Read(Spoken(dir.path(), phrase, 130));
        // The decoder expects its own sample rate, while espeak-ng writes 22.05 kHz.
        const auto audio = Resampler::Convert(wav.samples, wav.sampleRate, SphinxDecoder::kSampleRate);
        const std::string heard = withVoice.Decode(audio);
        EXPECT_EQ(heard, phrase);
        rightAdapted += heard == phrase;
        rightBare += without.Decode(audio) == phrase;
    }
    // Strictly fewer: if the bare model also got all four right, the phrases would not show that
    // the transform is applied at all. Three against four is enough.
    EXPECT_LT(rightBare, rightAdapted);

    std::ofstream(dir.path() / "broken.mllr") << "not a transform\n";
    auto broken = adapted;
    broken.adaptation = dir.path() / "broken.mllr";
    // A damaged transform stops construction, so the decoder does not quietly carry on without the
    // adaptation.
    EXPECT_THROW(SphinxDecoder{broken}, std::runtime_error);
}

TEST(PocketSphinxRecognizerTest, ASpokenSentenceIsHeardOnceItsSpeechEnds) {
    testing::TempDir dir;
    RecognizerRun run(Spoken(dir.path(), "hello lumi how are you"), SphinxDecoder::DomainModel(kVoice));
    // Stops here with the reason if a model is missing, instead of waiting 20 s for a result that
    // cannot come.
    ASSERT_TRUE(run.recognizer->ExistsOnDevice()) << run.recognizer->UnavailableReason();
    run.recognizer->StartRecording(true);
    EXPECT_TRUE(run.recognizer->IsRecording());
    run.recognizer->StartRecording(true);  // a second start while listening changes nothing
    ASSERT_TRUE(run.PumpUntil([&] { return run.final.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*run.final, "hello lumi how are you");
    EXPECT_GT(run.partials, 0);
    // Nobody called stop: the recognizer ends the recording itself once the sentence is over.
    EXPECT_FALSE(run.recognizer->IsRecording());
    EXPECT_TRUE(run.errors.empty());
}

TEST(PocketSphinxRecognizerTest, AStoppedRecordingSendsNothingAndSilenceIsHeardAsNothing) {
    testing::TempDir dir;
    {
        RecognizerRun run(Spoken(dir.path(), "what is your favourite colour"), SphinxDecoder::DomainModel(kVoice));
        run.recognizer->StartRecording(false);
        // The condition is never true, so this listens for one full second, which at real-time
        // pace is only part of the sentence.
        run.PumpUntil([] { return false; }, std::chrono::seconds(1));
        run.recognizer->StopIfRecording();
        EXPECT_FALSE(run.recognizer->IsRecording());
        // Allows three seconds for a result that must not come, and ends early if one does.
        run.PumpUntil([&] { return run.final.has_value(); }, std::chrono::seconds(3));
        EXPECT_FALSE(run.final) << "stopped: " << run.final.value_or("");
    }
    // 8000 zeros at 16 kHz last half a second. The file microphone goes on giving silence after
    // that, so the one-second limit below can still be reached.
    WavFile::Write(dir.path() / "quiet.wav", AudioBuffer(std::vector<std::int16_t>(8000, 0), 16000));
    PocketSphinxRecognizer::Limits limits;
    limits.noSpeechSeconds = 1.0;
    RecognizerRun quiet(dir.path() / "quiet.wav", SphinxDecoder::DomainModel(kVoice), limits);
    quiet.recognizer->StartRecording(true);
    // The optional tells "heard nothing", which is a result, from "no result yet".
    ASSERT_TRUE(quiet.PumpUntil([&] { return quiet.final.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(*quiet.final, "");
}

TEST(PocketSphinxRecognizerTest, AMissingModelOrMicrophoneMakesItUnavailableWithTheReason) {
    testing::TempDir dir;
    WavFile::Write(dir.path() / "quiet.wav", AudioBuffer(std::vector<std::int16_t>(800, 0), 16000));
    // The folder does not exist, and the reason given must name the language model file that was
    // not found there.
    RecognizerRun run(dir.path() / "quiet.wav", SphinxDecoder::DomainModel(dir.path() / "no-voice"));
    EXPECT_FALSE(run.recognizer->ExistsOnDevice());
    EXPECT_NE(run.recognizer->UnavailableReason().find("lumi.lm"), std::string::npos)
        << run.recognizer->UnavailableReason();
    // Starting while unavailable does not throw or record; the listener gets an error through the
    // queue instead.
    run.recognizer->StartRecording(true);
    EXPECT_FALSE(run.recognizer->IsRecording());
    ASSERT_TRUE(run.PumpUntil([&] { return !run.errors.empty(); }, std::chrono::seconds(2)));

    // The model is the real one, so the absent microphone is the only thing wrong. The poster
    // drops its work, which is enough here because only the state is asked for.
    PocketSphinxRecognizer none(nullptr, SphinxDecoder::DomainModel(kVoice), [](std::function<void()>) {});
    EXPECT_FALSE(none.ExistsOnDevice());
    EXPECT_EQ(none.UnavailableReason(), "no microphone");
}

}  // namespace
}  // namespace lumi::platform
