#pragma once

#include "house/HouseData.h"

#include <string>
#include <string_view>

namespace lumi {

// Reads and checks the house data file. Every fault (a missing object or key, an unknown key,
// a wrong type) throws engine::JsonError naming the file and the key. The sections the house
// events read themselves ("events", "timelines", "tutorial") are left to their loader.
class HouseDataLoader {
public:
    static constexpr const char* kPath = "scenes/U_ElfHouse.json";

    static HouseData Load(std::string_view relativePath = kPath);
    static HouseData Parse(std::string_view text, std::string source);
};

}  // namespace lumi
