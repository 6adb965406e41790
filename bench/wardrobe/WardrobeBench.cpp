// The wardrobe's costs: reading the catalogue, swapping a whole outfit once its pieces are
// loaded, the first wear of every piece, and the three commits of the economy (a pack's
// credit, a clothing purchase, a bonus claim), each against a raw SQLite commit of the same
// bytes with the same durability on the data dir's disk.
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/Resources.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "rewards/BonusController.h"
#include "wardrobe/SkinManager.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/WardrobeCatalogue.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lumi;

// A temporary folder on the disk that holds the data dir ($XDG_DATA_HOME, else ~/.local/share).
fs::path MakeDataDiskDir() {
    fs::path base;
    // A variable that is set but empty counts as unset. With neither of them the system's
    // temporary folder is used, which may be on another disk.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local/share";
    else base = fs::temp_directory_path();
    fs::create_directories(base);
    // mkdtemp replaces the X's in place, so the string returned is the folder's real name.
    std::string pattern = (base / "lumi-bench-wardrobe-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder under " + base.string());
    return pattern;
}

// An engine with the app's services over a real prefs file, and Lumi's rig to dress.
struct World {
    // The order matters: the store is built on the prefs, so they must exist first. The current
    // services point into this object, so a World must not be moved or copied while it is in use.
    explicit World(const fs::path& dir) {
        engine::Resources::SetRoot(fs::path(LUMI_SOURCE_DIR) / "resources");
        engine = std::make_unique<engine::Engine>();
        services.prefs = std::make_unique<platform::SqliteDevicePrefs>(dir / "prefs.sqlite3");
        services.store = std::make_unique<platform::PlayerDataStore>(*services.prefs);
        platform::Services::SetCurrent(&services);
    }
    ~World() {
        // The engine shuts down while the services are still current, so that anything it does on
        // the way out can reach them. They are withdrawn after it is gone.
        engine->Shutdown();
        engine.reset();
        platform::Services::SetCurrent(nullptr);
    }
    SkinManager* Lumi() {
        auto* lumi = engine::GameObject::Create("Lumi");
        engine::GltfModel::Load("models/lumi.gltf")->Instantiate(&lumi->transform());
        auto* skin = lumi->AddComponent<SkinManager>();
        // One frame is run before the component is handed out, so that the first frame's work does
        // not fall into a caller's timing.
        engine->Step(1.0f / 60.0f);
        return skin;
    }
    platform::Services services;
    std::unique_ptr<engine::Engine> engine;
};

void CatalogueLoadAndCheck(benchmark::State& state) {
    // Read once outside the loop: the timing covers parsing the text, not the disk.
    const std::string text =
        engine::Resources::LoadText("wardrobe/catalogue.json");  // root set by main
    for (auto _ : state) {
        auto catalogue = WardrobeCatalogue::Parse(text, WardrobeCatalogue::kPath);
        benchmark::DoNotOptimize(catalogue.Items().data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

// Two whole outfits (top, bottom, shoes, hair and two accessories), swapped back and forth.
void OutfitSwapCached(benchmark::State& state) {
    // The World lives in the inner block so that its prefs file is no longer in use when the
    // folder is removed.
    const fs::path dir = MakeDataDiskDir();
    {
        World world(dir);
        SkinManager* skin = world.Lumi();
        const std::vector<std::string> a = {"elf.item.clothes.Hoodie", "elf.item.pants.Hoodie_Down",
                                            "elf.item.shoes.Sneakers", "elf.item.hair.BritHair_Red",
                                            "elf.item.accessori.SunGlasses", "elf.item.accessori.Gogo_Earings_Left"};
        const std::vector<std::string> b = {"elf.item.clothes.Dragoh_Shirt_glim", "elf.item.pants.Dragoh_Pants_Grim",
                                            "elf.item.shoes.Dragoh_Boots", "elf.item.hair.ShortPonytailHair_White",
                                            "elf.item.accessori.Gogo_Glasses", "elf.item.accessori.EverydayCasual_Necklace"};
        for (const auto& id : a) skin->TryItem(id);  // loaded once, before timing
        for (const auto& id : b) skin->TryItem(id);
        // Both outfits have now been tried on, and taking b off leaves a as the one worn. That
        // matches onA below.
        for (const auto& id : b) skin->UnSelectItemForTry(id);
        bool onA = true;
        // One iteration is one swap: six pieces off and six on. The first goes from a to b, the
        // next back to a, so each starts from a complete outfit.
        for (auto _ : state) {
            const auto& off = onA ? a : b;
            const auto& on = onA ? b : a;
            for (const auto& id : off) skin->UnSelectItemForTry(id);
            for (const auto& id : on) skin->TryItem(id);
            onA = !onA;
        }
        state.counters["pieces_loaded"] = skin->PiecesLoaded();
    }
    fs::remove_all(dir);
}

void FirstWearOfAllPieces(benchmark::State& state) {
    const fs::path dir = MakeDataDiskDir();
    for (auto _ : state) {
        // Each iteration dresses a new rig in a new World, and building it is kept off the clock.
        state.PauseTiming();
        {
            World world(dir);
            SkinManager* skin = world.Lumi();
            std::string all;
            // Joins the morph lists of the whole table with bars, so "x" and "y|z" become "x|y|z",
            // and a single call can put everything on.
            for (const auto& [id, morphs] : skin->ItemSkinTable()) all += (all.empty() ? "" : "|") + morphs;
            state.ResumeTiming();
            skin->AddMorphItem(all);
            // Stopped before the block ends, so that tearing down the World is not timed either.
            state.PauseTiming();
            // Fewer pieces than this would make the time look better than it is, so the run is
            // marked as an error.
            if (skin->PiecesLoaded() < 89) state.SkipWithError("not every piece loaded");
        }
        // The clock must be running again when the loop goes round.
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}

// The yardstick: one SQLite transaction writing the same document and key texts as the path
// measured, with synchronous=FULL in WAL mode, as the prefs file does.
struct RawCommit {
    explicit RawCommit(const fs::path& file) {
        Check(sqlite3_open(file.c_str(), &db));
        Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr));
        Check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr));
        Check(sqlite3_exec(db, "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL)",
                           nullptr, nullptr, nullptr));
        // Prepared once, so that a write does not pay for parsing the SQL. The conflict clause
        // lets the same key be written again and again, as happens with "data".
        Check(sqlite3_prepare_v2(db,
                                 "INSERT INTO kv (key, type, value) VALUES (?1, 'string', ?2) "
                                 "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                                 -1, &upsert, nullptr));
    }
    ~RawCommit() {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(upsert);
        sqlite3_close(db);
    }
    // All rows go into one transaction, so they share one durable commit however many there are.
    void Write(const std::vector<std::pair<std::string, std::string>>& rows) {
        // IMMEDIATE takes the write lock at the start, not at the first insert.
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        for (const auto& [key, value] : rows) {
            // SQLITE_STATIC makes SQLite use the text in place without a copy. That holds because
            // rows outlives the step.
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            Check(sqlite3_step(upsert));
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(upsert);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    // An insert that has run to its end returns SQLITE_DONE, so that is success too, not just
    // SQLITE_OK.
    void Check(int code) {
        if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
};

// A player some weeks in: an outfit, puzzle progress, extras.
void FillTypicalDocument(platform::PlayerDataStore& store) {
    // The hundred or so changes are made in memory-only mode, and one Save follows once it is off
    // again. The size they give the document matters, since Economy writes its whole text in the
    // raw commit.
    store.SetMemoryOnly(true);
    store.IncreaseFunds("coins", 1500);
    for (int i = 0; i < 40; ++i) store.SetPurchase("elf.item.clothes.Item_" + std::to_string(i), 1);
    for (int level = 0; level < 60; ++level) store.SetPlayerData("extra_words_" + std::to_string(level), "ELF|TREE|GLOW|");
    store.SetMemoryOnly(false);
    store.Save();
}

enum class Path { PackCredit, ClothingPurchase, BonusClaim };

// The economy's path and, turn about in the same loop (so both see the same disk), the bare
// commit of the texts that path writes. The counters give each one's mean and their ratio.
void Economy(benchmark::State& state, Path path) {
    // Nothing here pauses the library's clock, so its own time column takes in both commits and
    // the preparation. The figures to compare are the counters.
    const fs::path dir = MakeDataDiskDir();
    {
        World world(dir);
        auto& store = *world.services.store;
        FillTypicalDocument(store);
        auto& purchases = StorePurchases::Current();
        BonusController* bonus = nullptr;
        if (path == Path::BonusClaim) bonus = engine::GameObject::Create("Bonus")->AddComponent<BonusController>();
        const std::string item = "elf.item.clothes.Hoodie";
        // In the same folder as the prefs file, and so on the same disk.
        RawCommit raw(dir / "raw.sqlite3");
        long long turn = 0;
        double pathSeconds = 0, rawSeconds = 0;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            if (path == Path::ClothingPurchase) {
                // Not timed: the item must be for sale again.
                store.Commit([&] {
                    store.SetPurchase(item, 0);
                    store.IncreaseFunds("coins", 1000);
                });
            }
            // A new id each time, tx-0, tx-1 and so on, so that each credit adds a key of its own
            // instead of overwriting the last one.
            const std::string tx = "tx-" + std::to_string(turn++);
            auto start = Clock::now();
            switch (path) {
                case Path::PackCredit:
                    store.Commit(
                        [&] {
                            store.IncreaseFunds("coins", 500);
                            store.IncreasePlayerData("gems_purchased", 500);
                        },
                        {{StorePurchases::kCreditedPrefix + tx, "elf.gempack01"}});
                    break;
                case Path::ClothingPurchase:
                    if (!purchases.BuyItem(item).bought) state.SkipWithError("the purchase was refused");
                    break;
                case Path::BonusClaim:
                    bonus->ReceiveDailyBonus(20, 1);
                    break;
            }
            auto middle = Clock::now();
            // Read after the path has run, so the raw commit writes the document as the path just
            // left it. A pack's credit adds its second key here too. This lies between middle and
            // rawStart and so counts for neither side.
            std::vector<std::pair<std::string, std::string>> rows = {{"data", world.services.prefs->GetString("data")}};
            if (path == Path::PackCredit) rows.emplace_back(StorePurchases::kCreditedPrefix + tx, "elf.gempack01");
            auto rawStart = Clock::now();
            raw.Write(rows);
            auto end = Clock::now();
            pathSeconds += std::chrono::duration<double>(middle - start).count();
            rawSeconds += std::chrono::duration<double>(end - rawStart).count();
        }
        const double n = static_cast<double>(state.iterations());
        // Mean microseconds per commit: 0.5 s over 1,000 iterations gives 500.
        state.counters["path_us"] = pathSeconds / n * 1e6;
        state.counters["raw_us"] = rawSeconds / n * 1e6;
        // 1 would be as cheap as the bare commit; 0.6 s against 0.5 s gives 1.2, a fifth more.
        state.counters["ratio"] = rawSeconds > 0 ? pathSeconds / rawSeconds : 0;
    }
    fs::remove_all(dir);
}

BENCHMARK(CatalogueLoadAndCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(OutfitSwapCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstWearOfAllPieces)->Unit(benchmark::kMillisecond)->Iterations(5);
// Commit times vary with the disk, so each path is run for at least two seconds to steady its
// mean.
BENCHMARK_CAPTURE(Economy, PackCredit, Path::PackCredit)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Economy, ClothingPurchase, Path::ClothingPurchase)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Economy, BonusClaim, Path::BonusClaim)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

// Written out instead of BENCHMARK_MAIN because the catalogue benchmark builds no World, so the
// resource root has to be set before any benchmark runs.
int main(int argc, char** argv) {
    lumi::engine::Resources::SetRoot(std::filesystem::path(LUMI_SOURCE_DIR) / "resources");
    benchmark::Initialize(&argc, argv);
    // An unknown flag ends the program here, before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
