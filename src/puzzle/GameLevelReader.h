#pragma once

#include "engine/Resources.h"
#include "puzzle/GameLevel.h"

#include <filesystem>
#include <string>

namespace lumi::engine {
class JsonValue;
}

namespace lumi {

// Reads the built-in level records, JSON files under <resources root>/levels/ named by their
// address "World_W/SubWorld_S/Level_L" + ".json".
class GameLevelReader {
public:
    explicit GameLevelReader(std::filesystem::path resourcesRoot = engine::Resources::Root());

    // "World_" + world + "/SubWorld_" + subWorld + "/Level_" + level, zero-based decimal.
    static std::string LevelAddress(int world, int subWorld, int level);
    std::filesystem::path LevelFile(int world, int subWorld, int level) const;

    // The record with isEventPuzzle false and bonus_gem 0 (the board sets the reward).
    // Throws GameLevelError naming the file when it is missing or malformed; the reason is
    // logged as an error as well.
    GameLevel Load(int world, int subWorld, int level) const;
    // Parses one record's text; `origin` names it in errors.
    static GameLevel Parse(const std::string& text, const std::string& origin);

private:
    static GameLevel Read(const engine::JsonValue& record);

    std::filesystem::path resourcesRoot_;
};

}  // namespace lumi
