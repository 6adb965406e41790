/*
 * Starts, steps and stops the app for a test, and turns its terminal into calls that return text.
 * Launch comes first; Run then hands a line to the terminal and cuts the answer out of one shared
 * output buffer, which Lines and Printed search as a whole. Frames pass only when a test asks for
 * them.
 */
#pragma once

#include "app/LumiApp.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "core/ApplicationManager.h"
#include "support/TempDir.h"
#include "wardrobe/SkinManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The whole app headless on its embedded server, driven through the terminal's commands as a
// user types them. Launch again on the same data dir to see what a restart keeps.
class WardrobeAppFixture : public ::testing::Test {
protected:
    ~WardrobeAppFixture() override { Quit(); }

    void Launch(const std::function<void(lumi::AppOptions&)>& adjust = {}) {
        Quit();
        lumi::AppOptions options;
        options.dataDir = dir.path();
        options.headless = true;
        if (adjust) adjust(options);
        // Cleared after Quit, so nothing printed while the old app shut down is taken for output
        // of the new one.
        output.str("");
        app = std::make_unique<lumi::LumiApp>(options);
        terminal = std::make_unique<lumi::TerminalFrontEnd>(*app, input, output);
        lumi::TerminalCommands::Install(*terminal, *app);
        app->Start();
    }
    void Quit() {
        // The terminal holds a reference to the app, so it goes first. With no app this does
        // nothing, so Quit can be called repeatedly.
        terminal.reset();
        if (app) app->Stop();
        app.reset();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) app->Frame(1.0f / 60);
    }
    // Steps frames until `done` holds or the real-time limit passes.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        // The limit is real time, while each frame moves the app by 1/60 s however long it takes.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app->Frame(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }
    void EnterHouse() {
        Run("/play");
        ASSERT_TRUE(StepUntil([] {
            auto* manager = lumi::ApplicationManager::Instance();
            return manager && manager->currentSceneName == lumi::ApplicationManager::kHouseScene &&
                   lumi::SkinManager::Instance();
        })) << output.str();
        Frames(2);
    }
    // What one command printed, and only that.
    std::string Run(const std::string& line) {
        // The buffer's length before the command marks where its answer starts. Anything printed
        // by later frames is not in the result.
        const std::size_t from = output.str().size();
        terminal->HandleLine(line);
        return output.str().substr(from);
    }
    bool Printed(const std::string& text) const { return output.str().find(text) != std::string::npos; }
    // The printed lines that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream in(output.str());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    int Balance() {
        // From "[balance] 500" the text after the first space is read as 500.
        const std::string line = Run("/balance");
        return std::stoi(line.substr(line.find(' ') + 1));
    }

    // Declared first and so destroyed last, after the app that keeps its data there.
    lumi::testing::TempDir dir;
    std::istringstream input;
    std::ostringstream output;
    std::unique_ptr<lumi::LumiApp> app;
    std::unique_ptr<lumi::TerminalFrontEnd> terminal;
};
