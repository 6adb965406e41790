/*
 * Reads the blocklist and the word list into one sorted vector of usable words, each with its
 * letter counts and frequency score. The blocklist is read first because entries of the word list
 * are tested against it before they are kept. FormableFrom then works on the stored letter counts
 * alone.
 */
#include "Dictionary.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace {

std::string Trim(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

bool LowerCaseAsciiOnly(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

Dictionary Dictionary::Load(const std::filesystem::path& wordList, const std::filesystem::path& blocklist,
                            const WordFrequency& frequency) {
    std::ifstream blocked(blocklist);
    if (!blocked) {
        throw std::runtime_error("cannot read the blocklist " + blocklist.string());
    }
    std::set<std::string> never;
    for (std::string line; std::getline(blocked, line);) {
        // Without a '#', find returns npos and substr keeps the whole line. Entries are compared
        // exactly, so they must be in lower case to match.
        const std::string word = Trim(line.substr(0, line.find('#')));
        if (!word.empty()) {
            never.insert(word);
        }
    }

    std::ifstream in(wordList);
    if (!in) {
        throw std::runtime_error("cannot read the word list " + wordList.string());
    }
    // The set drops repeated entries and yields the words in alphabetical order, which gives
    // words_ its order.
    std::set<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const std::string word = Trim(line);
        // Proper nouns, possessives and accented entries are not puzzle words.
        if (word.size() < MinLength || word.size() > MaxLength || !LowerCaseAsciiOnly(word) || never.count(word) > 0) {
            continue;
        }
        texts.insert(word);
    }
    if (texts.empty()) {
        throw std::runtime_error("no usable words in " + wordList.string());
    }

    Dictionary dictionary;
    dictionary.words_.reserve(texts.size());
    for (const std::string& text : texts) {
        DictionaryWord word;
        word.text = text;
        word.letters = LetterCounts(text);
        word.frequency = frequency.Score(text);
        word.common = word.frequency != WordFrequency::Unknown && word.frequency >= CommonScore;
        dictionary.words_.push_back(std::move(word));
    }
    return dictionary;
}

std::vector<const DictionaryWord*> Dictionary::FormableFrom(const std::array<uint8_t, 26>& letters) const {
    std::vector<const DictionaryWord*> formable;
    for (const DictionaryWord& word : words_) {
        bool fits = true;
        for (int c = 0; c < 26 && fits; ++c) {
            // One letter in short supply ends the test: "noon" needs two n and two o, so the
            // letters of "nylon" reject it at o.
            fits = word.letters[c] <= letters[c];
        }
        if (fits) {
            // The pointer refers to an element of words_, so the result is valid only while this
            // Dictionary lives and its vector is unchanged.
            formable.push_back(&word);
        }
    }
    return formable;
}

std::array<uint8_t, 26> Dictionary::LetterCounts(std::string_view word) {
    std::array<uint8_t, 26> counts{};
    for (char c : word) {
        if (c >= 'a' && c <= 'z') {
            ++counts[c - 'a'];
        }
    }
    return counts;
}
