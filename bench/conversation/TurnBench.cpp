// One conversation turn against the embedded server over loopback: the form post through the
// network thread, the reply landing in a frame, and the token tree built from it. Median and
// p99 over 1,000 turns, with the server's store in memory and in a durable file.
#include "ConversationServer.h"
#include "engine/Engine.h"
#include "platform/net/CurlHttpClient.h"
#include "script/ResponseToken.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

using namespace lumi;

namespace {

// Engine, server and client share this process, and the client is handed the engine's main thread.
// It is declared last, so it is destroyed before the server and the engine. Each turn is timed by
// hand as well as by the library, because percentiles need the separate samples.
void RunTurns(benchmark::State& state, const std::string& dbPath) {
    lumi::engine::Engine engine;
    server::ServerOptions options;
    options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
    options.dbPath = dbPath;
    options.rawPort = 0;
    options.seed = 7;
    options.log = [](std::string_view) {};
    server::ConversationServer server(options);
    server.Start();
    platform::CurlHttpClient http(engine.MainThread());
    const char* messages[] = {"hello", "how are you", "can you dance", "say something in french", "thank you"};
    std::vector<double> micros;
    std::size_t turn = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        platform::HttpRequest post;
        post.method = platform::HttpMethod::Post;
        post.url = server.BaseUrl() + "ui.php";
        // The turn counter cycles through the five messages, so 1,000 turns send each one 200
        // times. Escaping keeps their spaces from breaking the form body.
        post.body = "user=bench&send=Milo&message=" + platform::HttpClient::EscapeDataString(messages[turn++ % 5]);
        post.timeoutMs = 500;
        auto operation = http.Send(post);
        // The reply is delivered by stepping the engine, so sleeping here without a step would
        // never finish the turn. A zero time step lets frames run without moving game time on, and
        // the yield gives the network and server threads a chance to work. The loop has no
        // deadline of its own and relies on the request's 500 ms timeout.
        while (!operation.IsDone()) {
            engine.Step(0.0f);
            std::this_thread::yield();
        }
        auto tree = ResponseToken::Build(operation.Result().body);
        benchmark::DoNotOptimize(tree);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!tree) state.SkipWithError("a reply did not parse");
    }
    std::sort(micros.begin(), micros.end());
    // Both figures index the sorted samples, so at least one turn must have run. With 1,000
    // samples the median is element 500 and p99 is element 990, counted from zero.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    server.Stop();
}

void BM_TurnMemoryStore(benchmark::State& state) { RunTurns(state, ":memory:"); }
BENCHMARK(BM_TurnMemoryStore)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_TurnDurableStore(benchmark::State& state) {
    auto file = std::filesystem::temp_directory_path() / "lumi-bench-server.sqlite3";
    // Removing the file first keeps an earlier run's rows out of this one. The later removals come
    // after RunTurns has returned, when its server is gone, and include the side files SQLite
    // keeps in WAL mode.
    std::filesystem::remove(file);
    RunTurns(state, file.string());
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
}
BENCHMARK(BM_TurnDurableStore)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
