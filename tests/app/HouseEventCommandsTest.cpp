#include "app/HouseEventCommands.h"

#include "app/InjectedAppFixture.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

// The whole app: the house events' commands as a user types them, and what reaches the server.
class HouseEventCommandsTest : public InjectedAppFixture {
protected:
    HouseEventCommandsTest() { lumi::engine::Log::AddSink(log); }
    ~HouseEventCommandsTest() override { lumi::engine::Log::RemoveSink(log); }

    void EnterHouse() {
        ASSERT_TRUE(StepUntil([&] {
            Run("/play");
            return Printed("[scene] U_ElfHouse");
        }));
    }
    // The events the embedded server has stored, as "name:value" lines.
    std::string StoredEvents() const {
        sqlite3* db = nullptr;
        std::string found;
        if (sqlite3_open_v2((dir.path() / "server.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT name, value FROM events ORDER BY id", -1, &query, nullptr) ==
                SQLITE_OK) {
                while (sqlite3_step(query) == SQLITE_ROW)
                    found += std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))) + ":" +
                             reinterpret_cast<const char*>(sqlite3_column_text(query, 1)) + "\n";
                sqlite3_finalize(query);
            }
        }
        sqlite3_close(db);
        return found;
    }

    std::shared_ptr<lumi::engine::CaptureLogSink> log = std::make_shared<lumi::engine::CaptureLogSink>();
};

TEST_F(HouseEventCommandsTest, OutsideTheHouseEachCommandSaysPlayFirstAndBadArgumentsGetTheirUsage) {
    for (const char* command : {"/running", "/yoga", "/dance 1", "/stopall"})
        EXPECT_EQ(Run(command), "[notice] house events run in the house: /play first\n") << command;
    EXPECT_EQ(Run("/dance 4"), "[notice] usage: /dance 1|2|3|hiphop\n");
    EXPECT_EQ(Run("/dance"), "[notice] usage: /dance 1|2|3|hiphop\n");
    EXPECT_EQ(Run("/yoga now"), "[notice] usage: /yoga\n");
}

TEST_F(HouseEventCommandsTest, YogaStartsReachesTheServerWithinACycleAndStopAllEndsIt) {
    EnterHouse();
    app->Advance(6.0);  // past the first seconds in which no event may start
    EXPECT_EQ(Run("/running"), "[event] none running\n");
    const std::string started = Run("/yoga");
    EXPECT_NE(started.find("[event] started Yoga"), std::string::npos) << started;
    Frames(2);
    EXPECT_EQ(Run("/running").rfind("[event] running Yoga ", 0), 0u);
    // A second direct start within its retrigger time is refused, saying why.
    EXPECT_NE(Run("/yoga").find("[notice] Yoga cannot start now: it ran less than 5 s ago"), std::string::npos);

    EXPECT_NE(Run("/dance 1").find("[event] started Dance_1"), std::string::npos);
    EXPECT_EQ(Run("/stopall"), "[event] stopped Dance_1\n");
    EXPECT_EQ(Run("/running"), "[event] none running\n");

    // The queue goes to event.php at its clean cycle, at most 50 s later (engine time: when the
    // answer comes back depends on the machine, when the post leaves does not).
    auto* client = app->Engine().FindObjectOfType<lumi::ChatScriptManager>();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !client->ClientEventList.isExistEvent(); }, std::chrono::seconds(60)));
    EXPECT_LE(app->Engine().Time().time, 6.0 + 52.0 + 4.0);
    ASSERT_TRUE(
        StepUntil([&] { return log->Contains("Response Event From Server - stored"); }, std::chrono::seconds(60)));
    const std::string stored = StoredEvents();
    EXPECT_NE(stored.find("event_started:Yoga\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("event_started:Dance_1\n"), std::string::npos) << stored;
}

}  // namespace
