/*
 * Reads pronunciation dictionaries into a map from each word to its variants, and writes chosen
 * words back out in the same text form. Load gathers a whole file first and then replaces the
 * entries of the words it holds, so the order of the Load calls decides which file wins. Missing
 * and Write look words up in that map, and Missing reports the words that Write would skip.
 */
#include "Pronunciations.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

void Pronunciations::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::map<std::string, std::vector<std::string>> loaded;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        std::istringstream parts(line);
        std::string word, phone, phones;
        parts >> word;
        while (parts >> phone) {
            if (phone[0] == '#') break;  // a trailing comment
            phones += (phones.empty() ? "" : " ") + phone;
        }
        if (word.empty() || phones.empty()) continue;
        // "read(2)" is stored under "read", after the variants before it. The number itself is
        // dropped.
        if (const auto variant = word.find('('); variant != std::string::npos) word = word.substr(0, variant);
        loaded[word].push_back(phones);
    }
    for (auto& [word, variants] : loaded) entries_[word] = std::move(variants);
}

std::vector<std::string> Pronunciations::Missing(const std::vector<std::string>& words) const {
    std::vector<std::string> missing;
    for (const auto& word : words)
        if (!Has(word)) missing.push_back(word);
    return missing;
}

void Pronunciations::Write(const std::filesystem::path& file, const std::vector<std::string>& words) const {
    std::ofstream out(file, std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    for (const auto& word : words) {
        const auto found = entries_.find(word);
        if (found == entries_.end()) continue;
        // Variants are numbered anew from their order: the first is written bare, the second as
        // "word(2)".
        for (std::size_t i = 0; i < found->second.size(); ++i)
            out << word << (i ? "(" + std::to_string(i + 1) + ")" : "") << " " << found->second[i] << "\n";
    }
    if (!out) throw std::runtime_error("cannot write " + file.string());
}
