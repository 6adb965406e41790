// From sending POST /admin/push to the app's "[push] puzzle received" happening, over loopback:
// the real push listener, the app's client on its own thread, and the inbox on a main thread
// that runs frames at 60 fps (as the app does) with its prefs in a SQLite file.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AdminClient.h"
#include "Percentile.h"
#include "PushListener.h"
#include "PushService.h"
#include "SqlitePushStore.h"
#include "core/PushedPuzzleArrived.h"
#include "engine/EventBus.h"
#include "engine/MainThreadQueue.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/push/HttpPushService.h"
#include "puzzle/PushedPuzzleCheck.h"
#include "social/PushEvents.h"
#include "social/PushInbox.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kPushes = 200;
// The length of a frame at 60 fps. Work queued just after a drain waits almost this long for the
// next one, about half of it on average.
constexpr auto kFrame = std::chrono::microseconds(16667);


// Builds server and client in one process, waits until they are connected, then sends the pushes
// one at a time and matches each arrival to its push by id.
void BM_PushToPuzzleReceived(benchmark::State& state) {
    // A writable array, because mkdtemp puts the folder's real name in place of the X's.
    char pattern[] = "/tmp/lumi-push-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    for (auto _ : state) {
        // Locals are destroyed in reverse order, so the listener goes before the service and the
        // service before the store.
        lumi::server::SqlitePushStore store((dir / "push.sqlite3").string());
        lumi::server::PushService service(store);
        lumi::server::PushListener::Config config;
        config.adminToken = "bench-token";
        lumi::server::PushListener listener(service, config, [](std::string_view) {});
        // Port 0 lets the system pick a free port, so Port() is read only after Start.
        listener.Start("127.0.0.1", 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/";

        auto queue = std::make_shared<lumi::engine::MainThreadQueue>();
        lumi::platform::SqliteDevicePrefs prefs(dir / "prefs.sqlite3");
        lumi::engine::EventBus events;
        lumi::platform::HttpPushService push({url}, prefs, lumi::engine::MainThreadQueue::PosterFor(queue));
        lumi::PushInbox inbox(push, prefs, events,
                              [](const std::string& data) { return lumi::PushedPuzzleCheck::CheckText(data); });
        // Guards arrived and installation, which the event handlers write while the benchmark
        // thread reads them.
        std::mutex mutex;
        std::map<std::string, Clock::time_point> arrived;
        std::string installation;
        auto a = events.Subscribe<lumi::PushedPuzzleArrived>([&](const lumi::PushedPuzzleArrived& e) {
            std::lock_guard lock(mutex);
            arrived[e.id] = Clock::now();
        });
        auto c = events.Subscribe<lumi::PushConnected>([&](const lumi::PushConnected& e) {
            std::lock_guard lock(mutex);
            installation = e.installation;
        });
        // Both subscriptions are in place before the client starts, so the first PushConnected
        // cannot be missed.
        push.Initialize("bench", {}, true);
        push.ProvideUserConsent(true);

        // The main thread: one frame every 16.7 ms, its queue drained at the frame's start.
        std::atomic<bool> running{true};
        auto frames = std::thread([&] {
            // Each wake-up time is computed from the one before, not from the current time, so
            // late wake-ups do not add up to a slower frame rate.
            auto next = Clock::now();
            while (running) {
                queue->Drain();
                next += kFrame;
                std::this_thread::sleep_until(next);
            }
        });
        const auto deadline = Clock::now() + 10s;
        // Ready means the client's installation id is known and the service reports one held poll,
        // so the first push finds a client waiting. After 10 s the run goes on regardless.
        auto ready = [&] {
            std::lock_guard lock(mutex);
            return !installation.empty() && service.Held() == 1;
        };
        while (!ready() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);

        const lumi::server::AdminClient admin(url, "bench-token");
        std::vector<double> latencies;
        std::size_t lost = 0;
        for (int i = 0; i < kPushes; ++i) {
            // The answers now, own and won each use just the letters of "onw".
            const nlohmann::json data = {
                {"word", "onw"}, {"answer", "now|own|won"}, {"valid_word", "now|own|won"}, {"bonus_gem", "5"}};
            // Taken before the request, so the latency includes the admin call itself.
            const auto sent = Clock::now();
            const auto response =
                admin.Post("/admin/push", nlohmann::json{{"to", installation}, {"data", data}}.dump());
            const std::string id = nlohmann::json::parse(response.body).value("id", "");
            // The clock's zero point stands for "not arrived". The handler may have stored the id
            // before Post returned, and the first look then finds it.
            Clock::time_point at{};
            const auto wait = Clock::now() + 2s;
            while (Clock::now() < wait) {
                {
                    std::lock_guard lock(mutex);
                    if (auto found = arrived.find(id); found != arrived.end()) at = found->second;
                }
                if (at != Clock::time_point{}) break;
                std::this_thread::sleep_for(100us);
            }
            if (at == Clock::time_point{}) {
                // A push not seen within 2 s counts as lost and adds no latency, so the
                // percentiles describe only those that arrived.
                ++lost;
                continue;
            }
            // Uses the handler's time, so the 100 us steps of the wait do not count.
            latencies.push_back(std::chrono::duration<double, std::milli>(at - sent).count());
            // Pushes come one by one, at a frame's random phase.
            std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 16667));
        }
        // The frame thread looks at the flag once per frame, so the join takes about a frame at
        // most plus the drain. It must end before the queue it drains is destroyed.
        running = false;
        frames.join();
        state.counters["pushes"] = static_cast<double>(latencies.size());
        state.counters["lost"] = static_cast<double>(lost);
        // Percentile returns 0 for no samples, so 0 ms together with a full lost count means
        // nothing arrived.
        state.counters["median_ms"] = lumi::bench::Percentile(latencies, 0.5);
        state.counters["p99_ms"] = lumi::bench::Percentile(latencies, 0.99);
        // For p = 1 the index would be one past the end; Percentile clamps it to the largest
        // sample.
        state.counters["max_ms"] = lumi::bench::Percentile(latencies, 1.0);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_PushToPuzzleReceived)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
