#pragma once

#include "app/InjectionCommands.h"
#include "app/LumiApp.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

// The whole app headless on its embedded server, with the terminal's commands and the
// injection commands installed as the program installs them.
class InjectedAppFixture : public ::testing::Test {
public:
    using Configure = std::function<void(lumi::AppOptions&, const std::filesystem::path& dir)>;

protected:
    // `configure` may change the options (and prepare files in the temporary directory) first;
    // it is kept for the restarts Launch makes.
    explicit InjectedAppFixture(const Configure& configure = {}) : configure_(configure) { Launch(); }
    // Starts the app on the fixture's data dir (again, after a Stop, as a restart does).
    void Launch() {
        lumi::AppOptions options;
        options.dataDir = dir.path();
        options.headless = true;
        if (configure_) configure_(options, dir.path());
        std::filesystem::create_directories(options.dataDir);
        // Answered already, so the start-up question about the microphone covers nothing.
        lumi::platform::SqliteDevicePrefs(options.dataDir / "prefs.sqlite3").SetInt("Settings_MicrophoneState", 1);
        app = std::make_unique<lumi::LumiApp>(options);
        terminal = std::make_unique<lumi::TerminalFrontEnd>(*app, input, output);
        lumi::TerminalCommands::Install(*terminal, *app);
        app->Start();
    }
    ~InjectedAppFixture() override {
        terminal.reset();
        app->Stop();
    }

    void Frame() { app->Frame(1.0f / 60); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Steps frames until `done` holds or the real-time limit passes.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::yield();
        }
        return true;
    }
    bool Printed(const std::string& text) const { return output.str().find(text) != std::string::npos; }
    // What a command printed, and only that.
    std::string Run(const std::string& line) {
        const std::size_t from = output.str().size();
        terminal->HandleLine(line);
        return output.str().substr(from);
    }

    Configure configure_;
    lumi::testing::TempDir dir;
    std::istringstream input;
    std::ostringstream output;
    std::unique_ptr<lumi::LumiApp> app;
    std::unique_ptr<lumi::TerminalFrontEnd> terminal;
};
