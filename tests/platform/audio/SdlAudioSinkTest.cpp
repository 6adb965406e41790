/*
 * Opens real SDL audio output on a driver picked through the environment and checks playing,
 * overrunning and failing to open. The driver guard must be in place before the sink is opened.
 * Written samples go into a bounded buffer that the device drains on its own thread, so the tests
 * wait on or allow for a played count they don't control.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/audio/SdlAudioSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumi::platform {
namespace {

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after setenv.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (previous_)
            ::setenv("SDL_AUDIODRIVER", previous_->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }

private:
    // Empty means the variable was not set at all, which is restored by unsetting it rather than
    // by writing an empty value.
    std::optional<std::string> previous_;
};

struct LogCapture {
    // The sink member is initialised before this body runs, so it already exists when it is
    // registered.
    LogCapture() { engine::Log::AddSink(sink); }
    ~LogCapture() { engine::Log::RemoveSink(sink); }
    std::shared_ptr<engine::CaptureLogSink> sink = std::make_shared<engine::CaptureLogSink>();
};

TEST(SdlAudioSink, DummyDriverOpensAndItsDeviceThreadConsumesWhatWasWritten) {
    AudioDriver driver("dummy");
    auto sink = SdlAudioSink::Open(22050, 0.5);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->DriverName(), "dummy");
    EXPECT_EQ(sink->SampleRate(), 22050);

    const std::vector<float> tenth(2205, 0.25f);
    // A buffer of half a second holds 11025 samples, so these 2205 fit without any being dropped.
    sink->Write(tenth.data(), tenth.size());
    // The dummy device pulls in real time: a tenth of a second, well inside this deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sink->PlayedSamples() < tenth.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sink->PlayedSamples(), tenth.size());
    EXPECT_EQ(sink->BufferedSamples(), 0u);
}

TEST(SdlAudioSink, WritingFasterThanTheDevicePlaysNeverBlocksAndKeepsTheBufferBounded) {
    AudioDriver driver("dummy");
    auto sink = SdlAudioSink::Open(48000, 0.1);
    ASSERT_NE(sink, nullptr);
    const std::vector<float> second(48000, 0.1f);
    for (int i = 0; i < 10; ++i) sink->Write(second.data(), second.size());
    // A tenth of a second at 48000 is 4800 samples, however much is written.
    EXPECT_LE(sink->BufferedSamples(), 4800u);
    // Of the 480000 samples written, those neither played nor among the at most 4800 still
    // buffered must have been dropped.
    EXPECT_GE(sink->DroppedSamples(), 10u * 48000 - 4800 - sink->PlayedSamples());
}

TEST(SdlAudioSink, UnknownDriverOrBadSettingsReportFailureWithOneLine) {
    LogCapture log;
    {
        AudioDriver driver("nonexistent");
        EXPECT_EQ(SdlAudioSink::Open(), nullptr);
    }
    // Counted before the calls with bad settings, so the one line belongs to the unknown driver
    // alone.
    EXPECT_EQ(log.sink->Count("No audio device"), 1);
    EXPECT_EQ(SdlAudioSink::Open(0), nullptr);
    EXPECT_EQ(SdlAudioSink::Open(48000, -1.0), nullptr);
}

}  // namespace
}  // namespace lumi::platform
