// The shipped catalogue against what stored purchases and the clothing content rely on.
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "wardrobe/WardrobeCatalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using lumi::ClothingItem;
using lumi::WardrobeCatalogue;

namespace {

// Reads the catalogue from the source tree, not from a copy, afresh for each test. The path given
// to Parse is the name that its errors carry.
WardrobeCatalogue Shipped() {
    std::ifstream in(std::string(LUMI_SOURCE_DIR) + "/resources/wardrobe/catalogue.json");
    std::stringstream text;
    text << in.rdbuf();
    return WardrobeCatalogue::Parse(text.str(), WardrobeCatalogue::kPath);
}

// The counts are meant to be changed together with the catalogue. They fit each other: 81 items
// plus a second piece for each of the 8 pairs of shoes make 89 pieces.
TEST(CatalogueTest, ShippedCatalogueHoldsEveryItemAndPieceOnce) {
    const WardrobeCatalogue catalogue = Shipped();
    EXPECT_TRUE(catalogue.Errors().empty());
    ASSERT_EQ(catalogue.Items().size(), 81u);
    EXPECT_EQ(catalogue.PieceCount(), 89u);
    // Filled across the whole catalogue, so an id or morph that turns up again in a different item
    // fails as well; insert reports false for a repeat.
    std::set<std::string> ids, morphs;
    int shoes = 0;
    for (const ClothingItem& item : catalogue.Items()) {
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
        EXPECT_GT(item.price, 0) << item.id;
        if (item.id.starts_with("elf.item.shoes.")) {
            ++shoes;
            // Stops the test here if the count is wrong, since the next lines index both pieces.
            // The left shoe has to come first.
            ASSERT_EQ(item.pieces.size(), 2u) << item.id;
            EXPECT_TRUE(item.pieces[0].objectName.ends_with("Left")) << item.id;
            EXPECT_TRUE(item.pieces[1].objectName.ends_with("Right")) << item.id;
        }
        for (const auto& piece : item.pieces) {
            EXPECT_TRUE(WardrobeCatalogue::IsMorphId(piece.morphId)) << piece.morphId;
            EXPECT_TRUE(morphs.insert(piece.morphId).second) << piece.morphId;
        }
    }
    // Shows that the prefix above really matched; otherwise the checks on the pairs could pass
    // without having run.
    EXPECT_EQ(shoes, 8);
}

TEST(CatalogueTest, OddIdsFoldersAndObjectNamesAreKeptByteForByte) {
    const WardrobeCatalogue catalogue = Shipped();
    struct Expected {
        const char* id;
        const char* folder;
        const char* object;
    };
    // Rows that look like slips and must stay as they are: "autum" in an id, two spaces in "Shirt
    // fusion", "scythe" in lower case where the id has a capital, and boots in a folder that does
    // not match their name.
    const Expected cases[] = {
        {"elf.item.pants.autum_cic_belt", "Autumn_Chic_Belt", "Autumn Chic Belt"},
        {"elf.item.clothes.Dragoh_Shirt_glim", "Dragoh_Shirt", "Dragoh Shirt Glim"},
        {"elf.item.accessori.SunGlasses", "SunGlasses", "SunGlasses"},
        {"elf.item.clothes.Everyday_Casual_Shirt_fusion", "Everyday_Casual_Shirt", "Everyday Casual Shirt  fusion"},
        {"elf.item.shoes.AutumnChicBoots", "TS_Boots", "Autumn Chic Boots Left"},
        {"elf.item.pants.Dragoh_Pants_Scythe", "Dragoh_Pants", "Dragoh Pants scythe"},
        {"elf.item.hair.BritHair_Red", "BritHair", "Brit_Red"},
        {"elf.item.pants.Hoodie_Down", "Pants", "Hoodie Down"},
    };
    for (const Expected& e : cases) {
        const ClothingItem* item = catalogue.FindItem(e.id);
        // FindItem gives null for an id it does not know, and the lines below read through the
        // pointer.
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_EQ(item->folder, e.folder);
        // The first piece, which for shoes is the left one.
        EXPECT_EQ(item->pieces.front().objectName, e.object);
    }
    // Two ids with the same head whose last groups are 4 apart, e1 and e5. They pin actual values,
    // while the next test checks just how the ids relate to each other.
    EXPECT_EQ(catalogue.FindItem("elf.item.pants.Betty_Capris_Grace")->pieces[0].morphId,
              "d92f0498-1dea-49cc-8924-9d2d671930e1");
    EXPECT_EQ(catalogue.FindItem("elf.item.pants.Betty_Capris_Lee")->pieces[0].morphId,
              "d92f0498-1dea-49cc-8924-9d2d671930e5");
    EXPECT_EQ(catalogue.FindItem("elf.item.clothes.jacket")->pieces[0].morphId,
              "795e653e-4266-4dd8-a061-6b6879e651d0");
}

TEST(CatalogueTest, EachFolderSharesItsIdsHeadAndCountsTheLastGroupUpByOne) {
    // Morph ids by folder, in the order in which the catalogue lists them. That order is what the
    // counting below is checked against, so moving an item within its folder breaks the test.
    std::map<std::string, std::vector<std::string>> families;
    const WardrobeCatalogue catalogue = Shipped();
    for (const ClothingItem& item : catalogue.Items())
        for (const auto& piece : item.pieces) families[item.folder].push_back(piece.morphId);
    EXPECT_EQ(families.size(), 37u);
    for (const auto& [folder, morphs] : families) {
        // The first 24 characters are the first four groups of the id with their hyphens. The 12
        // hexadecimal digits left over are 48 bits, which fit in an unsigned long long.
        const std::string head = morphs.front().substr(0, 24);
        const unsigned long long first = std::stoull(morphs.front().substr(24), nullptr, 16);
        for (std::size_t i = 0; i < morphs.size(); ++i) {
            EXPECT_EQ(morphs[i].substr(0, 24), head) << folder;
            // Counts pieces and not items, so a pair of shoes takes two numbers in a row. If the
            // first piece ends in e1, the third has to end in e3.
            EXPECT_EQ(std::stoull(morphs[i].substr(24), nullptr, 16), first + i) << folder << " piece " << i;
        }
    }
}

TEST(CatalogueTest, GroupsFollowTheKindExceptWhatIsWornOverClothes) {
    // The names are compared exactly, and "Accessories" is the one group with a capital.
    const std::map<std::string, std::string> groupOfKind = {
        {"shoes", "shoes"}, {"pants", "bottoms"}, {"clothes", "tops"}, {"hair", "hair"}, {"accessori", "Accessories"}};
    // Listed by full id, because their kind alone would put them among the tops or bottoms.
    const std::set<std::string> worn_over = {"elf.item.clothes.Country_Girl_Headband", "elf.item.clothes.Elven_Harness",
                                             "elf.item.pants.autum_cic_belt", "elf.item.pants.Autumn_Chic_Tights",
                                             "elf.item.pants.Elven_HipPlates"};
    const WardrobeCatalogue catalogue = Shipped();
    for (const ClothingItem& item : catalogue.Items()) {
        // 9 is the length of "elf.item.". In "elf.item.pants.Hoodie_Down" the next dot is at index
        // 14, so 14 - 9 = 5 characters are taken: "pants".
        const std::string kind = item.id.substr(9, item.id.find('.', 9) - 9);
        // at() throws for a kind that the map lacks, so a new kind of clothing fails here until it
        // is given a group.
        EXPECT_EQ(item.group, worn_over.contains(item.id) ? "Accessories" : groupOfKind.at(kind)) << item.id;
    }
}

TEST(CatalogueTest, PacksCreditTheTalliedSizes) {
    const WardrobeCatalogue catalogue = Shipped();
    const std::pair<const char*, int> packs[] = {{"elf.gempack01", 500},
                                                 {"elf.gempack02", 1200},
                                                 {"elf.gempack03", 2500},
                                                 {"elf.gempack04", 6500},
                                                 {"elf.gempack05", 14000}};
    // The loop looks up the five known packs; this count also catches one that was added without a
    // row above.
    ASSERT_EQ(catalogue.Packs().size(), 5u);
    for (const auto& [id, gems] : packs) {
        // Checked before the next line reads the gems through the pointer.
        ASSERT_NE(catalogue.FindPack(id), nullptr) << id;
        EXPECT_EQ(catalogue.FindPack(id)->gems, gems);
    }
}

// Each case parses a list of one good entry and one that breaks a single rule, and expects the
// good one to load and exactly one error to name the other.
TEST(CatalogueTest, ABadEntryIsNamedAndSkippedWhileTheRestLoads) {
    // Its id and its morph, ending in 0001, are used again by two of the cases below to provoke a
    // clash.
    const std::string good = R"({"id": "elf.item.hair.Good", "title": "Good", "group": "hair", "price": 10,
        "folder": "G", "region": "head", "pieces": [{"object": "G", "morph": "00000000-0000-4000-8000-000000000001"}]})";
    struct Case {
        std::string entry;
        // For a broken field this is its path, such as "items[1].price"; for a clash with the good
        // entry it is part of the message. The index is 1 because the good entry comes first, at
        // 0.
        std::string fault;  // part of the error
    };
    // Apart from the one fault the entries are well formed, with morphs that differ from the good
    // one's except in the Twin row. A second fault in a row could add another error and fail the
    // count below.
    const Case cases[] = {
        {R"({"id": "elf.item.robe.X", "title": "X", "group": "tops", "price": 1, "folder": "X", "region": "top",
             "pieces": [{"object": "X", "morph": "00000000-0000-4000-8000-000000000009"}]})",
         "items[1].id"},
        {R"({"id": "elf.item.clothes.Free", "title": "F", "group": "tops", "price": 0, "folder": "F",
             "region": "top", "pieces": [{"object": "F", "morph": "00000000-0000-4000-8000-000000000009"}]})",
         "items[1].price"},
        {R"({"id": "elf.item.shoes.One", "title": "O", "group": "shoes", "price": 5, "folder": "O",
             "region": "foot", "pieces": [{"object": "O", "morph": "00000000-0000-4000-8000-000000000009"}]})",
         "items[1].pieces"},
        {R"({"id": "elf.item.hair.Upper", "title": "U", "group": "hair", "price": 5, "folder": "U",
             "region": "head", "pieces": [{"object": "U", "morph": "00000000-0000-4000-8000-00000000000A"}]})",
         "items[1].pieces[0].morph"},
        {R"({"id": "elf.item.hair.Twin", "title": "T", "group": "hair", "price": 5, "folder": "T",
             "region": "head", "pieces": [{"object": "T", "morph": "00000000-0000-4000-8000-000000000001"}]})",
         "belongs to another item"},
        {R"({"id": "elf.item.hair.Out", "title": "T", "group": "hair", "price": 5, "folder": "../up",
             "region": "head", "pieces": [{"object": "T", "morph": "00000000-0000-4000-8000-000000000007"}]})",
         "items[1].folder"},
        {R"({"id": "elf.item.hair.Good", "title": "Again", "group": "hair", "price": 5, "folder": "G",
             "region": "head", "pieces": [{"object": "G2", "morph": "00000000-0000-4000-8000-000000000008"}]})",
         "listed twice"},
    };
    for (const Case& c : cases) {
        // A new sink for each case, so a message logged for an earlier one cannot satisfy the
        // check at the end.
        auto log = std::make_shared<lumi::engine::CaptureLogSink>();
        lumi::engine::Log::AddSink(log);
        const WardrobeCatalogue catalogue = WardrobeCatalogue::Parse(
            R"({"items": [)" + good + "," + c.entry + R"(], "packs": []})", "wardrobe/catalogue.json");
        // Removed before the assertions, because a failing ASSERT returns from the test and would
        // leave the sink attached.
        lumi::engine::Log::RemoveSink(log);
        ASSERT_EQ(catalogue.Items().size(), 1u) << c.fault;
        // In the last row both entries have the same id; the title shows that the first is kept
        // and "Again" is dropped.
        EXPECT_EQ(catalogue.Items()[0].title, "Good");
        ASSERT_EQ(catalogue.Errors().size(), 1u) << c.fault;
        // The error names the file by the path given to Parse, so a reader knows where to look.
        EXPECT_NE(catalogue.Errors()[0].find("wardrobe/catalogue.json"), std::string::npos);
        EXPECT_NE(catalogue.Errors()[0].find(c.fault), std::string::npos) << catalogue.Errors()[0];
        // The fault is logged too, not just kept in Errors().
        EXPECT_TRUE(log->Contains(c.fault));
    }
}

}  // namespace
