#include "puzzle/GameLevelReader.h"

#include "engine/Log.h"
#include "puzzle/GameLevelError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

namespace lumi::puzzle {

namespace {

// Records are a few hundred bytes; anything far larger is not a level record.
constexpr std::uintmax_t MaxRecordBytes = 1 << 20;

[[noreturn]] void Fail(const std::string& origin, const std::string& reason) {
    const std::string message = "Level record " + origin + ": " + reason;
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

std::string RequireString(const nlohmann::json& record, const char* field, const std::string& origin) {
    const auto it = record.find(field);
    if (it == record.end()) {
        Fail(origin, std::string("missing field \"") + field + "\"");
    }
    if (!it->is_string()) {
        Fail(origin, std::string("field \"") + field + "\" is not a string");
    }
    return it->get<std::string>();
}

bool HasPiece(const std::string& list) {
    std::size_t start = 0;
    while (start <= list.size()) {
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
    const std::filesystem::path file = LevelFile(world, subWorld, level);
    const std::string origin = file.string();

    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        Fail(origin, "not found");
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > MaxRecordBytes) {
        Fail(origin, error ? "cannot read size: " + error.message() : "too large");
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        Fail(origin, "cannot be read");
    }
    return Parse(text.str(), origin);
}

GameLevel GameLevelReader::Parse(const std::string& text, const std::string& origin) {
    nlohmann::json record;
    try {
        record = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        Fail(origin, std::string("not valid JSON: ") + e.what());
    }
    if (!record.is_object()) {
        Fail(origin, "not a JSON object");
    }

    GameLevel level;
    level.word = RequireString(record, "word", origin);
    level.answers = RequireString(record, "answers", origin);
    level.validWords = RequireString(record, "validWords", origin);
    if (TrimBlanks(level.word).empty()) {
        Fail(origin, "field \"word\" has no letters");
    }
    if (!HasPiece(level.answers)) {
        Fail(origin, "field \"answers\" has no word");
    }
    level.isEventPuzzle = false;
    level.bonus_gem = 0;
    return level;
}

}  // namespace lumi::puzzle
