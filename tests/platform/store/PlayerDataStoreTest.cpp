/*
 * Checks the player's saved state, which the store holds as one JSON document with the sections
 * Currency, Content, Selected and Player and writes as text under the prefs key "data". The
 * fixture tests use in-memory prefs that count writes and can be told to fail them, and the last
 * test uses a real SQLite file. To prove that a change was persisted, a test opens a second store
 * on the same prefs, since that one can only know what the first wrote there. A log sink attached
 * around each fixture test lets the damage cases check what was reported.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "support/MemoryDevicePrefs.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <filesystem>
#include <functional>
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
using nlohmann::json;

// GoogleTest builds a new fixture object for each test, so prefs and captured log lines do not
// carry over from one test to the next.
class PlayerDataStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Log::AddSink(sink); }
    // The log's sink list outlives the fixture, so the sink has to be taken out again or later
    // tests would go on logging into it.
    void TearDown() override { Log::RemoveSink(sink); }

    // Lists the keys under which unreadable documents were put aside. They share a prefix and
    // differ in what follows it, so they are found by scanning and not by a fixed name.
    std::vector<std::string> AsideKeys() const {
        std::vector<std::string> keys;
        for (const auto& entry : prefs.Keys()) {
            // rfind with position 0 can only match at the very start, which makes this a prefix
            // test.
            if (entry.key.rfind("data.corrupt-", 0) == 0) {
                keys.push_back(entry.key);
            }
        }
        return keys;
    }

    MemoryDevicePrefs prefs;
    std::shared_ptr<CaptureLogSink> sink = std::make_shared<CaptureLogSink>();
};

TEST_F(PlayerDataStoreTest, NewInstallationReadsEveryKeyAsEmptyAndWritesNothing) {
    PlayerDataStore store(prefs);
    EXPECT_EQ(store.GetPlayerDataString("LastConnectTime"), "");
    EXPECT_EQ(store.GetPlayerDataInt("ReceiveDailyIndex"), 0);
    EXPECT_EQ(store.GetPlayerDataFloat("f"), 0.0f);
    EXPECT_EQ(store.GetPlayerDataDouble("d"), 0.0);
    EXPECT_FALSE(store.GetPlayerDataBool("music_enabled"));
    EXPECT_EQ(store.GetPlayerDataObject("o"), json::object());
    EXPECT_EQ(store.GetFunds("coins"), 0);
    EXPECT_EQ(store.GetPurchase("elf.gempack01"), 0);
    EXPECT_FALSE(store.GetSelected("elf.item.hair.ShortPonytailHair_Red"));
    EXPECT_TRUE(store.GetAllPurchased(true).empty());
    // Opening a store and reading absent keys must leave the device untouched; the empty document
    // exists only in memory until something changes.
    EXPECT_EQ(prefs.writeCount, 0);
    // The four sections are there as objects even before the first write, so at() does not throw
    // on a new installation.
    for (auto section : {"Currency", "Content", "Selected", "Player"}) {
        EXPECT_TRUE(store.Document().at(section).is_object()) << section;
    }
}

// A value reads as a number only if its whole text is one, and as true only if its text is "true"
// in any letter case. Whatever does not convert gives 0 or false and raises no error.
TEST_F(PlayerDataStoreTest, TypedReadsConvertThroughTheValuesText) {
    struct Case {
        const char* name;
        // A function and not a stored value, because each case has to go through the SetPlayerData
        // call for its own C++ type. The text cases also guard against a string literal being
        // taken as a bool, which C++ prefers over a conversion to std::string.
        std::function<void(PlayerDataStore&)> set;
        std::string text;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // The int read neither truncates nor clamps: 2.5 gives 0 and not 2, and 99999999999 gives 0
    // and not INT_MAX, while the double read returns both in full. The float 0.1f must be written
    // as "0.1"; widened to double first it would read back as about 0.10000000149 and fail the
    // double comparison.
    const std::vector<Case> cases = {
        {"int", [](PlayerDataStore& s) { s.SetPlayerData("k", 7); }, "7", 7, 7.0, false},
        {"negative int", [](PlayerDataStore& s) { s.SetPlayerData("k", -12); }, "-12", -12, -12.0, false},
        {"whole text", [](PlayerDataStore& s) { s.SetPlayerData("k", "42"); }, "42", 42, 42.0, false},
        {"fraction", [](PlayerDataStore& s) { s.SetPlayerData("k", 2.5); }, "2.5", 0, 2.5, false},
        {"float", [](PlayerDataStore& s) { s.SetPlayerData("k", 0.1f); }, "0.1", 0, 0.1, false},
        {"bool", [](PlayerDataStore& s) { s.SetPlayerData("k", true); }, "true", 0, 0.0, true},
        {"bool text any case", [](PlayerDataStore& s) { s.SetPlayerData("k", "True"); }, "True", 0, 0.0, true},
        {"word", [](PlayerDataStore& s) { s.SetPlayerData("k", "abc"); }, "abc", 0, 0.0, false},
        {"padded number", [](PlayerDataStore& s) { s.SetPlayerData("k", " 5"); }, " 5", 0, 0.0, false},
        {"beyond int", [](PlayerDataStore& s) { s.SetPlayerData("k", "99999999999"); }, "99999999999", 0, 99999999999.0,
         false},
        {"number then junk", [](PlayerDataStore& s) { s.SetPlayerData("k", "3x"); }, "3x", 0, 0.0, false},
        {"not a number", [](PlayerDataStore& s) { s.SetPlayerData("k", "nan"); }, "nan", 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New prefs for each case, so a value left under "k" by the case before cannot make this
        // one pass.
        MemoryDevicePrefs fresh;
        PlayerDataStore store(fresh);
        c.set(store);
        EXPECT_EQ(store.GetPlayerDataString("k"), c.text);
        EXPECT_EQ(store.GetPlayerDataInt("k"), c.asInt);
        EXPECT_DOUBLE_EQ(store.GetPlayerDataDouble("k"), c.asDouble);
        EXPECT_FLOAT_EQ(store.GetPlayerDataFloat("k"), static_cast<float>(c.asDouble));
        EXPECT_EQ(store.GetPlayerDataBool("k"), c.asBool);
        // The value reads the same after a reload from its persisted text.
        PlayerDataStore reloaded(fresh);
        EXPECT_EQ(reloaded.GetPlayerDataString("k"), c.text);
        EXPECT_EQ(reloaded.GetPlayerDataInt("k"), c.asInt);
    }
}

// Text that holds a JSON object reads back as that object. Anything else, even valid JSON such as
// an array or a number, reads as an empty object, so callers can look up keys without checking the
// type first.
TEST_F(PlayerDataStoreTest, ObjectsReadBackAsObjects) {
    PlayerDataStore store(prefs);
    store.SetPlayerData("written as text", "{\"word\":\"elf\",\"bonus_gem\":5}");
    store.SetPlayerData("array text", "[1,2]");
    store.SetPlayerData("number", 3);
    EXPECT_EQ(store.GetPlayerDataObject("written as text"), (json{{"word", "elf"}, {"bonus_gem", 5}}));
    EXPECT_EQ(store.GetPlayerDataObject("array text"), json::object());
    EXPECT_EQ(store.GetPlayerDataObject("number"), json::object());
}

// Records the mirror and the change callback in one list, so their relative order is checked as
// well as the fact that both ran.
TEST_F(PlayerDataStoreTest, EveryChangeIsPersistedThenMirroredThenAnnounced) {
    PlayerDataStore store(prefs);
    std::vector<std::string> steps;
    store.cloudMirror = [&](const std::string& text) {
        // By now the same text is in "data" and the prefs were flushed.
        EXPECT_EQ(prefs.GetString("data"), text);
        steps.push_back("mirror saves=" + std::to_string(prefs.saveCount) + " " + text);
    };
    // The token is what Unsubscribe needs later to remove this one subscriber.
    int token = store.SubscribeDataChanged([&](const std::string& key) { steps.push_back("changed " + key); });

    EXPECT_EQ(store.IncreaseFunds("coins", 25), 25);
    ASSERT_EQ(steps.size(), 2u);
    // "saves=1" shows that the prefs had already been flushed once when the mirror was called, so
    // the cloud cannot get a text that the device has not saved.
    EXPECT_EQ(steps[0], "mirror saves=1 " + prefs.GetString("data"));
    EXPECT_EQ(steps[1], "changed coins");
    EXPECT_EQ(json::parse(prefs.GetString("data"))["Currency"]["coins"], 25);

    steps.clear();
    store.Save("");
    store.SetPurchase("elf.gempack01", 1);
    store.SetSelected("elf.item.hair.ShortPonytailHair_Red", true);
    store.IncreasePlayerData("gems_earned", 5);
    // Four changes with two steps each: the mirror entries sit at the even indexes and the
    // announcements at the odd ones, which is why only 1, 3, 5 and 7 are looked at below.
    EXPECT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[1], "changed ");
    EXPECT_EQ(steps[3], "changed elf.gempack01");
    EXPECT_EQ(steps[5], "changed elf.item.hair.ShortPonytailHair_Red");
    EXPECT_EQ(steps[7], "changed gems_earned");

    store.Unsubscribe(token);
    steps.clear();
    store.SetPlayerData("x", 1);
    // Only the announcement stops with the subscription; the mirror is a separate hook and still
    // gets the change.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].rfind("mirror", 0), 0u);
}

TEST_F(PlayerDataStoreTest, MemoryOnlyKeepsChangesOffTheDeviceButStillAnnouncesThem) {
    PlayerDataStore store(prefs);
    int mirrored = 0, announced = 0;
    store.cloudMirror = [&](const std::string&) { ++mirrored; };
    store.SubscribeDataChanged([&](const std::string&) { ++announced; });
    // From here on changes live only in this store object. The cloud mirror is held back together
    // with the device write, but subscribers still hear of the change because the balance in
    // memory really moved.
    store.SetMemoryOnly(true);
    store.IncreaseFunds("coins", 10);
    EXPECT_EQ(store.GetFunds("coins"), 10);
    EXPECT_FALSE(prefs.HasKey("data"));
    EXPECT_EQ(mirrored, 0);
    EXPECT_EQ(announced, 1);
}

// A balance stays within 0 and INT_MAX. Spending more than there is empties it instead of failing,
// and the return value is the balance after clamping, not the delta that was applied.
TEST_F(PlayerDataStoreTest, FundsNeverGoBelowZero) {
    struct Step {
        int delta;
        int balance;
    };
    // Each step starts from the balance of the one before: 7 - 100 stops at 0, 5 + INT_MAX stops
    // at INT_MAX, and INT_MAX + INT_MIN would be -1 and so becomes 0. The sums at the limits would
    // overflow in plain int arithmetic.
    const std::vector<Step> steps = {{10, 10},           {-3, 7},      {-100, 0},   {-1, 0}, {5, 5},
                                     {INT_MAX, INT_MAX}, {1, INT_MAX}, {INT_MIN, 0}};
    PlayerDataStore store(prefs);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.delta);
        EXPECT_EQ(store.IncreaseFunds("coins", step.delta), step.balance);
        // A store opened just for this line reads the balance from the prefs, so every step is
        // checked as persisted and not only as returned.
        EXPECT_EQ(PlayerDataStore(prefs).GetFunds("coins"), step.balance);
    }
}

// One "current_level" is a prefs key of its own and the other is an entry inside the document. The
// same name must not make a write to one show up in the other: the prefs go 3 then 4 while the
// document goes 9 then 10.
TEST_F(PlayerDataStoreTest, TheTwoCurrentLevelKeysAreIndependent) {
    PlayerDataStore store(prefs);
    prefs.SetInt("current_level", 3);
    store.SetPlayerData("current_level", 9);
    store.IncreasePlayerData("current_level", 1);
    EXPECT_EQ(prefs.GetInt("current_level", 0), 3);
    EXPECT_EQ(store.GetPlayerDataInt("current_level"), 10);
    prefs.SetInt("current_level", 4);
    EXPECT_EQ(PlayerDataStore(prefs).GetPlayerDataInt("current_level"), 10);
}

// The old value is read the way GetPlayerDataInt reads it, so "junk" counts as 0 and adding 2
// gives 2. The sum stops at INT_MAX instead of wrapping to a negative number.
TEST_F(PlayerDataStoreTest, IncreasePlayerDataStartsFromZeroForAbsentOrUnconvertibleValues) {
    PlayerDataStore store(prefs);
    EXPECT_EQ(store.IncreasePlayerData("gems_spent", 4), 4);
    store.SetPlayerData("extra_progress", "junk");
    EXPECT_EQ(store.IncreasePlayerData("extra_progress", 2), 2);
    store.SetPlayerData("big", INT_MAX);
    EXPECT_EQ(store.IncreasePlayerData("big", 1), INT_MAX);
}

// The second argument of SetSelected decides whether the item replaces the others of its category
// or joins them. The category comes from the item id itself.
TEST_F(PlayerDataStoreTest, SelectionsAreGroupedByCategory) {
    PlayerDataStore store(prefs);
    const std::string redHair = "elf.item.hair.ShortPonytailHair_Red";
    const std::string blackHair = "elf.item.hair.ShortPonytailHair_Black";
    const std::string top = "elf.item.clothes.Ailmer_Outfit_Top";

    store.SetSelected(redHair, false);
    store.SetSelected(top, false);
    // With false the black hair joins the red one, so two items of "hair" are selected at once.
    store.SetSelected(blackHair, false);
    EXPECT_TRUE(store.GetSelected(redHair));
    EXPECT_TRUE(store.GetSelected(blackHair));

    store.SetSelected(redHair, true);  // single: the others of "hair" go, "clothes" stays
    EXPECT_TRUE(store.GetSelected(redHair));
    EXPECT_FALSE(store.GetSelected(blackHair));
    EXPECT_TRUE(store.GetSelected(top));

    store.SetDeselected(redHair);
    store.SetDeselected(redHair);  // deselecting twice is harmless
    EXPECT_FALSE(store.GetSelected(redHair));
    PlayerDataStore reloaded(prefs);
    EXPECT_TRUE(reloaded.GetSelected(top));
    EXPECT_FALSE(reloaded.GetSelected(redHair));
}

// In these ids the category is the dotted part just before the last one: "elf.item.hair.X" gives
// "hair" and "elf.gempack01" gives "elf". An id without a dot is its own category.
TEST_F(PlayerDataStoreTest, CategoryOfAnItemId) {
    EXPECT_EQ(PlayerDataStore::CategoryOf("elf.item.hair.ShortPonytailHair_Red"), "hair");
    EXPECT_EQ(PlayerDataStore::CategoryOf("elf.item.pants.Betty_Capris_Grace"), "pants");
    EXPECT_EQ(PlayerDataStore::CategoryOf("elf.gempack01"), "elf");
    EXPECT_EQ(PlayerDataStore::CategoryOf("plain"), "plain");
}

TEST_F(PlayerDataStoreTest, PurchasesListOwnedItemsAndUpgradesOnlyWhenAsked) {
    PlayerDataStore store(prefs);
    // What counts as an upgrade is decided by this hook, not by the store, so the test supplies
    // its own rule.
    store.isUpgrade = [](std::string_view id) { return id.find(".upgrade") != std::string_view::npos; };
    store.SetPurchase("elf.item.hair.ShortPonytailHair_Black", 1);
    store.SetPurchase("elf.item.hair.ShortPonytailHair_Black.upgrade", 1);
    // A count of 0 is a legal purchase record but does not make the item owned, so the boots
    // appear in neither list.
    store.SetPurchase("elf.item.shoes.Boots", 0);
    EXPECT_EQ(store.GetPurchase("elf.item.hair.ShortPonytailHair_Black"), 1);
    EXPECT_EQ(store.GetAllPurchased(false), std::vector<std::string>{"elf.item.hair.ShortPonytailHair_Black"});
    EXPECT_EQ(store.GetAllPurchased(true), (std::vector<std::string>{"elf.item.hair.ShortPonytailHair_Black",
                                                                     "elf.item.hair.ShortPonytailHair_Black.upgrade"}));
}

// A refused value must be caught before it enters the document. Text that is not UTF-8 cannot be
// serialized as JSON, and infinity has no JSON form, so either one let in would spoil later saves
// of unrelated keys too.
TEST_F(PlayerDataStoreTest, BadInputIsRefusedAndChangesNothing) {
    PlayerDataStore store(prefs);
    store.SetPurchase("elf.gempack01", 2);
    // Taken after the valid purchase, so any further write is due to one of the refused calls.
    int writes = prefs.writeCount;
    EXPECT_THROW(store.SetPurchase("elf.gempack01", -1), std::invalid_argument);
    EXPECT_THROW(store.SetPlayerData("name", "\xff\xfe"), std::invalid_argument);
    EXPECT_THROW(store.SetPlayerData("ratio", std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_EQ(prefs.writeCount, writes);
    EXPECT_EQ(store.GetPurchase("elf.gempack01"), 2);
    EXPECT_EQ(store.GetPlayerDataString("name"), "");
    // And the document still saves afterwards.
    store.SetPlayerData("name", "Lumi");
    EXPECT_EQ(PlayerDataStore(prefs).GetPlayerDataString("name"), "Lumi");
}

// A text that cannot be used is moved to a "data.corrupt-" key and a usable document takes its
// place, so the player can go on and the old text is not lost.
TEST_F(PlayerDataStoreTest, ADamagedDocumentIsKeptAsideAndAFreshOneStarts) {
    // One text is cut off before its last brace. The other three are valid JSON of the wrong
    // shape: an array, a section that is a number, and a bare string. Parsing without an error is
    // therefore not enough to accept a document.
    const std::vector<std::string> damaged = {"{\"Currency\":{\"coins\":5}", "[1,2,3]", "{\"Currency\":5}",
                                              "\"just text\""};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        MemoryDevicePrefs device;
        device.SetString("data", text);
        // The sink is shared by all rounds of the loop; without clearing it, the count of 1 below
        // would be exceeded from the second text on.
        sink->Clear();
        PlayerDataStore store(device);
        EXPECT_EQ(store.GetFunds("coins"), 0);
        EXPECT_EQ(sink->Count(LogLevel::Error, "not a valid document"), 1);

        std::vector<std::string> aside;
        for (const auto& entry : device.Keys()) {
            if (entry.key.rfind("data.corrupt-", 0) == 0) {
                aside.push_back(entry.key);
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(device.GetString(aside[0]), text);
        // The log line names the key that was used, so the text kept aside can be found from the
        // log alone.
        EXPECT_TRUE(sink->Contains(aside[0]));
        EXPECT_TRUE(json::parse(device.GetString("data")).is_object());

        // The next launch finds a sound document and keeps nothing more aside.
        PlayerDataStore next(device);
        // The two keys are "data" and the copy put aside by the first launch; a third would mean
        // that the replacement document was judged damaged as well.
        EXPECT_EQ(device.Keys().size(), 2u);
    }
}

// The order matters: the damaged text may be replaced only once its copy is stored. If that copy
// fails, the store turns to memory only, because saving would destroy the one text left.
TEST_F(PlayerDataStoreTest, ADocumentThatCannotBeKeptAsideIsNeverOverwritten) {
    prefs.SetString("data", "{broken");
    prefs.failWrites = true;
    PlayerDataStore store(prefs);
    EXPECT_TRUE(store.IsMemoryOnly());
    EXPECT_EQ(sink->Count(LogLevel::Error, "could not be kept aside"), 1);
    // Writes work again from here, yet the store must stay in memory only for its lifetime; the
    // next change would otherwise overwrite "{broken".
    prefs.failWrites = false;
    store.IncreaseFunds("coins", 3);
    EXPECT_EQ(prefs.GetString("data"), "{broken");
}

// An absent section is not damage, unlike a section of the wrong type. It is treated as empty and
// can be written to, as the selection below shows, and the text is not put aside.
TEST_F(PlayerDataStoreTest, OlderDocumentsMissingASectionStillLoad) {
    prefs.SetString("data", "{\"Currency\":{\"coins\":12},\"Player\":{\"ReceiveDailyIndex\":3}}");
    PlayerDataStore store(prefs);
    EXPECT_EQ(store.GetFunds("coins"), 12);
    EXPECT_EQ(store.GetPlayerDataInt("ReceiveDailyIndex"), 3);
    store.SetSelected("elf.item.hair.A", true);
    EXPECT_TRUE(PlayerDataStore(prefs).GetSelected("elf.item.hair.A"));
    EXPECT_TRUE(AsideKeys().empty());
}

// A new installation takes a valid cloud copy as its document; one with a document of its
// own, or a cloud text that is not a document, keeps what it has.
TEST_F(PlayerDataStoreTest, CloudRestoreTakesTheCloudCopyOnlyForANewInstallation) {
    const std::string cloud13 = "{\"Currency\":{\"coins\":13},\"Player\":{\"ReceiveDailyIndex\":2}}";
    struct Case {
        const char* name;
        const char* stored;  // "data" before the store opens; nullptr: none
        std::string cloud;
        bool taken;
        int coins;
    };
    // A damaged local document counts as none, so the cloud copy is taken there too. The player's
    // own document wins even with fewer coins, 2 against 13, and an unusable cloud text leaves a
    // new installation at 0.
    const Case cases[] = {
        {"new installation", nullptr, cloud13, true, 13},
        {"damaged local document", "{not json", cloud13, true, 13},
        {"own document", "{\"Currency\":{\"coins\":2}}", cloud13, false, 2},
        {"cloud text not a document", nullptr, "[1,2]", false, 0},
        {"cloud empty", nullptr, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDevicePrefs local;
        if (c.stored) local.SetString("data", c.stored);
        PlayerDataStore store(local);
        std::string mirrored;
        store.cloudMirror = [&](const std::string& text) { mirrored = text; };
        store.SetPlayerData("LastConnectTime", "12/23/2026 6:05:09 AM");  // written before the load ends
        // Taken after the early write above, so a refused restore can be shown to leave the stored
        // text exactly as it was, that key included.
        std::string before = local.GetString("data");
        EXPECT_EQ(store.CloudRestore(c.cloud), c.taken);
        EXPECT_EQ(store.GetFunds("coins"), c.coins);
        EXPECT_EQ(PlayerDataStore(local).GetFunds("coins"), c.coins);  // persisted
        if (c.taken) {
            EXPECT_EQ(store.GetPlayerDataInt("ReceiveDailyIndex"), 2);
            // The mirror gets the restored document as well, so the cloud does not keep a text
            // that differs from the device.
            EXPECT_NE(mirrored.find("\"coins\":13"), std::string::npos);
            EXPECT_FALSE(store.CloudRestore(c.cloud));  // once per installation
        } else {
            EXPECT_EQ(local.GetString("data"), before);
        }
    }
}

// Against a real prefs file: what one launch writes, the next launch reads.
TEST(PlayerDataStoreOnDisk, FirstAndSecondLaunch) {
    std::string pattern = (fs::temp_directory_path() / "lumi-store-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and from
    // here on pattern is the path of the directory it made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path file = fs::path(pattern) / "prefs.sqlite3";
    {
        // The block ends the first launch: store and prefs are destroyed in reverse order, the
        // store first, and the file is closed before the second launch opens it.
        SqliteDevicePrefs prefs(file);
        PlayerDataStore store(prefs);
        EXPECT_EQ(store.GetPlayerDataString("LastConnectTime"), "");
        store.SetPlayerData("LastConnectTime", "12/23/2026 6:05:09 AM");
        store.IncreaseFunds("coins", 30);
        store.SetPurchase("elf.item.hair.ShortPonytailHair_Black", 1);
        prefs.SetInt("INSTALL_INIT", 1);
    }
    {
        SqliteDevicePrefs prefs(file);
        PlayerDataStore store(prefs);
        EXPECT_EQ(store.GetPlayerDataString("LastConnectTime"), "12/23/2026 6:05:09 AM");
        EXPECT_EQ(store.GetFunds("coins"), 30);
        EXPECT_EQ(store.GetPurchase("elf.item.hair.ShortPonytailHair_Black"), 1);
        EXPECT_EQ(prefs.GetInt("INSTALL_INIT", 0), 1);
    }
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace lumi::platform
