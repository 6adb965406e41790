/*
 * Checks that a start on a data directory whose server store is not a database still brings the
 * embedded server up, keeps the damaged bytes under a new name and logs the move once.
 * StartAndStop runs one whole app life with the caller's sink attached, and MovedAside then lists
 * what was set aside. A second start on the same directory must add nothing to either.
 */
#include "app/LumiApp.h"
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace lumi;

namespace {

std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("server.sqlite3.corrupt-", 0) == 0) found.push_back(entry.path());
    return found;
}

// Starts the app on `dir` with the embedded server; returns whether the server came up.
bool StartAndStop(const std::filesystem::path& dir, engine::CaptureLogSink& log) {
    AppOptions options;
    options.dataDir = dir;
    options.headless = true;
    // The sink belongs to the caller's stack, so the deleter does nothing; a default one would
    // delete a local object.
    auto sink = std::shared_ptr<engine::CaptureLogSink>(&log, [](auto*) {});
    engine::Log::AddSink(sink);
    bool up = false;
    {
        // The inner scope destroys the app before the sink is removed, so lines logged during its
        // teardown are captured too.
        LumiApp app(options);
        try {
            app.Start();
            up = app.EmbeddedServer() != nullptr;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        app.Stop();
    }
    engine::Log::RemoveSink(sink);
    return up;
}

TEST(ServerDatabaseTest, DamagedServerStoreIsMovedAsideWithItsBytesAndAFreshOneStarts) {
    lumi::testing::TempDir dir;
    const auto file = dir.path() / "server.sqlite3";
    std::ofstream(file, std::ios::binary) << "not a database, but words that must not be lost";

    engine::CaptureLogSink log;
    ASSERT_TRUE(StartAndStop(dir.path(), log));
    auto moved = MovedAside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    std::ifstream in(moved[0], std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "not a database, but words that must not be lost");
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Conversation server database " + file.string() +
                                                     " is not a valid database; moved it aside to " +
                                                     moved[0].string() + " and started a fresh store"),
              1);

    // The fresh store is sound: the next start keeps it.
    log.Clear();
    // The directory still holds the file set aside earlier, so the count below stays at one rather
    // than dropping to zero.
    ASSERT_TRUE(StartAndStop(dir.path(), log));
    EXPECT_EQ(MovedAside(dir.path()).size(), 1u);
    EXPECT_FALSE(log.Contains("is not a valid database"));
}

}  // namespace
