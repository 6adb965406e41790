#pragma once

#include "DictionaryWord.h"
#include "WordFrequency.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// The words levels are made of: lower-case a-z words of the word list, 3 to 7 letters,
// minus the blocklist, each with its frequency; the common ones may be answers.
class Dictionary {
public:
    static constexpr int MinLength = 3;
    static constexpr int MaxLength = 7;
    // Words scoring at least this are common: about the 7,000 most frequent of the list.
    static constexpr int CommonScore = -132000;

    // Throws std::runtime_error naming the file that cannot be read.
    static Dictionary Load(const std::filesystem::path& wordList, const std::filesystem::path& blocklist,
                           const WordFrequency& frequency);

    static std::filesystem::path DefaultWordList() { return "/usr/share/dict/american-english"; }
    static std::filesystem::path DefaultBlocklist() { return LUMI_SOURCE_DIR "/tools/levelgen/blocklist.txt"; }

    // Sorted by text.
    const std::vector<DictionaryWord>& Words() const { return words_; }
    // Every word spelled with the given letters, each used at most as often as counted.
    std::vector<const DictionaryWord*> FormableFrom(const std::array<uint8_t, 26>& letters) const;
    static std::array<uint8_t, 26> LetterCounts(std::string_view word);

private:
    std::vector<DictionaryWord> words_;
};
