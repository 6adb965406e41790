// One chat turn over loopback as the app makes it, the server's trivial GET / beside it, and
// the rule lookup alone on the shipped book and on synthetic books of growing size.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cmath>
#include <random>
#include <set>

#include "ConversationEngine.h"
#include "ConversationServer.h"
#include "ConversationStore.h"
#include "InputText.h"
#include "RuleBook.h"

namespace {

using lumi::server::ConversationServer;
using lumi::server::RuleBook;
using lumi::server::ServerOptions;

// Requests on one kept-alive connection to a server on loopback.
template <typename Request>
void OverLoopback(benchmark::State& state, const std::string& db, Request request) {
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
    for (auto _ : state) {
        auto response = request(client);
        if (!response || response->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(response->body);
    }
}

// The lines a user says in turn, so the book's context, topics and cycles all take part.
const std::vector<std::string>& TurnLines() {
    static const std::vector<std::string> lines = {
        "please dance for me", "what is my name", "i went to the park today with my dog",
        "tell me a joke",      "what time is it", "my favourite animal is a fox"};
    return lines;
}

void UiTurn(benchmark::State& state, const std::string& db) {
    std::size_t next = 0;
    OverLoopback(state, db, [&](httplib::Client& client) {
        const std::string body = "user=bench-device&send=Milo&message=" +
                                 httplib::detail::encode_query_param(TurnLines()[next++ % TurnLines().size()]);
        return client.Post("/ui.php", body, "application/x-www-form-urlencoded");
    });
}

// The floor a turn is compared with: the server's own trivial answer, same connection kind.
void BM_TrivialGet(benchmark::State& state) {
    OverLoopback(state, ":memory:", [](httplib::Client& client) { return client.Get("/"); });
}
// In-memory database: the network and rule cost alone.
void BM_UiTurnMemoryDb(benchmark::State& state) { UiTurn(state, ":memory:"); }
// Database file with a durable commit per turn, as the app's server runs.
void BM_UiTurnFileDb(benchmark::State& state) {
    const std::string file = "/tmp/lumi-server-bench.sqlite3";
    std::remove(file.c_str());
    UiTurn(state, file);
    std::remove(file.c_str());
    std::remove((file + "-wal").c_str());
    std::remove((file + "-shm").c_str());
}

// The same turns without the network: what the engine and the store cost alone.
void BM_EngineTurnMemoryDb(benchmark::State& state) {
    lumi::server::ConversationStore store(":memory:");
    lumi::server::ConversationEngine engine(RuleBook::LoadDirectory(LUMI_SOURCE_DIR "/resources/server"), store, 1,
                                            [](std::string_view) {}, {});
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t turn = next++;
        benchmark::DoNotOptimize(engine.Reply("bench-device", "Milo", TurnLines()[turn % TurnLines().size()],
                                              std::to_string(1000000000000000 + turn)));
    }
}

// Per message: the index entries a lookup reads, and the rules left for their patterns to be tried.
void CountLookups(benchmark::State& state, const RuleBook& book,
                  const std::vector<std::vector<lumi::server::InputText::Word>>& messages) {
    double listed = 0, candidates = 0;
    for (const auto& message : messages) {
        const auto cost = book.Cost("any", message, {});
        listed += static_cast<double>(cost.listed);
        candidates += static_cast<double>(cost.candidates);
    }
    state.counters["listed"] = benchmark::Counter(listed / static_cast<double>(messages.size()));
    state.counters["candidates"] = benchmark::Counter(candidates / static_cast<double>(messages.size()));
}

void BM_RuleLookupShippedBook(benchmark::State& state) {
    const auto book = RuleBook::LoadDirectory(LUMI_SOURCE_DIR "/resources/server");
    std::vector<std::vector<lumi::server::InputText::Word>> messages;
    for (const auto& line : TurnLines()) messages.push_back(book.Words(line));
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            book.Find("any", lumi::server::RulePattern::Special::None, messages[next++ % messages.size()], {}, {}));
    CountLookups(state, book, messages);
}

// A book of N rules over a 20,000-word vocabulary drawn with Zipf's law (a few words common,
// most rare, as in real text): literal phrases, phrases inside wildcards, choices and sets.
struct SyntheticBook {
    explicit SyntheticBook(std::size_t ruleCount) : book(Build(ruleCount)) {
        std::mt19937 random(99);
        for (int i = 0; i < 64; ++i) {
            std::string line;
            for (int w = 0; w < 8; ++w) line += Word(random) + " ";
            messages.push_back(book.Words(line));
        }
    }
    static std::string Word(std::mt19937& random) {
        static const std::vector<double> weights = [] {
            std::vector<double> w(20000);
            for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0 / static_cast<double>(i + 1);
            return w;
        }();
        static std::discrete_distribution<std::size_t> zipf(weights.begin(), weights.end());
        std::string word = "w";
        word += std::to_string(zipf(random));
        return word;
    }
    static RuleBook Build(std::size_t ruleCount) {
        std::mt19937 random(7);
        std::string text = "words thing w1|w2|w3|w40|w500\n+ <empty>\n- hi\n";
        // Every trigger once, as in a book the checker passes (it refuses duplicates).
        std::set<std::string> triggers;
        for (std::size_t i = 0; i < ruleCount; ++i) {
            std::string trigger;
            while (trigger.empty() || !triggers.insert(trigger).second) {
                const std::string a = Word(random), b = Word(random), c = Word(random);
                switch (i % 5) {
                    case 0:
                        trigger = a + " " + b;
                        break;
                    case 1:
                        trigger = "[*] " + a + " " + b + " [*]";
                        break;
                    case 2:
                        trigger = "(" + a + "|" + b + ") * " + c;
                        break;
                    case 3:
                        trigger = a + " @thing [*]";
                        break;
                    case 4:
                        trigger = "[*] " + a + " [*] " + b + " [*] " + c;
                        break;
                }
            }
            text += "+ " + trigger + "\n- reply " + std::to_string(i) + "\n";
        }
        text += "+ *\n- fallback\n";
        return RuleBook::LoadTexts({{"synthetic.rules", text}}, "synthetic");
    }
    RuleBook book;
    std::vector<std::vector<lumi::server::InputText::Word>> messages;
};

void BM_MatchSyntheticBook(benchmark::State& state) {
    const SyntheticBook synthetic(static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0, matched = 0;
    for (auto _ : state) {
        const auto match = synthetic.book.Find("any", lumi::server::RulePattern::Special::None,
                                               synthetic.messages[next++ % synthetic.messages.size()], {}, {});
        matched += match.rule->replies.front() != "fallback";
        benchmark::DoNotOptimize(match);
    }
    state.counters["matched"] = benchmark::Counter(static_cast<double>(matched) / static_cast<double>(next));
    CountLookups(state, synthetic.book, synthetic.messages);
}

}  // namespace

BENCHMARK(BM_TrivialGet)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_UiTurnMemoryDb)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_UiTurnFileDb)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_EngineTurnMemoryDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RuleLookupShippedBook);
BENCHMARK(BM_MatchSyntheticBook)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
