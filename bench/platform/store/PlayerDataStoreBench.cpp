// Increasing the funds rewrites the whole player document durably; the yardstick is a bare
// SQLite upsert of the same text with the same durability, measured in the same run.
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/store/PlayerDataStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumi::platform::PlayerDataStore;
using lumi::platform::SqliteDevicePrefs;

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "lumi-bench-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

// A document of the size a player reaches after some weeks: outfit, puzzle progress, extras.
void FillTypicalDocument(PlayerDataStore& store) {
    store.SetMemoryOnly(true);
    store.IncreaseFunds("coins", 1500);
    for (int i = 0; i < 40; ++i) {
        store.SetPurchase("elf.item.clothes.Item_" + std::to_string(i), 1);
    }
    for (int i = 0; i < 5; ++i) {
        store.SetSelected("elf.item.kind" + std::to_string(i) + ".Item_" + std::to_string(i), true);
    }
    for (int level = 0; level < 60; ++level) {
        store.SetPlayerData("extra_words_" + std::to_string(level), "ELF|TREE|GLOW|");
    }
    store.SetPlayerData("LastConnectTime", "12/23/2026 6:05:09 AM");
    store.SetPlayerData("LastReceiveDailyTime", "12/13/2026 6:05:09 AM");
    store.SetMemoryOnly(false);
}

void IncreaseFunds(benchmark::State& state) {
    fs::path dir = MakeTempDir();
    {
        SqliteDevicePrefs prefs(dir / "prefs.sqlite3");
        PlayerDataStore store(prefs);
        FillTypicalDocument(store);
        for (auto _ : state) {
            benchmark::DoNotOptimize(store.IncreaseFunds("coins", 1));
        }
        state.counters["doc_bytes"] = static_cast<double>(prefs.GetString("data").size());
    }
    fs::remove_all(dir);
}

void Check(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

void RawSqliteUpsert(benchmark::State& state) {
    fs::path dir = MakeTempDir();
    // The same texts the store writes, taken from a store filled the same way. Two of them in
    // turn: SQLite skips rewriting a row whose content is unchanged, which would leave nothing
    // to make durable.
    std::string texts[2];
    {
        SqliteDevicePrefs prefs(dir / "source.sqlite3");
        PlayerDataStore store(prefs);
        FillTypicalDocument(store);
        for (std::string& text : texts) {
            store.IncreaseFunds("coins", 1);
            text = prefs.GetString("data");
        }
    }
    sqlite3* db = nullptr;
    Check(sqlite3_open((dir / "raw.sqlite3").c_str(), &db), db);
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    Check(
        sqlite3_exec(db, "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)", nullptr, nullptr, nullptr),
        db);
    sqlite3_stmt* upsert = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO kv (key, value) VALUES ('data', ?1) "
                             "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                             -1, &upsert, nullptr),
          db);
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::string& text = texts[turn++ & 1];
        sqlite3_bind_text(upsert, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        Check(sqlite3_step(upsert), db);
        sqlite3_reset(upsert);
    }
    state.counters["doc_bytes"] = static_cast<double>(texts[0].size());
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    fs::remove_all(dir);
}

BENCHMARK(IncreaseFunds)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(RawSqliteUpsert)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Prints the ratio of the two after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark; otherwise its one run.
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                perIteration_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double store = Find("IncreaseFunds"), raw = Find("RawSqliteUpsert");
        if (store > 0 && raw > 0) {
            std::printf("IncreaseFunds / RawSqliteUpsert = %.2f (goal <= 2.00)\n", store / raw);
        }
    }

private:
    // Names carry their arguments ("IncreaseFunds/min_time:2.000").
    double Find(const std::string& name) const {
        for (const auto& [runName, time] : perIteration_) {
            if (runName == name || runName.rfind(name + "/", 0) == 0) {
                return time;
            }
        }
        return 0.0;
    }

    std::map<std::string, double> perIteration_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
