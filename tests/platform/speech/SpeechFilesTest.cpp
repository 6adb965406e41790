/*
 * Checks the file side of speech on real files: WAV reading and writing, the numbered output
 * writer and the lookup of phrase clips by name. Ramps with known samples are written and read
 * back for comparison. Failures take two forms: WavFile and the writer's constructor throw, while
 * writing a say and loading a clip return nothing and leave a log line.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/speech/PhraseClipLibrary.h"
#include "platform/speech/SpeechOutWriter.h"
#include "platform/speech/WavFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        // The process id and test name keep parallel runs apart. current_test_info is null outside
        // a running test, so this object must be created inside a test body.
        path = fs::temp_directory_path() / ("lumi-speech-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier process with the same id may have left, since stray files would
        // upset the numbering and the file count.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Ties the sink to a scope, so it is removed even when a failed ASSERT returns from the test
// early.
class LogCapture {
public:
    LogCapture() { engine::Log::AddSink(sink); }
    ~LogCapture() { engine::Log::RemoveSink(sink); }
    // Member initialisers run before the constructor body, so AddSink already receives a real
    // sink.
    std::shared_ptr<engine::CaptureLogSink> sink = std::make_shared<engine::CaptureLogSink>();
};

AudioBuffer Ramp(std::size_t count, int rate = 22050) {
    AudioBuffer audio;
    audio.sampleRate = rate;
    // Starts at the lowest 16-bit value and climbs by 37, wrapping at the top: sample 1771 is
    // 32759 and sample 1772 is -32740. Both signs and nearly the full range are covered.
    for (std::size_t i = 0; i < count; ++i)
        audio.samples.push_back(static_cast<std::int16_t>(static_cast<int>(i * 37 % 65536) - 32768));
    return audio;
}

TEST(WavFileTest, RoundTripKeepsEverySample) {
    TempDir dir;
    // A rate other than the helper's default shows that the rate is read from the file and not
    // assumed.
    const AudioBuffer written = Ramp(5000, 16000);
    WavFile::Write(dir.path / "ramp.wav", written);
    const AudioBuffer read = WavFile::Read(dir.path / "ramp.wav");
    EXPECT_EQ(read.sampleRate, 16000);
    EXPECT_EQ(read.samples, written.samples);
}

TEST(WavFileTest, FailuresThrowNamingTheFile) {
    TempDir dir;
    std::ofstream(dir.path / "junk.wav") << "not a wav file at all";
    for (const fs::path& bad : {dir.path / "missing.wav", dir.path / "junk.wav"}) {
        try {
            WavFile::Read(bad);
            // Reached only when Read returned without throwing.
            ADD_FAILURE() << "read " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos);
        }
    }
    EXPECT_THROW(WavFile::Write(dir.path / "no" / "such" / "dir.wav", Ramp(10)), std::runtime_error);
    EXPECT_THROW(WavFile::Write(dir.path / "rate.wav", Ramp(10, 0)), std::runtime_error);
}

TEST(SpeechOutWriterTest, NumbersFilesAndNeverOverwritesAnEarlierRun) {
    TempDir dir;
    const fs::path out = dir.path / "nested" / "out";
    {
        // Neither level of the directory exists yet, so the writer has to create both. Say and
        // clip files share one running number, and each dot or slash in a clip name becomes an
        // underscore, so "../../" turns into six of them.
        SpeechOutWriter writer(out);
        EXPECT_EQ(writer.WriteSay(Ramp(100))->filename(), "0001-say.wav");
        EXPECT_EQ(writer.WriteClip("bonjour", Ramp(200))->filename(), "0002-clip-bonjour.wav");
        // Names from a reply never steer the path.
        EXPECT_EQ(writer.WriteClip("../../etc/x", Ramp(10))->filename(), "0003-clip-______etc_x.wav");
    }
    // A second writer on the same directory continues after the highest number it finds there
    // instead of starting again at 1.
    SpeechOutWriter again(out);
    EXPECT_EQ(again.WriteSay(Ramp(300))->filename(), "0004-say.wav");
    EXPECT_EQ(WavFile::Read(out / "0002-clip-bonjour.wav").samples, Ramp(200).samples);
    // Exactly four files also means that no temporary or partial ones were left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);
}

TEST(SpeechOutWriterTest, UnusableDirectoryOrAudioIsAClearError) {
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    EXPECT_THROW(SpeechOutWriter(dir.path / "file"), std::runtime_error);

    LogCapture log;
    SpeechOutWriter writer(dir.path / "out");
    EXPECT_FALSE(writer.WriteSay(Ramp(10, 0)).has_value());
    EXPECT_TRUE(log.sink->Contains("Speech output not written"));
    EXPECT_EQ(writer.WriteSay(Ramp(10))->filename(), "0001-say.wav");  // the failure used no number
}

TEST(PhraseClipLibraryTest, NamesThatLeaveParaAreRefused) {
    TempDir dir;
    fs::create_directories(dir.path / "para");
    // The target is a valid clip, so a library that followed "../secret" would succeed; the
    // refusal cannot be mistaken for a missing file.
    WavFile::Write(dir.path / "secret.wav", Ramp(100));  // beside para/, must stay out of reach
    PhraseClipLibrary library(dir.path);
    // The length of 8 keeps the NUL inside "bon", NUL, "jour"; without it the string would end
    // after three letters and be an ordinary name.
    for (const std::string& name :
         {std::string(""), std::string("../secret"), std::string(".."), std::string("/etc/passwd"), std::string("a/b"),
          std::string("a\\b"), std::string("bon\0jour", 8), std::string("x\n")}) {
        SCOPED_TRACE(name);
        // A new capture for each name, so the line logged for one cannot satisfy the check for the
        // next.
        LogCapture log;
        EXPECT_FALSE(library.Load(name).has_value());
        EXPECT_TRUE(log.sink->Contains("Phrase clip name refused"));
    }
}

TEST(PhraseClipLibraryTest, MissingAndBrokenClipsAreNoneWithALogLine) {
    TempDir dir;
    fs::create_directories(dir.path / "para");
    // This clip is present but is no WAV file, which must be logged differently from one that is
    // absent.
    std::ofstream(dir.path / "para" / "broken.wav") << "garbage";
    PhraseClipLibrary library(dir.path);
    LogCapture log;
    EXPECT_FALSE(library.Load("nothing").has_value());
    EXPECT_TRUE(log.sink->Contains("Phrase clip not found: para/nothing"));
    EXPECT_FALSE(library.Load("broken").has_value());
    EXPECT_TRUE(log.sink->Contains("Phrase clip unreadable"));
}

// The committed clips: the pronunciation names the server rules use and the one-shots.
TEST(PhraseClipLibraryTest, ShippedClipsAreRealSpeech) {
    // Built without a directory, the library finds the shipped clips through its own default.
    PhraseClipLibrary library;
    for (const char* name :
         {"bonjour", "merci", "au_revoir", "hola", "gracias", "adios", "laugh", "giggle", "hmm", "wow", "yawn"}) {
        SCOPED_TRACE(name);
        const auto clip = library.Load(name);
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->sampleRate, 22050);
        // The length limits catch a truncated or overlong clip, and the loudness check below
        // catches one that is only silence.
        EXPECT_GT(clip->DurationSeconds(), 0.2);
        EXPECT_LT(clip->DurationSeconds(), 5.0);
        EXPECT_GT(clip->Rms(), 0.02);
    }
}

}  // namespace
}  // namespace lumi::platform
