/*
 * Exercises a key-value store kept in a single SQLite file: typed reads with defaults, values that
 * outlive the store object, damaged files set aside, and writes that fail. Each test works in a
 * temporary folder of its own, with a log sink attached so that reported errors can be counted. To
 * prove that something is on disk, a test ends one store and opens another on the same path. Where
 * that is not enough, it goes around the store, with raw file bytes, a second SQLite connection or
 * a child process that gets killed.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/prefs/SqliteDevicePrefs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;
using engine::CaptureLogSink;
using engine::Log;
using engine::LogLevel;

// A file that cannot be opened reads as an empty string rather than throwing, so a missing file
// shows up as a failed comparison.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opening for output truncates, so the old content is gone. The stream closes on return, which
// puts the bytes in the file before a store opens it.
void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

class SqliteDevicePrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumi-prefs-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so it needs a writable buffer, and
        // `pattern` holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.sqlite3";
        // Attached before a test opens its store, because damage is logged during opening.
        Log::AddSink(sink);
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        fs::remove_all(dir);
    }

    // Lists the main database files that were set aside, skipping their -wal and -shm companions
    // so that one damaged store counts once. The order is whatever the directory iteration gives.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path dir;
    fs::path file;
    std::shared_ptr<CaptureLogSink> sink = std::make_shared<CaptureLogSink>();
};

TEST_F(SqliteDevicePrefsTest, FirstLaunchReadsDefaultsAndSecondLaunchReadsWhatWasWritten) {
    // Pasted into SQL text, this key would end the string literal early. Reading it back, with the
    // other rows still present, shows that keys are handled as plain data.
    const std::string awkwardKey = "x'); DROP TABLE prefs; --";
    {
        SqliteDevicePrefs prefs(file);
        EXPECT_EQ(prefs.GetInt("INSTALL_INIT", 0), 0);
        EXPECT_EQ(prefs.GetInt("Settings_SoundState", 1), 1);
        EXPECT_EQ(prefs.GetString("selectedTop", "clothingID_swimtop"), "clothingID_swimtop");
        EXPECT_FALSE(prefs.HasKey("data"));
        EXPECT_TRUE(prefs.Keys().empty());

        EXPECT_TRUE(prefs.SetInt("INSTALL_INIT", 1));
        EXPECT_TRUE(prefs.SetFloat("volume", 0.25f));
        // The length is given because the value holds a zero byte: ten bytes of JSON (the accented
        // letter takes two), the zero, then four for "tail" make 15. Without it the string would
        // stop at the zero.
        EXPECT_TRUE(prefs.SetString("data", std::string("{\"a\":\"\xC3\xA9\"}\0tail", 15)));
        EXPECT_TRUE(prefs.SetString(awkwardKey, "kept"));
        EXPECT_TRUE(prefs.SetInt("INSTALL_INIT", 2));  // overwrite keeps one row
    }
    SqliteDevicePrefs prefs(file);
    EXPECT_EQ(prefs.GetInt("INSTALL_INIT", 0), 2);
    EXPECT_FLOAT_EQ(prefs.GetFloat("volume", 1.0f), 0.25f);
    EXPECT_EQ(prefs.GetString("data"), std::string("{\"a\":\"\xC3\xA9\"}\0tail", 15));
    EXPECT_EQ(prefs.GetString(awkwardKey), "kept");

    std::vector<DevicePrefs::Entry> keys = prefs.Keys();
    // Five writes leave four keys, since INSTALL_INIT was written twice. They come back sorted by
    // key with capitals first: INSTALL_INIT, data, volume, then the awkward key.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].key, "INSTALL_INIT");
    EXPECT_EQ(keys[0].type, DevicePrefs::ValueType::Int);
    EXPECT_EQ(keys[0].value, "2");
    EXPECT_EQ(keys[2].key, "volume");
    EXPECT_EQ(keys[2].value, "0.25");
    EXPECT_EQ(keys[3].key, awkwardKey);

    // The file itself stays in WAL mode for any later connection.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(raw);
    EXPECT_EQ(sink->Count(LogLevel::Error, ""), 0);
}

TEST_F(SqliteDevicePrefsTest, ReadingWithAnotherTypeGivesTheDefaultAndKeepsTheValue) {
    SqliteDevicePrefs prefs(file);
    prefs.SetInt("n", 5);
    prefs.SetString("s", "7");
    // No conversion is tried, even where one would work: the integer 5 is not read as a float, nor
    // the text "7" as an integer.
    EXPECT_EQ(prefs.GetString("n", "def"), "def");
    EXPECT_FLOAT_EQ(prefs.GetFloat("n", 1.5f), 1.5f);
    EXPECT_EQ(prefs.GetInt("s", -1), -1);
    EXPECT_EQ(prefs.GetInt("n", 0), 5);

    EXPECT_TRUE(prefs.DeleteKey("n"));
    EXPECT_FALSE(prefs.HasKey("n"));
    EXPECT_EQ(prefs.GetInt("n", 9), 9);
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(prefs.DeleteKey("never-written"));
}

TEST_F(SqliteDevicePrefsTest, GarbageFileIsMovedAsideWithItsContentAndAFreshStoreStarts) {
    const std::string garbage = "this is not a database, just some bytes\n" + std::string(5000, 'x');
    WriteAll(file, garbage);
    {
        SqliteDevicePrefs prefs(file);
        EXPECT_EQ(prefs.GetInt("INSTALL_INIT", 0), 0);
        EXPECT_TRUE(prefs.SetInt("INSTALL_INIT", 1));
        ASSERT_FALSE(prefs.MovedAsideTo().empty());
        EXPECT_EQ(ReadAll(prefs.MovedAsideTo()), garbage);
        EXPECT_EQ(sink->Count(LogLevel::Error, "not a valid database"), 1);
        EXPECT_TRUE(sink->Contains(prefs.MovedAsideTo().string()));
    }
    EXPECT_EQ(SqliteDevicePrefs(file).GetInt("INSTALL_INIT", 0), 1);

    // A second damaged file never replaces the first one kept aside.
    WriteAll(file, "second garbage, also long enough to look like a header......................");
    SqliteDevicePrefs again(file);
    std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    // The two files may be listed in either order, so the first garbage is looked for in both
    // places.
    std::vector<std::string> contents{ReadAll(aside[0]), ReadAll(aside[1])};
    EXPECT_TRUE(contents[0] == garbage || contents[1] == garbage);
    EXPECT_NE(contents[0], contents[1]);
}

TEST_F(SqliteDevicePrefsTest, ADatabaseWithDamagedPagesIsMovedAsideToo) {
    {
        SqliteDevicePrefs prefs(file);
        for (int i = 0; i < 500; ++i) {
            prefs.SetString("key" + std::to_string(i), std::string(100, 'v'));
        }
    }
    std::string bytes = ReadAll(file);
    // Keeps the overwrite below inside the file: it covers bytes 12288 to 15287, and the file must
    // be longer than 16384. The store above has closed by now, so SQLite has moved its rows from
    // the write-ahead log into this file.
    ASSERT_GT(bytes.size(), 4u * 4096);
    bytes.replace(3 * 4096, 3000, std::string(3000, 'Z'));  // the header stays intact
    WriteAll(file, bytes);

    SqliteDevicePrefs prefs(file);
    // Counted before anything is read through `prefs`, so the damage has to be found while
    // opening.
    EXPECT_EQ(sink->Count(LogLevel::Error, "not a valid database"), 1);
    EXPECT_EQ(ReadAll(prefs.MovedAsideTo()), bytes);
    EXPECT_TRUE(prefs.Keys().empty());
}

TEST_F(SqliteDevicePrefsTest, AFileThatCannotBeOpenedThrowsAndIsLeftInPlace) {
    fs::create_directory(file);  // a folder where the file should be
    EXPECT_THROW(SqliteDevicePrefs prefs(file), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(file));
    // Failing to open is treated differently from damage: nothing is renamed and no fresh store is
    // started.
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(SqliteDevicePrefsTest, AWriteThatReturnedSurvivesTheProcessBeingKilled) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Forked before this test opens a store, because an SQLite connection must not be carried
    // across a fork. The child opens its own and never leaves its loop, so the store's destructor
    // cannot help the data reach the file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        SqliteDevicePrefs prefs(file);
        bool ok = prefs.SetInt("INSTALL_INIT", 1) && prefs.SetString("data", "{\"Currency\":{\"coins\":42}}");
        char byte = ok ? '1' : '0';
        (void)::write(ready[1], &byte, 1);
        for (;;) {
            ::pause();  // killed here, with the connection still open
        }
    }
    ::close(ready[1]);
    // Waits up to 10 s for the child's byte. As the parent has closed its own write end, a child
    // that dies early also wakes the poll; the read then returns 0 and `reported` stays false.
    pollfd wait{ready[0], POLLIN, 0};
    int polled = ::poll(&wait, 1, 10000);
    char byte = 0;
    bool reported = polled == 1 && ::read(ready[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    // Checked only after the kill and the waitpid, so a failure here leaves no child process
    // behind.
    ASSERT_TRUE(reported) << "the child did not finish its writes in time";
    ASSERT_EQ(byte, '1');
    EXPECT_TRUE(WIFSIGNALED(status));

    SqliteDevicePrefs prefs(file);
    EXPECT_EQ(prefs.GetInt("INSTALL_INIT", 0), 1);
    EXPECT_EQ(prefs.GetString("data"), "{\"Currency\":{\"coins\":42}}");
}

TEST_F(SqliteDevicePrefsTest, AFailedWriteIsReportedAndLogged) {
    SqliteDevicePrefs prefs(file, std::chrono::milliseconds(20));
    ASSERT_TRUE(prefs.SetInt("coins", 3));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's single write lock at once, so the store's next write cannot
    // go through until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(prefs.SetInt("coins", 4));
    EXPECT_EQ(sink->Count(LogLevel::Error, "Preferences write failed for key 'coins'"), 1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The refused 4 left the earlier 3 in place, and the same store can write again once the lock
    // is free.
    EXPECT_EQ(prefs.GetInt("coins", 0), 3);
    EXPECT_TRUE(prefs.SetInt("coins", 5));
    EXPECT_EQ(prefs.GetInt("coins", 0), 5);
}

}  // namespace
}  // namespace lumi::platform
