/*
 * Builds a small data directory with open permissions, secures it, and reads the modes back from
 * the file system. Securing does two things that are checked apart: it narrows what already
 * exists, with a log line for each entry changed, and it makes later files and directories start
 * out private. A path that cannot be created must end in an exception with a readable message.
 */
#include "platform/device/DataDirPermissions.h"

#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;

// Follows symbolic links, so asking about a link gives the mode of its target. The mask leaves
// only the permission bits.
fs::perms Mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

TEST(DataDirPermissionsTest, TheDirAndItsFilesBecomeTheUsersAloneAndNewFilesStartThatWay) {
    auto log = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(log);
    lumi::testing::TempDir temp;
    const fs::path dir = temp.path() / "data";
    fs::create_directories(dir / "cloud" / "local");
    std::ofstream(dir / "device_id") << "id\n";
    std::ofstream(dir / "cloud" / "local" / "user_data") << "{}";
    std::ofstream(temp.path() / "elsewhere") << "not ours";
    // The link sits inside the directory but points outside it, so a walk that followed links
    // would change a file that does not belong to it.
    fs::create_symlink(temp.path() / "elsewhere", dir / "link");
    // Set explicitly, so the starting modes do not depend on the umask of whoever runs the test.
    for (const fs::path& p : {dir, dir / "cloud", dir / "cloud" / "local"}) fs::permissions(p, fs::perms(0755));
    for (const fs::path& p : {dir / "device_id", dir / "cloud" / "local" / "user_data", temp.path() / "elsewhere"})
        fs::permissions(p, fs::perms(0644));

    DataDirPermissions::Secure(dir);
    DataDirPermissions::Secure(dir);  // a second start finds nothing to say

    for (const fs::path& p : {dir, dir / "cloud", dir / "cloud" / "local"}) EXPECT_EQ(Mode(p), fs::perms(0700)) << p;
    for (const fs::path& p : {dir / "device_id", dir / "cloud" / "local" / "user_data"})
        EXPECT_EQ(Mode(p), fs::perms(0600)) << p;
    EXPECT_EQ(Mode(temp.path() / "elsewhere"), fs::perms(0644)) << "a link's target is left alone";
    // Three directories and two files make five. The second call adds none, since everything is
    // already narrowed by then.
    EXPECT_EQ(log->Count(engine::LogLevel::Message, "was readable by others; now only by you"), 5);
    EXPECT_TRUE(log->Contains((dir / "device_id").string() + " was readable by others"));

    // No call to Secure follows, so these modes come from the process umask: 0666 and 0777 without
    // the group and other bits give 0600 and 0700.
    std::ofstream(dir / "prefs.sqlite3") << "";
    EXPECT_EQ(Mode(dir / "prefs.sqlite3"), fs::perms(0600));
    fs::create_directories(dir / "new");
    EXPECT_EQ(Mode(dir / "new"), fs::perms(0700));
    engine::Log::RemoveSink(log);
}

TEST(DataDirPermissionsTest, ADirThatCannotBeMadeIsAClearError) {
    lumi::testing::TempDir temp;
    std::ofstream(temp.path() / "file") << "x";
    try {
        DataDirPermissions::Secure(temp.path() / "file" / "data");
        FAIL() << "accepted a dir under a file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot create the data dir"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace lumi::platform
