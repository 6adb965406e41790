/*
 * Adds a word to the level's list unless an exactly equal string is already there.
 */
#include "puzzle/ExtraWord.h"

#include <algorithm>

namespace lumi {

bool ExtraWord::ProcessWorld(const std::string& word) {
    if (std::find(extraWords.begin(), extraWords.end(), word) != extraWords.end()) return false;
    extraWords.push_back(word);
    return true;
}

}  // namespace lumi
