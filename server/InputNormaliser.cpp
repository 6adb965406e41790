/*
 * Rewrites a raw message into matchable words in stages: signs and quotes are changed in the raw
 * text, InputText cuts it, each word is trimmed and unstretched, and then the substitution table
 * is run over the list. The tables are filled through AddSubstitution and AddVocabulary, and Words
 * only reads them. Vocabulary has to be in place before Words runs, because it decides whether a
 * stretched word keeps a double letter.
 */
#include "InputNormaliser.h"

#include <algorithm>

namespace lumi::server {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The nearest character that is not a blank, before (step -1) or after (step 1) position at.
char Neighbour(std::string_view text, std::size_t at, int step) {
    // Going back, i is tested before it is lowered, so position 0 ends the loop without wrapping;
    // going forward, the pre-increment skips the character at the start position itself.
    for (std::size_t i = at; step < 0 ? i-- > 0 : ++i < text.size();)
        if (text[i] != ' ') return text[i];
    // A blank is no digit, so a sign at either end of the text is never between numbers: "-5"
    // stays as it is.
    return ' ';
}

// Typographic apostrophes (U+2018, U+2019) become the plain one, and sum signs become words
// ("3 + 4" -> "3 plus 4"; '-', '*', 'x' and '/' only between numbers), before words are cut.
std::string Prepared(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Called last in each test below, so the scan runs only for sign characters. "2x3" becomes
        // "2 times 3", while the x of "box 3" has an 'o' before it and stays.
        auto betweenNumbers = [&] { return IsDigit(Neighbour(text, i, -1)) && IsDigit(Neighbour(text, i, 1)); };
        if (i + 2 < text.size() && c == '\xE2' && text[i + 1] == '\x80' &&
            (text[i + 2] == '\x98' || text[i + 2] == '\x99')) {
            out.push_back('\'');
            i += 2;
        } else if (c == '+') {
            out += " plus ";
        } else if (c == '-' && betweenNumbers()) {
            out += " minus ";
        } else if ((c == '*' || c == 'x' || c == 'X') && betweenNumbers()) {
            out += " times ";
        } else if (c == '/' && betweenNumbers()) {
            out += " divided by ";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

void InputNormaliser::AddSubstitution(std::vector<std::string> from, std::vector<std::string> to) {
    if (from.empty()) return;
    // operator[] copies the key, so moving from on the next line leaves the map intact.
    auto& list = byFirstWord[from[0]];
    list.push_back({std::move(from), std::move(to)});
    // Longest first lets Words stop at its first match; the stable sort keeps entries of equal
    // length in the order they were added.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.from.size() > b.from.size(); });
}

bool InputNormaliser::HasSubstitution(const std::vector<std::string>& from) const {
    if (from.empty()) return false;
    const auto it = byFirstWord.find(from[0]);
    return it != byFirstWord.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](const auto& s) { return s.from == from; });
}

std::string InputNormaliser::Unstretched(const std::string& lower) const {
    // Runs of three or more of one letter: try them as two, then as one.
    bool stretched = false;
    for (std::size_t i = 2; i < lower.size() && !stretched; ++i)
        stretched = lower[i] == lower[i - 1] && lower[i] == lower[i - 2] && lower[i] >= 'a' && lower[i] <= 'z';
    // Only a run of letters counts as stretched, so "1000" is returned untouched.
    if (!stretched) return lower;
    auto squeeze = [&](std::size_t keep) {
        std::string out;
        for (std::size_t i = 0; i < lower.size();) {
            std::size_t run = 1;
            while (i + run < lower.size() && lower[i + run] == lower[i]) ++run;
            // Runs of one or two stay: "helloooo" gives "helloo" with keep 2 and "hello" with keep
            // 1, its "ll" untouched.
            out.append(run >= 3 ? keep : run, lower[i]);
            i += run;
        }
        return out;
    };
    const std::string two = squeeze(2);
    if (vocabulary.contains(two)) return two;
    return squeeze(1);
}

std::vector<InputText::Word> InputNormaliser::Words(std::string_view text) const {
    std::vector<InputText::Word> raw;
    for (auto& word : InputText::Words(Prepared(text))) {
        // Quotes around a word are not part of it.
        auto trim = [](std::string& s) {
            while (!s.empty() && s.front() == '\'') s.erase(s.begin());
            while (!s.empty() && s.back() == '\'') s.pop_back();
        };
        trim(word.lower);
        trim(word.original);
        if (word.lower.empty()) continue;
        word.lower = Unstretched(word.lower);
        raw.push_back(std::move(word));
    }
    std::vector<InputText::Word> out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        const Substitution* found = nullptr;
        // Looked up before the possessive is cut, so an entry such as "what's" still matches
        // whole.
        if (const auto it = byFirstWord.find(raw[i].lower); it != byFirstWord.end()) {
            for (const auto& candidate : it->second) {
                if (i + candidate.from.size() > raw.size()) continue;
                bool same = true;
                for (std::size_t k = 0; k < candidate.from.size() && same; ++k)
                    same = raw[i + k].lower == candidate.from[k];
                if (same) {
                    found = &candidate;
                    break;
                }
            }
        }
        if (!found) {
            // A possessive the table does not name loses its "'s": "my dog's name" -> "my dog name".
            InputText::Word& word = raw[i];
            // Unstretching only shortens lower, so original has at least as many bytes and cutting
            // two cannot underflow.
            if (word.lower.size() > 2 && word.lower.ends_with("'s")) {
                word.lower.resize(word.lower.size() - 2);
                word.original.resize(word.original.size() - 2);
            }
            out.push_back(std::move(word));
            ++i;
            continue;
        }
        // Replacements go straight to out and are not looked up again, so substitutions cannot
        // chain or loop; an empty to drops the matched words.
        for (const auto& word : found->to) out.push_back({word, word});
        i += found->from.size();
    }
    return out;
}

}  // namespace lumi::server
