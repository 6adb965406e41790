// Sharing the house over loopback with the embedded provider: the upload of a 1280x720 PNG
// alone, and the whole /share (draw the frame, encode, post, answer) as the app runs it.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "ConversationServer.h"
#include "app/LumiApp.h"
#include "app/RenderCommands.h"
#include "engine/Engine.h"
#include "platform/social/SocialClient.h"
#include "render/OffscreenRenderer.h"
#include "social/FacebookManager.h"
#include "social/SocialEvents.h"
#include "support/TempDir.h"

using namespace lumi;

namespace {

// An app signed in to its embedded provider, drawing offscreen.
struct SignedInApp {
    // Members are destroyed in reverse order: the app goes first, then the renderer its screenshot
    // hook uses, and the folder with its data last.
    lumi::testing::TempDir dir;
    std::unique_ptr<render::OffscreenRenderer> offscreen;
    std::unique_ptr<LumiApp> app;
    std::string error;

    // On failure this returns false with the reason in error, which the benchmarks pass on as
    // their skip message.
    bool Start() {
        offscreen = render::OffscreenRenderer::TryCreate(error);
        if (!offscreen) return false;
        AppOptions options;
        options.dataDir = dir.path();
        options.headless = true;
        app = std::make_unique<LumiApp>(options);
        // The hook captures this, so a SignedInApp must stay where it was built.
        app->screenshot = [this](const std::filesystem::path& path) {
            RenderCommands::RendererSource source = [this](std::string&) { return &offscreen->renderer(); };
            return RenderCommands::Screenshot(source, path);
        };
        app->Start();
        std::string url;
        bool signedIn = false;
        // Both subscriptions come before the login is asked for, so that neither event can be
        // missed.
        auto opened =
            app->Engine().Events().Subscribe<SocialSignInOpened>([&](const SocialSignInOpened& e) { url = e.url; });
        auto done = app->Engine().Events().Subscribe<SocialSignedIn>([&](const SocialSignedIn&) { signedIn = true; });
        FacebookManager::Instance()->FacebookLogin({});
        if (!Until([&] { return !url.empty(); })) return Fail("no sign-in page");
        // The browser's part.
        const std::string base = url.substr(0, url.find("oauth/"));
        httplib::Client provider(base.substr(0, base.size() - 1));
        auto posted = provider.Post(
            "/oauth/authorize",
            url.substr(url.find('?') + 1) + "&username=bench&password=bench-pass&name=Bench&create=1&allow_photos=1",
            "application/x-www-form-urlencoded");
        // The client does not follow redirects by default, so the 302 and its Location arrive here
        // to be handled by hand.
        if (!posted || posted->status != 302) return Fail("the sign-in form was refused");
        const std::string location = posted->get_header_value("Location");
        const std::size_t path = location.find('/', 7);
        httplib::Client back(location.substr(0, path));
        back.Get(location.substr(path));
        // Fail returns false, so a timeout both sets the message and makes the whole expression
        // false.
        return Until([&] { return signedIn; }) || Fail("no sign-in");
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
    // Runs app frames until the condition holds or 20 seconds of real time have passed. Each frame
    // advances the app by a sixtieth of a second however long it really took. A condition that
    // already holds runs no frame.
    template <typename F>
    bool Until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app->Frame(1.0f / 60.0f);
        }
        return true;
    }
};

// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_UploadHousePng(benchmark::State& state) {
    SignedInApp signedIn;
    if (!signedIn.Start()) {
        state.SkipWithError(signedIn.error.c_str());
        return;
    }
    const auto file = signedIn.dir.path() / "frame.png";
    // Drawn and encoded once, before the loop, so that the timing covers the upload alone.
    signedIn.app->screenshot(file);
    const std::string png = Slurp(file);
    const std::string session = Slurp(signedIn.dir.path() / FacebookManager::kSessionFile);
    // 16 is the length of the searched text "access_token":" with its quotes, so the copy starts
    // at the token's first character and takes 43.
    const std::string token = session.substr(session.find("\"access_token\":\"") + 16, 43);
    const std::string provider = signedIn.app->EmbeddedServer()->BaseUrl();
    // The app's own client builds the body, so the bytes posted have the form the app would send.
    // It is built once and reused.
    const platform::HttpRequest request =
        platform::SocialClient(provider).Photo(token, png, FacebookManager::kShareFile, FacebookManager::kShareMessage);
    httplib::Client client(provider.substr(0, provider.size() - 1));
    // One connection serves all the uploads, so connecting is not paid for each time.
    client.set_keep_alive(true);
    for (auto _ : state) {
        auto answer =
            client.Post("/me/photos", {{"Authorization", "Bearer " + token}}, request.body, request.contentType);
        if (!answer || answer->status != 200) {
            state.SkipWithError("upload refused");
            return;
        }
    }
    state.counters["png_KiB"] = png.size() / 1024.0;
}
// Each repetition calls the function afresh, sign-in included, and the report gives figures over
// the three, not each one.
BENCHMARK(BM_UploadHousePng)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly();

void BM_WholeShareCommand(benchmark::State& state) {
    SignedInApp signedIn;
    if (!signedIn.Start()) {
        state.SkipWithError(signedIn.error.c_str());
        return;
    }
    // Success sets both flags and failure just ended, so a failed share ends the wait at once
    // instead of after 20 seconds.
    bool ended = false, uploaded = false;
    auto ok = signedIn.app->Engine().Events().Subscribe<ShareUploaded>(
        [&](const ShareUploaded&) { ended = uploaded = true; });
    auto failed = signedIn.app->Engine().Events().Subscribe<ShareFailed>([&](const ShareFailed&) { ended = true; });
    for (auto _ : state) {
        // Cleared before the button is pressed, or the previous round's result would end this wait
        // early.
        ended = uploaded = false;
        FacebookManager::Instance()->ShareButton();
        if (!signedIn.Until([&] { return ended; }) || !uploaded) {
            state.SkipWithError("the share failed");
            return;
        }
    }
}
BENCHMARK(BM_WholeShareCommand)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
BENCHMARK_MAIN();
