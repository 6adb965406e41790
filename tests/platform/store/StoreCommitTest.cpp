// One commit for several changes, against a real prefs file: all of them land together with
// the keys written beside the document, or none does.
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using lumi::platform::PlayerDataStore;
using lumi::platform::SqliteDevicePrefs;

namespace {

// A file on disk and not the in-memory prefs, so that a commit can be read back through a newly
// opened connection.
class StoreCommitTest : public ::testing::Test {
protected:
    lumi::testing::TempDir dir;
    // Built from dir, which must therefore stay declared above it: members are initialized in the
    // order of declaration.
    std::filesystem::path file = dir.path() / "prefs.sqlite3";
};

TEST_F(StoreCommitTest, ChangesAndTheKeysBesideThemLandInOneWriteAndAreAnnouncedAfterIt) {
    {
        SqliteDevicePrefs prefs(file);
        PlayerDataStore store(prefs);
        std::vector<std::string> announced;
        std::vector<std::string> storedWhenAnnounced;
        // Reads the key beside the document at the moment of each announcement. If a subscriber
        // were called before the write, it would record an empty string here.
        store.SubscribeDataChanged([&](const std::string& key) {
            announced.push_back(key);
            storedWhenAnnounced.push_back(prefs.GetString("store.credited.tx-1"));
        });
        ASSERT_TRUE(store.Commit(
            [&] {
                store.IncreaseFunds("coins", 500);
                store.IncreasePlayerData("gems_purchased", 500);
                // Nothing reaches the file while the change is being made.
                EXPECT_EQ(prefs.GetString("data"), "");
            },
            {{"store.credited.tx-1", "elf.gempack01"}}));
        // Announcements are held back during the commit and then come one for each change, in the
        // order in which the changes were made.
        EXPECT_EQ(announced, (std::vector<std::string>{"coins", "gems_purchased"}));
        EXPECT_EQ(storedWhenAnnounced, (std::vector<std::string>{"elf.gempack01", "elf.gempack01"}));
    }
    SqliteDevicePrefs reopened(file);
    PlayerDataStore store(reopened);
    EXPECT_EQ(store.GetFunds("coins"), 500);
    EXPECT_EQ(store.GetPlayerDataInt("gems_purchased"), 500);
    EXPECT_EQ(reopened.GetString("store.credited.tx-1"), "elf.gempack01");
}

// By the time the second change throws, the first has already taken 20 coins from the document in
// memory. The commit must undo that and pass the exception on, so the balance is 30 again and not
// 10.
TEST_F(StoreCommitTest, AChangeThatThrowsLeavesTheDocumentAsItWasAndWritesNothing) {
    SqliteDevicePrefs prefs(file);
    PlayerDataStore store(prefs);
    store.IncreaseFunds("coins", 30);
    const std::string before = prefs.GetString("data");
    int announced = 0;
    store.SubscribeDataChanged([&](const std::string&) { ++announced; });
    EXPECT_THROW(store.Commit(
                     [&] {
                         store.IncreaseFunds("coins", -20);
                         store.SetPurchase("elf.item.clothes.Hoodie", -1);  // refused: negative
                     },
                     {{"store.credited.tx-9", "x"}}),
                 std::invalid_argument);
    EXPECT_EQ(store.GetFunds("coins"), 30);
    EXPECT_EQ(prefs.GetString("data"), before);
    // The keys beside the document share its fate: a credit marker without the credit would make a
    // purchase look paid out.
    EXPECT_FALSE(prefs.HasKey("store.credited.tx-9"));
    EXPECT_EQ(announced, 0);
    // The store goes on saving as before.
    store.IncreaseFunds("coins", 1);
    // Exactly one, so the subscriber is still attached and the announcements of the failed commit
    // were dropped, not kept for the next change.
    EXPECT_EQ(announced, 1);
    EXPECT_NE(prefs.GetString("data"), before);
}

}  // namespace
