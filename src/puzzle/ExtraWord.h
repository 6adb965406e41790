#pragma once

#include <string>
#include <vector>

namespace lumi {

// The extra words of the level on the board: valid words that are not answers. The level's
// found extras come from its stored list; a new one is stored by the caller.
class ExtraWord {
public:
    void ReloadExtraWord(std::vector<std::string> found) { extraWords = std::move(found); }
    // True when the word is new to this level (and now counted as found here).
    bool ProcessWorld(const std::string& word);
    int FoundCount() const { return static_cast<int>(extraWords.size()); }

    std::vector<std::string> extraWords;
};

}  // namespace lumi
