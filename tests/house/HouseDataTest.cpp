/*
 * Tests the house loader against the shipped data file, first as it stands and then with one
 * deliberate change per case. JSON is edited in memory, turned back into text and parsed under a
 * given file name. Faults must surface as a JsonError whose message leads to the file and the key,
 * so the cases need only list an edit and the text to look for.
 */
#include "engine/JsonReader.h"
#include "house/HouseDataLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace lumi::testing {
namespace {

// Reads the file anew on each call, so an edit made for one case cannot leak into the next.
nlohmann::ordered_json Shipped() {
    std::ifstream in(std::filesystem::path(LUMI_SOURCE_DIR) / "resources/scenes/U_ElfHouse.json");
    return nlohmann::ordered_json::parse(in);
}

TEST(HouseDataTest, TheShippedHouseHasEveryObjectAndLeavesOutSettingsAtTheirDefaults) {
    auto house = Shipped();
    // With the key gone, the lookup below has to return the fallback its caller passes, 30.
    house["settings"]["LadyBugGen"].erase("Bug_Generating_Cycle");
    const HouseData data = HouseDataLoader::Parse(house.dump(), "U_ElfHouse.json");
    EXPECT_EQ(data.settings.Float("LadyBugGen", "Bug_Generating_Cycle", 30.0f), 30.0f);
    // The fallbacks here, -1 and 0, differ from the expected values, so a setting missing from the
    // file cannot pass unnoticed.
    EXPECT_EQ(data.settings.Int("LadyBugGen", "MaxLadyBug", -1), 6);
    EXPECT_EQ(data.settings.Float("EventManager", "WalkingTimeCycle", 0.0f), 120.0f);
    for (const char* name : {"Table", "Sofa", "Bed", "Bookshelf", "Wardrobe"})
        EXPECT_GE(data.FindObject(name)->remarks.size(), 2u) << name;
    ASSERT_NE(data.FindObject("JackInTheBoxDoll"), nullptr);
    EXPECT_TRUE(data.FindObject("LadyBug")->isTemplate);
    EXPECT_EQ(data.bugBonus.at("GoldLadyBug"), 150);
    EXPECT_EQ(data.walls.size(), 4u);
    EXPECT_EQ(data.floorTag, "Ground");
}

TEST(HouseDataTest, AFaultNamesTheFileAndTheKeyAndTheEventSectionsAreLeftToTheirLoader) {
    // One edit to the house and the text its error message must contain.
    struct Case {
        const char* what;
        std::function<void(nlohmann::ordered_json&)> edit;
        const char* named;  // empty: accepted
    };
    const Case cases[] = {
        {"unknown top key", [](auto& h) { h["furnitures"] = nlohmann::ordered_json::array(); }, "furnitures"},
        {"unknown setting", [](auto& h) { h["settings"]["LadyBugGen"]["MaxLadybug"] = 3; }, "MaxLadybug"},
        {"unknown owner", [](auto& h) { h["settings"]["Nobody"] = nlohmann::ordered_json::object(); }, "Nobody"},
        {"wrong type", [](auto& h) { h["settings"]["LadyBugGen"]["MaxLadyBug"] = "six"; }, "MaxLadyBug"},
        {"fractional count", [](auto& h) { h["settings"]["LadyBugGen"]["MaxLadyBug"] = 1.5; }, "MaxLadyBug"},
        {"missing object", [](auto& h) { h["objects"].erase(0); }, "objects"},
        {"missing section", [](auto& h) { h.erase("cat"); }, "cat"},
        {"bad layer", [](auto& h) { h["floor"]["layer"] = "Ceiling"; }, "floor.layer"},
        {"bad shape", [](auto& h) { h["objects"][0]["collider"]["shape"] = "cone"; }, "collider.shape"},
        {"too few remarks", [](auto& h) { h["furniture"][0]["remarks"] = {"one"}; }, "furniture"},
        {"no home view", [](auto& h) { h["cameraViews"].erase(0); }, "cameraViews"},
        {"event sections", [](auto& h) {
             // These values have shapes no event loader could be expected to want, yet this parser
             // must accept them, since it does not look inside those sections.
             h["events"] = {{"Yoga", 1}};
             h["timelines"] = nlohmann::ordered_json::array();
             h["tutorial"] = "anything";
         }, ""},
    };
    for (const Case& c : cases) {
        auto house = Shipped();
        c.edit(house);
        try {
            HouseDataLoader::Parse(house.dump(), "scenes/U_ElfHouse.json");
            // Reached only when parsing did not throw, which is right only for the case with an
            // empty name. The other cases fail here.
            EXPECT_STREQ(c.named, "") << c.what << ": accepted";
        } catch (const engine::JsonError& e) {
            const std::string message = e.what();
            // The reverse check: a case meant to be accepted must not end up here.
            EXPECT_NE(std::string(c.named), "") << c.what << ": " << message;
            EXPECT_NE(message.find("scenes/U_ElfHouse.json"), std::string::npos) << message;
            EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace
}  // namespace lumi::testing
