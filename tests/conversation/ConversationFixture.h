#pragma once

#include "app/HappeningLines.h"
#include "app/LumiPerformer.h"
#include "app/MenuSceneBuilder.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/UIChatController.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/LoopbackHttpServer.h"
#include "platform/net/SocketTcpClient.h"
#include "support/CoreFixture.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace lumi::testing {

// The menu scene over real HTTP and TCP clients, talking to a loopback server the test
// scripts: it records every request and answers with `reply` after `delay`.
class ConversationFixture : public CoreFixture {
protected:
    ConversationFixture() {
        services->http = std::make_unique<platform::CurlHttpClient>(engine->MainThread());
        services->tcp = std::make_unique<platform::SocketTcpClient>(engine->MainThread());
        services->deviceId = "U";
    }
    // The panel's closing at shutdown still reaches the performer.
    ~ConversationFixture() override { engine->Shutdown(); }

    // A server answering ui.php and HEAD; `answers` false makes HEAD fail.
    void Serve(platform::testing::LoopbackHttpServer& server, bool answers = true) {
        server.server.Post("/ui.php", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard guard(lock);
                bodies.push_back(request.body);
            }
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
            std::lock_guard guard(lock);
            response.set_content(reply, "text/plain");
        });
        server.server.Get("/", [answers](const httplib::Request&, httplib::Response& response) {
            response.status = answers ? 200 : 503;
        });
        // One request per connection: stopping the server then never waits out a keep-alive.
        server.server.set_keep_alive_max_count(1);
        server.Start();
    }

    // A server that is down: every post fails with 500, every probe with 503.
    static void ServeDown(platform::testing::LoopbackHttpServer& server) {
        server.server.Post("/ui.php", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
        server.server.Get("/", [](const httplib::Request&, httplib::Response& r) { r.status = 503; });
        server.server.set_keep_alive_max_count(1);
        server.Start();
    }

    // Loads the menu and runs its first frame; testing mode (the default) keeps the greeting
    // turn out and runs replies in full.
    void LoadMenu(std::vector<std::string> addresses, bool testingMode = true) {
        ConversationSettings settings;
        settings.performer = &performer;
        settings.ipAddressList = std::move(addresses);
        settings.EventIPAddr = settings.ipAddressList.empty() ? "" : settings.ipAddressList.front();
        // Answered already, so the start-up question about the microphone stays out of the lines.
        prefs->SetInt("Settings_MicrophoneState", 1);
        engine->Scenes().RegisterScene("Menu", MenuSceneBuilder(settings));
        engine->Scenes().RegisterScene("U_ElfHouse", [](engine::SceneBuildSteps&) {});
        engine->Scenes().LoadScene("Menu");
        client = ChatScriptManager::Instance();
        chat = UIChatController::instance();
        client->isTestigMode = testingMode;
        engine->Step(1.0f / 60);
    }

    // Steps frames until `done` holds or the real-time limit passes.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine->Step(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }
    std::size_t BodyCount() {
        std::lock_guard guard(lock);
        return bodies.size();
    }
    bool HasLine(const std::string& line) {
        std::lock_guard guard(lock);
        return std::find(happenings.begin(), happenings.end(), line) != happenings.end();
    }

    std::mutex lock;
    std::vector<std::string> bodies;
    std::vector<std::string> happenings;
    HappeningLines printer{engine->Events(), [this](const std::string& line) {
                               std::lock_guard guard(lock);
                               happenings.push_back(line);
                           }};
    LumiPerformer performer;
    std::string reply = "Hello there";
    std::chrono::milliseconds delay{0};
    ChatScriptManager* client = nullptr;
    UIChatController* chat = nullptr;
};

}  // namespace lumi::testing
