// One chat turn over loopback as the app makes it, and the rule lookup on its own.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "ConversationServer.h"
#include "InputText.h"
#include "RuleBook.h"

namespace {

using lumi::server::ConversationServer;
using lumi::server::ServerOptions;

void UiTurnRoundTrip(benchmark::State& state, const std::string& db) {
  ServerOptions options;
  options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
  options.rawPort = 0;
  options.dbPath = db;
  options.seed = 1;
  options.log = [](std::string_view) {};
  ConversationServer server(options);
  server.Start();
  httplib::Client client("127.0.0.1", server.HttpPort());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const std::string body = "user=bench-device&send=Milo&message=please%20dance%20for%20me";
  for (auto _ : state) {
    auto response = client.Post("/ui.php", body, "application/x-www-form-urlencoded");
    if (!response || response->status != 200) {
      state.SkipWithError("turn failed");
      break;
    }
    benchmark::DoNotOptimize(response->body);
  }
}

// In-memory database: the network and rule cost alone.
void BM_UiTurnMemoryDb(benchmark::State& state) { UiTurnRoundTrip(state, ":memory:"); }
// Database file with a durable commit per turn, as the app's server runs.
void BM_UiTurnFileDb(benchmark::State& state) {
  const std::string file = "/tmp/lumi-server-bench.sqlite3";
  std::remove(file.c_str());
  UiTurnRoundTrip(state, file);
  std::remove(file.c_str());
  std::remove((file + "-wal").c_str());
  std::remove((file + "-shm").c_str());
}

void BM_RuleLookup(benchmark::State& state) {
  const auto book = lumi::server::RuleBook::LoadDirectory(LUMI_SOURCE_DIR "/resources/server");
  const auto words = lumi::server::InputText::Words("could you say something in spanish for me please");
  for (auto _ : state) benchmark::DoNotOptimize(book.Find("any", lumi::server::RulePattern::Special::None, words, {}));
}

}  // namespace

BENCHMARK(BM_UiTurnMemoryDb)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_UiTurnFileDb)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_RuleLookup);
BENCHMARK_MAIN();
