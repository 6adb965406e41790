/*
 * Turns a level's JSON record into a GameLevel, from a file found by its address or from text.
 * Load and Parse both pass the root value to Read, which checks the fields, and both turn a
 * JsonError into a logged GameLevelError, so a bad record reaches the caller as that one type.
 */
#include "puzzle/GameLevelReader.h"

#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "puzzle/GameLevelError.h"

#include <algorithm>
#include <cstdint>

namespace lumi {

namespace {

// Records are a few hundred bytes; anything far larger is not a level record.
constexpr std::uintmax_t MaxRecordBytes = 1 << 20;

// The reader's error, which names the file and the field, as a level error (logged as well).
[[noreturn]] void Fail(const engine::JsonError& error) {
    const std::string message = std::string("Level record ") + error.what();
    engine::Log::Error(message);
    throw GameLevelError(message);
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// True when some stretch between bars is not empty: "||" has none, "|a" has one on the second
// pass. Blanks count as content here.
bool HasPiece(const std::string& list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        // For the last piece find gives npos, which min cuts to the size; start then becomes size
        // + 1 and ends the loop.
        const std::size_t end = std::min(list.find('|', start), list.size());
        if (end > start) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

GameLevelReader::GameLevelReader(std::filesystem::path resourcesRoot) : resourcesRoot_(std::move(resourcesRoot)) {}

std::string GameLevelReader::LevelAddress(int world, int subWorld, int level) {
    return "World_" + std::to_string(world) + "/SubWorld_" + std::to_string(subWorld) + "/Level_" +
           std::to_string(level);
}

std::filesystem::path GameLevelReader::LevelFile(int world, int subWorld, int level) const {
    return resourcesRoot_ / "levels" / (LevelAddress(world, subWorld, level) + ".json");
}

GameLevel GameLevelReader::Load(int world, int subWorld, int level) const {
    try {
        // The loaded document is a temporary that lives until Read returns, so the level has to
        // own copies of its strings.
        return Read(engine::JsonReader::LoadFile(LevelFile(world, subWorld, level), {}, MaxRecordBytes).Root());
    } catch (const engine::JsonError& error) {
        Fail(error);
    }
}

GameLevel GameLevelReader::Parse(const std::string& text, const std::string& origin) {
    try {
        return Read(engine::JsonReader::Parse(text, origin).Root());
    } catch (const engine::JsonError& error) {
        Fail(error);
    }
}

GameLevel GameLevelReader::Read(const engine::JsonValue& record) {
    record.Object();
    GameLevel level;
    const engine::JsonValue word = record.At("word");
    const engine::JsonValue answers = record.At("answers");
    level.word = word.String();
    level.answers = answers.String();
    level.validWords = record.At("validWords").String();
    // Fail is called on the field's own value, so the error can name that field.
    if (TrimBlanks(level.word).empty()) word.Fail("has no letters");
    if (!HasPiece(level.answers)) answers.Fail("has no word");
    level.isEventPuzzle = false;
    level.bonus_gem = 0;
    return level;
}

}  // namespace lumi
