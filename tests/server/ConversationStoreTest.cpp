#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <sqlite3.h>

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

// The store remembers users between turns and writes only what changed; what a fresh store
// reads back from the file must be exactly the last state, through changes, removals and trims.
TEST(RememberedUsers, WhatIsWrittenIsWhatAFreshStoreReads) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    UserState last;
    {
        ConversationStore store(file);
        for (int turn = 0; turn < 30; ++turn) {
            UserState state = store.LoadUser("u", "Milo");
            state.topic = "t" + std::to_string(turn % 4);
            state.lastReply = "reply " + std::to_string(turn);
            ++state.turns;
            state.variables["name"] = turn % 2 ? "Zoe" : "Sam";
            if (turn % 3 == 0) state.variables["pet"] = "dog " + std::to_string(turn);
            if (turn % 5 == 4) state.variables.erase("pet");  // the last turn removes it
            state.replyCycles["rule-" + std::to_string(turn % 3)] = std::to_string(turn) + ";";
            state.changedCycles.insert("rule-" + std::to_string(turn % 3));
            state.answered.push_back({"rid" + std::to_string(turn), "hi", "reply " + std::to_string(turn)});
            if (state.answered.size() > 8) state.answered.erase(state.answered.begin());
            state.answeredChanged = true;
            store.Await(store.SaveUser("u", "Milo", state));
            last = store.LoadUser("u", "Milo");
        }
    }
    ConversationStore fresh(file);
    const UserState read = fresh.LoadUser("u", "Milo");
    EXPECT_EQ(read.topic, last.topic);
    EXPECT_EQ(read.lastReply, "reply 29");
    EXPECT_EQ(read.turns, 30);
    EXPECT_EQ(read.variables, last.variables);
    EXPECT_FALSE(read.variables.contains("pet"));
    EXPECT_EQ(read.replyCycles, last.replyCycles);
    ASSERT_EQ(read.answered.size(), 8u);
    EXPECT_EQ(read.answered.front().rid, "rid22");
    EXPECT_EQ(read.answered.back().rid, "rid29");
    EXPECT_EQ(StoredAnswers(file, "u").size(), 8u);
    EXPECT_EQ(QueryDb(file, "SELECT count(*) FROM answered"), (std::vector<std::vector<std::string>>{{"0"}}));
}

// Several answers of one user in one batch each take the place of a trimmed one; the order and
// the count of what is stored must come out as if each had been written alone.
TEST(RememberedUsers, AnswersTrimmedInOneBatchAreReplacedInOrder) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false, held = false;
    {
        ConversationStore store(file, [&] {
            std::unique_lock lock(mutex);
            held = hold;
            changed.notify_all();
            changed.wait_for(lock, 10s, [&] { return !hold; });
            return true;
        });
        auto answer = [&store](int turn) {
            UserState state = store.LoadUser("u", "Milo");
            state.answered.push_back({"rid" + std::to_string(turn), "hi " + std::to_string(turn), "r"});
            if (state.answered.size() > 8) state.answered.erase(state.answered.begin());
            state.answeredChanged = true;
            return store.SaveUser("u", "Milo", state);
        };
        for (int turn = 0; turn < 10; ++turn) store.Await(answer(turn));
        {
            std::lock_guard lock(mutex);
            hold = true;
        }
        // The first of these starts a commit that waits until all three are in its batch.
        auto first = answer(10);
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return held; }));
        }
        auto second = answer(11);
        auto third = answer(12);
        {
            std::lock_guard lock(mutex);
            hold = false;
        }
        changed.notify_all();
        store.Await(first);
        store.Await(third);
        EXPECT_EQ(first, third);
        // The next answer rests on what that batch kept.
        store.Await(answer(13));
    }
    std::vector<std::vector<std::string>> expected;
    for (int turn = 6; turn <= 13; ++turn)
        expected.push_back({"rid" + std::to_string(turn), "hi " + std::to_string(turn)});
    EXPECT_EQ(StoredAnswers(file, "u", true), expected);
    ConversationStore fresh(file);
    const UserState read = fresh.LoadUser("u", "Milo");
    ASSERT_EQ(read.answered.size(), 8u);
    EXPECT_EQ(read.answered.front().rid, "rid6");
    EXPECT_EQ(read.answered.back().rid, "rid13");
}

// A file written before the answered posts moved into the user's row: they are read from their
// old rows, and the next answer moves them, so nothing is answered twice or lost.
TEST(RememberedUsers, AnswersInTheOldRowsAreReadAndMovedIntoTheUsersRow) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE users (user TEXT NOT NULL, bot TEXT NOT NULL, topic TEXT NOT NULL,"
                               " last_reply TEXT NOT NULL, turns INTEGER NOT NULL, updated_at TEXT NOT NULL,"
                               " PRIMARY KEY (user, bot));"
                               "CREATE TABLE answered (user TEXT NOT NULL, bot TEXT NOT NULL, seq INTEGER NOT NULL,"
                               " rid TEXT NOT NULL, message TEXT NOT NULL, reply TEXT NOT NULL,"
                               " PRIMARY KEY (user, bot, seq));"
                               "INSERT INTO users VALUES ('u', 'Milo', 'any', 'r2', 3, '2026-01-01 00:00:00');"
                               "INSERT INTO answered VALUES ('u', 'Milo', 4, 'rid1', 'hi 1', 'r1'),"
                               " ('u', 'Milo', 5, 'rid2', 'hi 2', 'r2');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        ConversationStore store(file);
        UserState state = store.LoadUser("u", "Milo");
        ASSERT_EQ(state.answered.size(), 2u);
        EXPECT_EQ(state.answered[1].reply, "r2");
        state.answered.push_back({"rid3", "hi 3", "r3"});
        state.answeredChanged = true;
        store.Await(store.SaveUser("u", "Milo", std::move(state)));
    }
    EXPECT_EQ(StoredAnswers(file, "u", true),
              (std::vector<std::vector<std::string>>{{"rid1", "hi 1"}, {"rid2", "hi 2"}, {"rid3", "hi 3"}}));
    EXPECT_EQ(QueryDb(file, "SELECT count(*) FROM answered"), (std::vector<std::vector<std::string>>{{"0"}}));
    ConversationStore fresh(file);
    EXPECT_EQ(fresh.LoadUser("u", "Milo").answered.size(), 3u);
}

// Posts hold any bytes, the separators and digits the row's encoding uses among them; what is
// read back is exactly what was kept, and bytes that are not such an encoding are refused.
TEST(RememberedUsers, AnsweredPostsKeepAnyBytes) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    const std::string hostile = std::string("3:a,b\0\xff,", 9) + std::string(1, '\0') + "12:";
    {
        ConversationStore store(file);
        UserState state;
        state.answered = {{"", hostile, "1:,"}, {hostile, "", std::string(5000, ',')}};
        state.answeredChanged = true;
        store.Await(store.SaveUser("u", "Milo", std::move(state)));
    }
    ConversationStore fresh(file);
    const UserState read = fresh.LoadUser("u", "Milo");
    ASSERT_EQ(read.answered.size(), 2u);
    EXPECT_EQ(read.answered[0].message, hostile);
    EXPECT_EQ(read.answered[0].reply, "1:,");
    EXPECT_EQ(read.answered[1].rid, hostile);
    EXPECT_EQ(read.answered[1].reply, std::string(5000, ','));
    for (const std::string damaged :
         {"3:ab,", "x:abc,", "3:abc", "1:a,", "1:a,1:b,1:c,1:d", "99999999999999999999:a,", ":,", "-1:,"})
        EXPECT_THROW(lumi::server::SqliteStoreBackend::DecodeAnswers(damaged), std::runtime_error) << damaged;
    EXPECT_TRUE(lumi::server::SqliteStoreBackend::DecodeAnswers("").empty());
}

// A user read while a commit writes them (an app sending a post again) gets a whole copy: the
// committer numbers the answers as it writes, and a reader must not copy them half numbered.
// Run under ThreadSanitizer this is what shows the race; here it checks every copy is sound.
TEST(RememberedUsers, AUserReadWhileBeingWrittenIsCopiedWhole) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, faults{0};
    {
        ConversationStore store(file);
        std::thread reader([&] {
            while (writing.load()) {
                const UserState state = store.LoadUser("u", "Milo");
                ++reads;
                long long last = -1;
                bool unwritten = false;
                for (const auto& answer : state.answered) {
                    // Written answers keep ascending places; only the newest may be unwritten.
                    if (answer.seq < 0)
                        unwritten = true;
                    else if (unwritten || answer.seq <= last)
                        ++faults;
                    else
                        last = answer.seq;
                }
            }
        });
        for (int turn = 0; turn < 300; ++turn) {
            UserState state = store.LoadUser("u", "Milo");
            state.answered.push_back({"rid" + std::to_string(turn), "hi", "r"});
            if (state.answered.size() > 8) state.answered.erase(state.answered.begin());
            state.answeredChanged = true;
            store.Await(store.SaveUser("u", "Milo", std::move(state)));
        }
        writing = false;
        reader.join();
    }
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(faults.load(), 0);
    std::vector<std::vector<std::string>> expected;
    for (int turn = 292; turn < 300; ++turn) expected.push_back({"rid" + std::to_string(turn)});
    EXPECT_EQ(StoredAnswers(file, "u"), expected);
}

// The log is copied into the database beside the writer once it passes a thousand pages, long
// before the writer would stop to do it itself.
TEST(RememberedUsers, TheLogIsCheckpointedBesideTheWriter) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    constexpr std::uintmax_t kPage = 4096;
    ConversationStore store(file);
    // Each turn rewrites a reply of about ten pages: some 3,000 pages in all.
    for (int turn = 0; turn < 300; ++turn) {
        UserState state = store.LoadUser("u", "Milo");
        state.lastReply = std::string(40 * 1024, static_cast<char>('a' + turn % 26));
        ++state.turns;
        store.Await(store.SaveUser("u", "Milo", state));
    }
    // Only a checkpoint grows the database file past its empty tables.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::filesystem::file_size(file) < 10 * kPage && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(std::filesystem::file_size(file), 10 * kPage);
    EXPECT_EQ(QueryDb(file, "SELECT turns, length(last_reply) FROM users"),
              (std::vector<std::vector<std::string>>{{"300", "40960"}}));
}

// One server per database file: a second one would change what the first remembers.
TEST(RememberedUsers, ASecondStoreOnTheSameFileIsRefused) {
    TempDir dir;
    const std::string file = dir.File("store.sqlite3");
    ConversationStore first(file);
    try {
        ConversationStore second(file);
        FAIL() << "a second store opened the file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("another server is using this database"), std::string::npos);
    }
}

}  // namespace
}  // namespace lumi::server::test
