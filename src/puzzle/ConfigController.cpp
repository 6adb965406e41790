/*
 * Turns the word game's JSON settings into a GameConfig, strictly: an unknown key, a missing key
 * or a value out of range ends the read with an error, so no default silently stands in for a
 * faulty entry. Load and Parse differ in where the text comes from, and both hand the document's
 * root to Read; LoadDefault goes through Load.
 */
#include "puzzle/ConfigController.h"

#include "engine/JsonReader.h"
#include "engine/Resources.h"

#include <set>
#include <string>

namespace lumi {

namespace {

// Prices and rewards stay far below what a balance can hold.
constexpr int kMaxGems = 100000;

GameConfig Read(const engine::JsonValue& root) {
    root.Object();
    // A new setting has to be added here as well as read below, or a file that contains it is
    // rejected.
    static const std::set<std::string> known = {"hintCost",
                                                "wordPuzzleHintCost",
                                                "pickBoxCost",
                                                "extraWordTarget",
                                                "extraWordAward",
                                                "wordPuzzleReward",
                                                "wordLinkReward",
                                                "isWordRightToLeft",
                                                "fontSizeInDiskMainScene",
                                                "fontSizeInCellMainScene"};
    // Runs before the reads so that a misspelt key is reported under its own name, not as the
    // absence of the right one.
    for (const auto& [key, value] : root.Members())
        if (!known.contains(key)) value.Fail("is not a setting of the word game");
    GameConfig config;
    config.hintCost = root.At("hintCost").Int(0, kMaxGems);
    config.wordPuzzleHintCost = root.At("wordPuzzleHintCost").Int(0, kMaxGems);
    config.pickBoxCost = root.At("pickBoxCost").Int(0, kMaxGems);
    // A target of 0 would let one claim be repeated for ever.
    config.extraWordTarget = root.At("extraWordTarget").Int(1, 1000);
    config.extraWordAward = root.At("extraWordAward").Int(0, kMaxGems);
    config.wordPuzzleReward = root.At("wordPuzzleReward").Int(0, kMaxGems);
    config.wordLinkReward = root.At("wordLinkReward").Int(0, kMaxGems);
    config.isWordRightToLeft = root.At("isWordRightToLeft").Bool();
    config.fontSizeInDiskMainScene = root.At("fontSizeInDiskMainScene").Int(6, 200);
    config.fontSizeInCellMainScene = root.At("fontSizeInCellMainScene").Int(6, 200);
    return config;
}

}  // namespace

GameConfig ConfigController::Load(const std::filesystem::path& file) {
    // The path is passed a second time as the label that errors show.
    return Read(engine::JsonReader::LoadFile(file, file.string(), 64 * 1024).Root());
}

GameConfig ConfigController::Parse(const std::string& text, const std::string& origin) {
    return Read(engine::JsonReader::Parse(text, origin).Root());
}

GameConfig ConfigController::LoadDefault() { return Load(engine::Resources::Root() / kResource); }

}  // namespace lumi
