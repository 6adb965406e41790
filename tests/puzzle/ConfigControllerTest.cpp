/*
 * Checks the parser of the game configuration against the file that ships with the game, first as
 * it is and then with one key spoiled at a time.
 */
#include "engine/JsonReader.h"
#include "puzzle/ConfigController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace lumi {
namespace {

// Reads the file from the source tree. If it cannot be opened the text is empty, and the failure
// shows up in parsing.
std::string Shipped() {
    std::ifstream in(std::string(LUMI_SOURCE_DIR) + "/resources/puzzle/config.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ConfigControllerTest, TheShippedFileGivesTheBoardRewards) {
    const GameConfig config = ConfigController::Parse(Shipped(), "config.json");
    EXPECT_EQ(config.wordPuzzleReward, 10);
    EXPECT_EQ(config.wordLinkReward, 6);
    EXPECT_EQ(config.wordPuzzleHintCost, 1);
    EXPECT_GE(config.extraWordTarget, 1);
}

TEST(ConfigControllerTest, AWrongValueIsAnErrorNamingItsKey) {
    struct Case {
        const char* key;
        nlohmann::json value;  // null: the key is left out
    };
    // Types are strict: "8" is not a number, 1 is not a bool and 2.5 is not a whole reward.
    // "hintcost" is an unknown key, since names are case sensitive.
    const Case cases[] = {{"hintCost", -1},
                          {"pickBoxCost", "8"},
                          {"extraWordTarget", 0},
                          {"isWordRightToLeft", 1},
                          {"wordLinkReward", 2.5},
                          {"extraWordAward", nullptr},
                          {"fontSizeInCellMainScene", 1000},
                          {"hintcost", 5}};
    for (const Case& c : cases) {
        // Starts again from the shipped values, so the key under test is the only thing wrong.
        nlohmann::json config = nlohmann::json::parse(Shipped());
        if (c.value.is_null())
            config.erase(c.key);
        else
            config[c.key] = c.value;
        try {
            ConfigController::Parse(config.dump(), "config.json");
            ADD_FAILURE() << c.key << " was taken";
        } catch (const engine::JsonError& error) {
            // The message must name the key, so that whoever edits the file can find the mistake.
            EXPECT_NE(std::string(error.what()).find(c.key), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace lumi
