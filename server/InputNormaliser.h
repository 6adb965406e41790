#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "InputText.h"

namespace lumi::server {

// Turns a message into the words patterns see: lower case, curly apostrophes made straight,
// stray quotes dropped, letters said too long ("helloooo") shortened, and the script's
// substitutions ("what's" -> "what is", "u" -> "you", "color" -> "colour") applied.
class InputNormaliser {
public:
    // from and to are lower-case words; a longer from wins over a shorter one at the same place.
    void AddSubstitution(std::vector<std::string> from, std::vector<std::string> to);
    bool HasSubstitution(const std::vector<std::string>& from) const;
    // Words the rules know; a stretched word shortens to one of these where it can.
    void AddVocabulary(const std::string& word) { vocabulary.insert(word); }

    std::vector<InputText::Word> Words(std::string_view text) const;

private:
    std::string Unstretched(const std::string& lower) const;

    struct Substitution {
        std::vector<std::string> from, to;
    };
    std::unordered_map<std::string, std::vector<Substitution>> byFirstWord;
    std::unordered_set<std::string> vocabulary;
};

}  // namespace lumi::server
