/*
 * Checks how level records are read from JSON, using real files under a temporary root. SetUp
 * creates the folder for level 0 and registers a log capture. Tests of bad records go through
 * ExpectFailure, which demands that both the thrown error and the log name the file.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "puzzle/GameLevelError.h"
#include "puzzle/GameLevelReader.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using lumi::GameLevel;
using lumi::GameLevelError;
using lumi::GameLevelReader;
using lumi::engine::CaptureLogSink;
using lumi::engine::Log;

// A resources root of its own with a log capture, removed afterwards.
class GameLevelReaderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process ID and test name keep runs that happen at the same time out of each other's
        // folders.
        root_ =
            std::filesystem::temp_directory_path() / ("lumi-levels-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        // std::ofstream creates no directories, so the folder must exist before WriteLevel0 is
        // called.
        std::filesystem::create_directories(root_ / "levels/World_0/SubWorld_0");
        Log::AddSink(sink_);
    }
    void TearDown() override {
        Log::RemoveSink(sink_);
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path WriteLevel0(const std::string& text) {
        const auto file = root_ / "levels/World_0/SubWorld_0/Level_0.json";
        // The unnamed stream closes at the end of the statement, so the text is written out before
        // Load opens the file. Opening also truncates, so a second call replaces the record.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Loading level 0 fails; the error and the log name the file and the reason.
    void ExpectFailure(const std::string& reason) {
        const std::string file = (root_ / "levels/World_0/SubWorld_0/Level_0.json").string();
        try {
            GameLevelReader(root_).Load(0, 0, 0);
            ADD_FAILURE() << "no error for " << reason;
        } catch (const GameLevelError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        EXPECT_TRUE(sink_->Contains(file));
    }

    std::filesystem::path root_;
    std::shared_ptr<CaptureLogSink> sink_ = std::make_shared<CaptureLogSink>();
};

TEST_F(GameLevelReaderTest, AddressesAreZeroBasedDecimal) {
    EXPECT_EQ(GameLevelReader::LevelAddress(0, 0, 0), "World_0/SubWorld_0/Level_0");
    EXPECT_EQ(GameLevelReader::LevelAddress(4, 4, 56), "World_4/SubWorld_4/Level_56");
    EXPECT_EQ(GameLevelReader(root_).LevelFile(9, 4, 17), root_ / "levels/World_9/SubWorld_4/Level_17.json");
}

TEST_F(GameLevelReaderTest, ReadsTheThreeFields) {
    // The spaces around tae must survive, the additional key must be ignored, and the two values
    // the record doesn't mention are expected as false and 0.
    WriteLevel0(R"({"word": " tae ", "answers": "ate|eat|tea", "validWords": "ate|eat|eta|tea", "extra": 1})");
    const GameLevel level = GameLevelReader(root_).Load(0, 0, 0);
    EXPECT_EQ(level.word, " tae ");
    EXPECT_EQ(level.answers, "ate|eat|tea");
    EXPECT_EQ(level.validWords, "ate|eat|eta|tea");
    EXPECT_FALSE(level.isEventPuzzle);
    EXPECT_EQ(level.bonus_gem, 0);
}

TEST_F(GameLevelReaderTest, MissingRecordNamesItsPath) { ExpectFailure("not found"); }

TEST_F(GameLevelReaderTest, MalformedRecordsNameTheirPath) {
    // The colons around a field name tie the reason to that field. The last two rows are
    // well-formed JSON but hold nothing to play: blanks alone, and separators with no word between
    // them.
    const std::pair<const char*, const char*> cases[] = {
        {"", "not valid JSON"},
        {R"({"word": "tea", "answers": "tea")", "not valid JSON"},
        {R"(["tea", "tea", "tea"])", "expected an object"},
        {R"({"answers": "tea", "validWords": "tea"})", ": word: is missing"},
        {R"({"word": "tea", "validWords": "tea"})", ": answers: is missing"},
        {R"({"word": "tea", "answers": "tea"})", ": validWords: is missing"},
        {R"({"word": "tea", "answers": ["tea"], "validWords": "tea"})", ": answers: expected a string"},
        {R"({"word": 7, "answers": "tea", "validWords": "tea"})", ": word: expected a string"},
        {R"({"word": "  ", "answers": "tea", "validWords": "tea"})", ": word: has no letters"},
        {R"({"word": "tea", "answers": "||", "validWords": "tea"})", ": answers: has no word"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        WriteLevel0(text);
        ExpectFailure(reason);
    }
}

TEST_F(GameLevelReaderTest, DirectoryInPlaceOfRecordIsAnError) {
    // Something exists at this path, so a test for existence alone would let it through; it must
    // be reported like a missing record.
    std::filesystem::create_directories(root_ / "levels/World_0/SubWorld_0/Level_0.json");
    ExpectFailure("not found");
}

TEST_F(GameLevelReaderTest, OversizedRecordIsRefused) {
    // 2 << 20 is 2,097,152 letters. The JSON is otherwise complete, so size is the one reason to
    // refuse it.
    WriteLevel0(R"({"word": "tea", "answers": "tea", "validWords": ")" + std::string(2 << 20, 'a') + "\"}");
    ExpectFailure("too large");
}

}  // namespace
