// The puzzle's three moves on its largest level (World 4, SubWorld 4, Level 56: 8 answers, 82
// valid words), on the real prefs file: a wrong word, a found word with its durable save, and
// loading the level (record, crossword, wheel, grid, restored progress) on either board.
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/MainController.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace lumi;

// An engine and the real stores in a temporary folder, at the largest level with a half-done
// board, as a player comes back to it.
struct Run {
    fs::path dir;
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    platform::Services services;
    MainController* main = nullptr;

    Run() {
        std::string pattern = (fs::temp_directory_path() / "lumi-bench-puzzle-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        dir = pattern;
        services.prefs = std::make_unique<platform::SqliteDevicePrefs>(dir / "prefs.sqlite3");
        services.store = std::make_unique<platform::PlayerDataStore>(*services.prefs);
        platform::Services::SetCurrent(&services);
        auto& store = *services.store;
        store.SetPlayerData("current_world", 4);
        store.SetPlayerData("current_subworld", 4);
        store.SetPlayerData("current_level", 56);
        store.SetPlayerData("puzzle_found_40456", "its|see|");
        store.SetPlayerData("puzzle_revealed_40456", "rest:0|entries:2|");
        store.SetPlayerData("extra_words_40456", "ere|est|ins|");
        main = engine::GameObject::Create("Puzzle")->AddComponent<MainController>();
        if (!main->RestartPuzzle(BoardKind::Columns)) throw std::runtime_error("the level does not load");
    }
    ~Run() {
        engine->Shutdown();
        engine.reset();
        platform::Services::SetCurrent(nullptr);
        services.store.reset();
        services.prefs.reset();
        fs::remove_all(dir);
    }
};

void WrongWord(benchmark::State& state) {
    Run run;
    for (auto _ : state) run.main->CheckAnswer("zzzz");
}
BENCHMARK(WrongWord)->Unit(benchmark::kMicrosecond);

void FoundWordWithItsSave(benchmark::State& state) {
    Run run;
    for (auto _ : state) {
        state.PauseTiming();
        run.services.store->SetPlayerData("puzzle_found_40456", "its|see|");
        run.main->RestartPuzzle(BoardKind::Columns);
        state.ResumeTiming();
        run.main->CheckAnswer("rest");
    }
}
BENCHMARK(FoundWordWithItsSave)->Unit(benchmark::kMicrosecond);

void LoadLevel(benchmark::State& state) {
    Run run;
    const auto board = static_cast<BoardKind>(state.range(0));
    run.main->RestartPuzzle(board);  // the board choice is stored once, as a player's switch is
    for (auto _ : state) run.main->RestartPuzzle(board);
    state.SetLabel(board == BoardKind::Columns ? "words board" : "link board");
}
BENCHMARK(LoadLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
