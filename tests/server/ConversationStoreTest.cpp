#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "ConversationStore.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

using namespace std::chrono_literals;

// Writers that all reach the store before its first commit is let go, so the batch's make-up
// does not depend on timing.
class GroupCommit : public ::testing::Test {
protected:
    static constexpr int kWriters = 24;

    // Each writer saves its own user and waits for durability; returns how many were told "kept".
    int WriteAll(ConversationStore& store) {
        std::atomic<int> kept{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kWriters; ++i) {
            threads.emplace_back([&, i] {
                UserState state = store.LoadUser("user-" + std::to_string(i), "Milo");
                state.topic = "t" + std::to_string(i);
                const auto ticket = store.SaveUser("user-" + std::to_string(i), "Milo", state);
                {
                    std::lock_guard lock(mutex);
                    ++written;
                }
                allWritten.notify_all();
                try {
                    store.Await(ticket);
                    ++kept;
                } catch (const std::runtime_error&) {}
            });
        }
        for (auto& thread : threads) thread.join();
        return kept.load();
    }

    // Lets the first commit go once every writer has written; answers with `verdict`.
    ConversationStore::CommitCheck HoldFirstCommit(bool verdict) {
        return [this, verdict] {
            std::unique_lock lock(mutex);
            if (checks++ > 0) return true;
            allWritten.wait_for(lock, 10s, [this] { return written == kWriters; });
            return verdict;
        };
    }

    TempDir dir;
    std::string file = dir.File("store.sqlite3");
    std::mutex mutex;
    std::condition_variable allWritten;
    int written = 0;
    int checks = 0;
};

TEST_F(GroupCommit, ConcurrentWritesShareOneDurableCommit) {
    {
        ConversationStore store(file, HoldFirstCommit(true));
        EXPECT_EQ(WriteAll(store), kWriters);
        EXPECT_EQ(store.Commits(), 1u);
    }
    EXPECT_EQ(QueryDb(file, "SELECT count(*) FROM users"), (std::vector<std::vector<std::string>>{{"24"}}));
    EXPECT_EQ(QueryDb(file, "SELECT topic FROM users WHERE user = 'user-7'"),
              (std::vector<std::vector<std::string>>{{"t7"}}));
}

TEST_F(GroupCommit, AFailedCommitFailsEveryWriteInItAndKeepsNone) {
    {
        ConversationStore store(file, HoldFirstCommit(false));
        EXPECT_EQ(WriteAll(store), 0);
        EXPECT_EQ(store.LoadUser("user-3", "Milo").topic, "any");  // the failed state is gone for readers too
        // The store goes on: the next write is kept.
        UserState state;
        state.topic = "after";
        store.Await(store.SaveUser("user-3", "Milo", state));
    }
    EXPECT_EQ(QueryDb(file, "SELECT user, topic FROM users"),
              (std::vector<std::vector<std::string>>{{"user-3", "after"}}));
}

TEST(GroupCommitDependency, AWriteBasedOnAFailedBatchIsRefused) {
    TempDir dir;
    std::promise<void> readDone;
    std::shared_future<void> read = readDone.get_future().share();
    int calls = 0;
    ConversationStore store(dir.File("store.sqlite3"), [read, &calls] {
        if (calls++ > 0) return true;
        read.wait_for(10s);
        return false;
    });
    UserState first;
    first.topic = "lost";
    const auto lost = store.SaveUser("u", "Milo", first);
    // Read while that write's batch is still open, so it sees the write; saved after the batch failed.
    UserState state = store.LoadUser("u", "Milo");
    EXPECT_EQ(state.topic, "lost");
    readDone.set_value();
    EXPECT_THROW(store.Await(lost), std::runtime_error);
    state.variables["name"] = "Zoe";
    EXPECT_THROW((void)store.SaveUser("u", "Milo", state), std::runtime_error);
    EXPECT_EQ(store.LoadUser("u", "Milo").topic, "any");
    EXPECT_TRUE(store.LoadUser("u", "Milo").variables.empty());
}

}  // namespace
}  // namespace lumi::server::test
