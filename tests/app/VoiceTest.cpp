/*
 * Runs the whole app headless and checks voice input from the microphone button to the chat. A
 * recorded sentence stands in for the microphone, terminal commands and the record panel start and
 * stop listening, and the results are read back from the text the terminal front end prints.
 * Recognition takes real time, so the tests step frames under a wall-clock limit until the
 * expected line appears. A second fixture starts the app on resources without the voice model.
 */
#include "app/LumiApp.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "support/TempDir.h"

#include "app/RecordAudioPanel.h"
#include "core/ApplicationManager.h"
#include "engine/ui/EventSystem.h"
#include "platform/prefs/SqliteDevicePrefs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "hello lumi how are you" as espeak-ng says it, made once per test program.
fs::path HelloFile() {
    static const lumi::testing::TempDir dir;  // removed when the test program ends
    // The lambda runs on the first call only. If it throws, the static stays unset and the next
    // call tries again.
    static const fs::path file = [] {
        const fs::path wav = dir.path() / "hello.wav";
        const std::string command = "espeak-ng -v en-us -s 150 -g 8 -w '" + wav.string() + "' 'hello lumi how are you'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed");
        return wav;
    }();
    return file;
}

// The whole app headless with the terminal's commands, on options the test chooses.
struct VoiceFixture : ::testing::Test {
    explicit VoiceFixture(const std::function<void(lumi::AppOptions&)>& adjust) {
        lumi::AppOptions options;
        options.dataDir = dir.path();
        options.headless = true;
        // Runs after the data dir is set, so a test's options can build on it, as the audio output
        // folder does.
        adjust(options);
        // The microphone question answered already (allowed), as after a first start.
        lumi::platform::SqliteDevicePrefs(options.dataDir / "prefs.sqlite3").SetInt("Settings_MicrophoneState", 1);
        // The preferences object above was a temporary and is already destroyed, so the answer is
        // written before the app is constructed.
        app = std::make_unique<lumi::LumiApp>(options);
        terminal = std::make_unique<lumi::TerminalFrontEnd>(*app, input, output);
        lumi::TerminalCommands::Install(*terminal, *app);
        // The front end and its commands are in place before the start, so the output also holds
        // what is printed while starting.
        app->Start();
    }
    ~VoiceFixture() override {
        // The front end was built on a reference to the app, so it goes first.
        terminal.reset();
        app->Stop();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) app->Frame(1.0f / 60);
    }
    // Steps frames until `done` holds or the real-time limit passes.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        // The limit is wall-clock time, while each pass moves engine time on by 1/60 s and sleeps
        // about a millisecond, so engine time can run well ahead of the clock.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Printed(const std::string& text) const { return output.str().find(text) != std::string::npos; }
    std::string Run(const std::string& line) {
        // Only text printed while the line is being handled is returned; what later frames print
        // has to be looked for with Printed.
        const std::size_t from = output.str().size();
        terminal->HandleLine(line);
        return output.str().substr(from);
    }

    // Declared first and so destroyed last, after the app that keeps its data there.
    lumi::testing::TempDir dir;
    std::istringstream input;
    std::ostringstream output;
    std::unique_ptr<lumi::LumiApp> app;
    std::unique_ptr<lumi::TerminalFrontEnd> terminal;
};

struct VoiceAppTest : VoiceFixture {
    VoiceAppTest()
        : VoiceFixture([](lumi::AppOptions& options) {
              options.micFile = HelloFile();
              options.audioOut = options.dataDir / "audio";
          }) {}
    void Allow(bool allowed) { lumi::ApplicationManager::Instance()->isRecordAudioGuranted = allowed; }
    std::size_t Count(const std::string& text) const {
        std::size_t count = 0;
        // The search resumes one character after each match, so overlapping matches would count
        // too.
        for (auto at = output.str().find(text); at != std::string::npos; at = output.str().find(text, at + 1)) ++count;
        return count;
    }
};

TEST_F(VoiceAppTest, ASpokenSentenceIsPostedLikeTypedTextOnlyWithThePermission) {
    Frames(2);
    Allow(false);
    EXPECT_EQ(Run("/listen"), "[voice] the microphone is not allowed: /mic on\n");
    Allow(true);
    EXPECT_EQ(Run("/listen"), "[voice] listening\n");
    // Waits for any recognised sentence first and compares the words afterwards, so a wrong
    // transcript fails at once with the output shown instead of running into the limit.
    ASSERT_TRUE(StepUntil([&] { return Printed("[voice] heard"); }, 30s)) << output.str();
    EXPECT_TRUE(Printed("[voice] heard \"hello lumi how are you\"")) << output.str();
    ASSERT_TRUE(StepUntil([&] { return Printed("[chat] You: hello lumi how are you"); }, 5s)) << output.str();
    // The microphone button was pressed, so it clicked; the click went to the effect channel.
    bool clicked = false;
    // The folder is searched for a name containing the effect channel's ending, as the rest of the
    // file name is not fixed here.
    for (const auto& entry : fs::directory_iterator(dir.path() / "audio"))
        clicked |= entry.path().filename().string().find("-effect-Default.wav") != std::string::npos;
    EXPECT_TRUE(clicked);
}

TEST_F(VoiceAppTest, PressingTheMicrophoneAgainStopsWithoutSendingAndANewPressListensFromTheStart) {
    Frames(2);
    Allow(true);
    EXPECT_EQ(Run("/listen"), "[voice] listening\n");
    // 20 frames are a third of a second of engine time, meant to stop the recording before the
    // sentence is through.
    Frames(20);
    EXPECT_EQ(Run("/listen"), "[voice] stopped\n");
    const auto start = std::chrono::steady_clock::now();
    // Used as a plain wait of three seconds, hence the ignored result: frames go on running, so a
    // transcript that still arrived after the stop would be printed and caught.
    StepUntil([&] { return std::chrono::steady_clock::now() - start > 3s; }, 5s);
    EXPECT_FALSE(Printed("[voice] heard")) << output.str();
    auto* panel = lumi::RecordAudioPanel::Instance();
    // Calls the panel directly, because a second /listen would stop the recording instead of being
    // a second start.
    panel->StartVoiceRec();
    panel->StartVoiceRec();  // a second start while listening is ignored
    ASSERT_TRUE(StepUntil([&] { return Printed("[voice] heard \"hello lumi how are you\""); }, 30s)) << output.str();
    // One line comes from the first /listen and one from the panel's first start; the stopped
    // attempt adds nothing to the two counts below.
    EXPECT_EQ(Count("[voice] listening"), 2u) << output.str();
    EXPECT_EQ(Count("[voice] heard"), 1u) << output.str();
    EXPECT_EQ(Count("[chat] You: "), 1u) << output.str();
    panel->StartVoiceRec();
    EXPECT_TRUE(panel->IsRecording());
    panel->StopVoiceRec();
    EXPECT_FALSE(panel->IsRecording()) << "stopping the voice recording stops the recording";
}

struct NoMicrophoneTest : VoiceFixture {
    NoMicrophoneTest() : VoiceFixture([](lumi::AppOptions& options) { options.resourcesDir = EmptyVoice(); }) {}
    // The shipped resources without the voice model: what an install that lost it has.
    static fs::path EmptyVoice() {
        // Has to stand before root, whose initializer uses it. Both last until the program ends,
        // so every app started on this folder finds it.
        static const lumi::testing::TempDir dir;
        static const fs::path root = [] {
            const fs::path copy = dir.path() / "resources";
            fs::create_directories(copy);
            // Only top-level entries are linked, not copied, so the folder is cheap to build but
            // depends on the source tree staying in place.
            for (const auto& entry : fs::directory_iterator(fs::path(LUMI_SOURCE_DIR) / "resources"))
                if (entry.path().filename() != "voice")
                    fs::create_symlink(entry.path(), copy / entry.path().filename());
            return copy;
        }();
        return root;
    }
};

TEST_F(NoMicrophoneTest, WithoutAModelTheButtonsAreOffAndEveryPressSaysWhy) {
    Frames(2);
    EXPECT_TRUE(Printed("[voice] no microphone: ")) << output.str();
    auto* mic = lumi::engine::EventSystem::FindWidget<lumi::engine::Button>("MicButton");
    ASSERT_NE(mic, nullptr);
    EXPECT_FALSE(mic->interactable);
    // With the permission given, the refusal below can only come from the missing model and not
    // from the permission check.
    lumi::ApplicationManager::Instance()->isRecordAudioGuranted = true;
    const std::string said = Run("/listen");
    // Searching backwards from position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(said.rfind("[voice] no microphone: ", 0), 0u) << said;
    EXPECT_TRUE(Printed("[scene] Menu")) << "the app goes on";
}

}  // namespace
