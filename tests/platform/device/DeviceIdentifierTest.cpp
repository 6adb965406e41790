/*
 * Checks how a device id is created, kept and replaced on disk, along with the atomic file write.
 * Each test works in its own new temporary directory, which is removed afterwards. The id tests
 * build a fresh object for each launch they imitate, so whatever carries over must have come from
 * the file.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/device/AtomicFile.h"
#include "platform/device/DeviceIdentifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so line ends and zero bytes survive. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DeviceFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and
        // afterwards the pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "lumi-device-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DeviceFilesTest, TheIdIsMadeOnceAndKept) {
    fs::path dataDir = dir / "lumi";  // not there yet on a first launch
    std::string first = DeviceIdentifier(dataDir).Id();
    EXPECT_TRUE(DeviceIdentifier::IsValid(first)) << first;
    EXPECT_EQ(DeviceIdentifier(dataDir).Id(), first);
    // The file has a line end that the id itself does not have.
    EXPECT_EQ(ReadAll(dataDir / DeviceIdentifier::kFileName), first + "\n");
    EXPECT_NE(DeviceIdentifier::MakeRandomId(), DeviceIdentifier::MakeRandomId());
}

TEST_F(DeviceFilesTest, AnUnreadableIdFileIsMovedAsideAndReplaced) {
    auto sink = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(sink);
    // Planted before the identifier is built, so it meets an existing file with invalid content.
    // The old bytes must survive under the new name.
    AtomicFile::Write(dir / DeviceIdentifier::kFileName, "not-an-id");
    std::string id = DeviceIdentifier(dir).Id();
    engine::Log::RemoveSink(sink);
    EXPECT_TRUE(DeviceIdentifier::IsValid(id));
    EXPECT_EQ(ReadAll(dir / "device_id.invalid"), "not-an-id");
    EXPECT_EQ(sink->Count(engine::LogLevel::Error, "device_id.invalid"), 1);
}

TEST_F(DeviceFilesTest, AtomicWriteReplacesWholeOrNotAtAll) {
    fs::path file = dir / "f";
    AtomicFile::Write(file, "old");
    // The length of 11 is needed because the text has a zero byte inside; without it the string
    // would stop after "new".
    AtomicFile::Write(file, std::string("new\0content", 11));
    EXPECT_EQ(ReadAll(file), std::string("new\0content", 11));
    // The parent directory does not exist, and the write must report that rather than create it.
    EXPECT_THROW(AtomicFile::Write(dir / "missing" / "f", "x"), std::system_error);
    // Only the file itself is left: no temporaries.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace lumi::platform
