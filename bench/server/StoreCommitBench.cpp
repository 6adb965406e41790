// What the committer spends on one turn's rows: 2,000 users in a SQLite file, each batch a
// thousand of them taking a turn (their row, a reply cycle, an answered post, now and then a
// variable), written and committed as the store's committer does, without the sync.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "SqliteStoreBackend.h"
#include "UserState.h"

namespace {

using lumi::server::SqliteStoreBackend;
using lumi::server::UserState;

constexpr int kUsers = 2000;
constexpr int kBatch = 1000;

void Turn(UserState& state, const std::string& rid) {
    ++state.turns;
    state.lastReply =
        "Here is a joke for you, turn " + std::to_string(state.turns) + ": why did the elf cross the road?";
    const std::string rule = "rule-" + std::to_string(state.turns % 4);
    state.replyCycles[rule] = std::to_string(state.turns % 3) + ";0,1,2";
    state.changedCycles = {rule};
    if (state.turns % 5 == 0) state.variables["it"] = "turn " + std::to_string(state.turns);
    state.answered.push_back({rid, "tell me a joke", state.lastReply});
    if (state.answered.size() > 8) state.answered.erase(state.answered.begin());
    state.answeredChanged = true;
}

// Apart, so that an instruction count can take the batches alone.
[[gnu::noinline]] void OneBatch(SqliteStoreBackend& backend, std::vector<UserState>& users,
                                const std::vector<std::string>& names, const std::string& bot, long long& rid,
                                int& next) {
    // A batch's users are any of them, as they come.
    static const std::vector<int> order = [] {
        std::vector<int> all(kUsers);
        for (int i = 0; i < kUsers; ++i) all[i] = i;
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        return all;
    }();
    std::vector<int> batch;
    for (int n = 0; n < kBatch; ++n, next = (next + 1) % kUsers) batch.push_back(order[next]);
    // The committer writes them in key order.
    std::sort(batch.begin(), batch.end(), [&](int a, int b) { return names[a] < names[b]; });
    backend.Begin();
    for (const int user : batch) {
        const UserState before = users[user];
        Turn(users[user], std::to_string(++rid));
        backend.WriteUser(names[user], bot, &before, users[user]);
    }
    backend.Commit();
}

void BM_CommitPerTurn(benchmark::State& state) {
    const std::string file = "/tmp/lumi-store-commit-bench.sqlite3";
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((file + suffix).c_str());
    {
        SqliteStoreBackend backend(file);
        std::vector<UserState> users(kUsers);
        std::vector<std::string> names;
        for (int i = 0; i < kUsers; ++i) names.push_back("load-" + std::to_string(i));
        const std::string bot = "Milo";
        long long rid = 0;
        int next = 0;
        // Everyone's first turns, so each has eight answered posts as in steady use.
        for (int round = 0; round < 9; ++round) {
            backend.Begin();
            for (int i = 0; i < kUsers; ++i) {
                const UserState before = users[i];
                Turn(users[i], std::to_string(++rid));
                backend.WriteUser(names[i], bot, round ? &before : nullptr, users[i]);
            }
            backend.Commit();
        }
        for (auto _ : state) OneBatch(backend, users, names, bot, rid, next);
        state.SetItemsProcessed(state.iterations() * kBatch);
        state.counters["us_per_turn"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((file + suffix).c_str());
}
BENCHMARK(BM_CommitPerTurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
