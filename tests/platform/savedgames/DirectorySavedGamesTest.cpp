/*
 * Drives DirectorySavedGames against a fresh temporary directory, with a hand-pumped queue in
 * place of the engine's main thread. Answers are handed to the queue and callbacks run only when
 * the test pumps, so the fixture's helpers make a call, pump once and return what arrived.
 * Opening, reading and committing need a successful sign-in first, and the saved files then live
 * under cloud/local in the temporary directory. The tests look both at the reported status and at
 * what is left on disk.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/device/AtomicFile.h"
#include "platform/savedgames/DirectorySavedGames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumi::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = SavedGames::Bytes;

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Stands in for the engine's main-thread queue: posted work runs only when pumped.
class FrameQueue {
public:
    // The returned function keeps a pointer to this queue, so the queue must stay in place for as
    // long as the backend may post.
    DirectorySavedGames::MainThreadPoster Poster() {
        return [this](std::function<void()> work) { pending_.push_back(std::move(work)); };
    }
    // Runs what was posted before this frame; work posted meanwhile waits for the next.
    void Pump() {
        // Taking the whole list out first lets a piece of work post again while the loop runs;
        // pushing into the vector being walked could invalidate its iterators.
        auto frame = std::move(pending_);
        pending_.clear();
        for (auto& work : frame) {
            work();
        }
    }
    std::size_t Pending() const { return pending_.size(); }

private:
    std::vector<std::function<void()>> pending_;
};

class DirectorySavedGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumi-saves-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string's own buffer, so the real path can
        // be read from pattern only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        config = DirectorySavedGames::Config::ForDataDir(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The optional tells a callback that never ran from one that reported false; both fail here.
    // ASSERT_EQ leaves only this helper, so the calling test carries on with the failure recorded.
    void SignIn(DirectorySavedGames& games) {
        std::optional<bool> result;
        games.SignIn([&](bool ok) { result = ok; });
        queue.Pump();
        ASSERT_EQ(result, true);
    }
    // The callback writes to locals of this helper, so it has to run within the one pump below.
    // The handle is returned whatever the status was.
    SavedGameHandle Open(DirectorySavedGames& games, std::string_view name, SavedGameStatus expected) {
        std::optional<SavedGameStatus> status;
        SavedGameHandle handle;
        games.Open(name, [&](SavedGameStatus s, const SavedGameHandle& h) {
            status = s;
            handle = h;
        });
        queue.Pump();
        EXPECT_EQ(status, expected) << name;
        return handle;
    }
    std::pair<SavedGameStatus, Bytes> Read(DirectorySavedGames& games, const SavedGameHandle& handle) {
        std::optional<std::pair<SavedGameStatus, Bytes>> result;
        games.Read(handle, [&](SavedGameStatus s, const Bytes& b) { result.emplace(s, b); });
        queue.Pump();
        EXPECT_TRUE(result.has_value());
        // A callback that never came yields InternalError, so a caller comparing with Success
        // fails as well instead of reading an empty optional.
        return result.value_or(std::pair{SavedGameStatus::InternalError, Bytes{}});
    }

    fs::path dir;
    // Kept as a member so that a test can change it before it constructs the backend from it.
    DirectorySavedGames::Config config;
    FrameQueue queue;
};

TEST_F(DirectorySavedGamesTest, SignInSucceedsForTheConfiguredAccountOnALaterFrame) {
    DirectorySavedGames games(config, queue.Poster());
    std::optional<bool> result;
    games.SignIn([&](bool ok) { result = ok; });
    EXPECT_FALSE(result.has_value());  // never inside the call
    EXPECT_EQ(queue.Pending(), 1u);
    queue.Pump();
    EXPECT_EQ(result, true);
    EXPECT_TRUE(games.IsSignedIn());
    // The account folder exists once sign-in has succeeded, and the test that drops files into it
    // depends on that.
    EXPECT_TRUE(fs::is_directory(dir / "cloud" / "local"));
}

TEST_F(DirectorySavedGamesTest, SignInFailsWhenCloudSavingIsSwitchedOff) {
    config.enabled = false;
    DirectorySavedGames games(config, queue.Poster());
    std::optional<bool> result;
    games.SignIn([&](bool ok) { result = ok; });
    queue.Pump();
    EXPECT_EQ(result, false);
    EXPECT_FALSE(games.IsSignedIn());
    Open(games, "user_data", SavedGameStatus::AuthenticationError);
    // A refused sign-in must also leave the disk untouched, even after the attempt to open a saved
    // game.
    EXPECT_FALSE(fs::exists(dir / "cloud"));
}

TEST_F(DirectorySavedGamesTest, OperationsBeforeSignInAreRefused) {
    DirectorySavedGames games(config, queue.Poster());
    Open(games, "user_data", SavedGameStatus::AuthenticationError);
    // The handle is built by hand because no Open could have supplied one; Read has to check the
    // sign-in for itself.
    EXPECT_EQ(Read(games, {"user_data", ""}).first, SavedGameStatus::AuthenticationError);
}

TEST_F(DirectorySavedGamesTest, ANewSavedGameReadsEmptyAndACommitRoundTrips) {
    {
        // This instance is gone before the second one is made, so what the later read returns can
        // only have come from disk.
        DirectorySavedGames games(config, queue.Poster());
        SignIn(games);
        SavedGameHandle handle = Open(games, "user_data", SavedGameStatus::Success);
        auto [status, bytes] = Read(games, handle);
        EXPECT_EQ(status, SavedGameStatus::Success);
        EXPECT_TRUE(bytes.empty());

        std::optional<SavedGameStatus> committed;
        SavedGameHandle updated;
        // The explicit length carries the data past the embedded NUL: 24 characters of JSON, the
        // newline, the NUL and 0xff make 27 bytes, and the 28th is the literal's own terminator. A
        // store that treated the data as text would lose the end.
        const Bytes data = ToBytes(std::string("{\"Currency\":{\"coins\":7}}\n\0\xff", 28));
        games.Commit(handle, data, "Lumi progress", [&](SavedGameStatus s, const SavedGameHandle& h) {
            committed = s;
            updated = h;
        });
        EXPECT_FALSE(committed.has_value());
        queue.Pump();
        EXPECT_EQ(committed, SavedGameStatus::Success);
        EXPECT_EQ(updated.description, "Lumi progress");
    }
    DirectorySavedGames later(config, queue.Poster());
    SignIn(later);
    SavedGameHandle handle = Open(later, "user_data", SavedGameStatus::Success);
    EXPECT_EQ(handle.description, "Lumi progress");
    EXPECT_EQ(Read(later, handle).second, ToBytes(std::string("{\"Currency\":{\"coins\":7}}\n\0\xff", 28)));
}

TEST_F(DirectorySavedGamesTest, NamesThatCouldLeaveTheFolderAreRefused) {
    DirectorySavedGames games(config, queue.Poster());
    SignIn(games);
    for (const std::string& name :
         std::vector<std::string>{"", "../escape", "a/b", ".hidden", "..", "with space", std::string(101, 'a')}) {
        Open(games, name, SavedGameStatus::BadInputError);
        std::optional<SavedGameStatus> committed;
        // Commit gets a handle that no Open produced, so it must refuse the name on its own and
        // not rely on Open having done so.
        games.Commit({name, ""}, ToBytes("x"), "", [&](SavedGameStatus s, const SavedGameHandle&) { committed = s; });
        queue.Pump();
        EXPECT_EQ(committed, SavedGameStatus::BadInputError) << name;
    }
    // From cloud/local, the name "../escape" would land in cloud; the directory above that is
    // checked too.
    EXPECT_FALSE(fs::exists(dir / "escape"));
    EXPECT_FALSE(fs::exists(dir / "cloud" / "escape"));
    // Names such as "with space" would stay inside the folder, so only an empty folder shows that
    // they wrote nothing either.
    EXPECT_TRUE(fs::is_empty(dir / "cloud" / "local"));
}

TEST_F(DirectorySavedGamesTest, FilesDroppedIntoTheFolderAreRead) {
    DirectorySavedGames games(config, queue.Poster());
    SignIn(games);
    AtomicFile::Write(dir / "cloud" / "local" / "plain", "raw bytes");
    // Text without a header, as in "plain", comes back byte for byte. This one begins like a
    // header but does not hold together, and it fails at Open, before anything is read.
    AtomicFile::Write(dir / "cloud" / "local" / "damaged", "LUMISAVE 1\n999\nshort");
    EXPECT_EQ(Read(games, Open(games, "plain", SavedGameStatus::Success)).second, ToBytes("raw bytes"));
    auto sink = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(sink);
    Open(games, "damaged", SavedGameStatus::InternalError);
    engine::Log::RemoveSink(sink);
    EXPECT_TRUE(sink->Contains("damaged header"));
}

}  // namespace
}  // namespace lumi::platform
