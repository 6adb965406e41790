#pragma once

#include "puzzle/GameConfig.h"

#include <filesystem>
#include <string>

namespace lumi {

// Reads the game configuration. Every key must be present with a value in its range; a wrong
// one throws engine::JsonError naming the file and the key.
class ConfigController {
public:
    static constexpr const char* kResource = "puzzle/config.json";

    static GameConfig Load(const std::filesystem::path& file);
    static GameConfig Parse(const std::string& text, const std::string& origin);
    // The shipped file under the resources root.
    static GameConfig LoadDefault();
};

}  // namespace lumi
