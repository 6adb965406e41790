#pragma once

#include <array>
#include <cstdint>
#include <string>

// One usable word of the word list with the facts the level builder sorts and filters by.
struct DictionaryWord {
    std::string text;
    // How many of each letter a..z the word uses.
    std::array<uint8_t, 26> letters{};
    // WordFrequency score (higher is more common).
    int frequency = 0;
    bool common = false;
};
