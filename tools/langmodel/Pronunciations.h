#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Pronunciations by word, CMU style ("lumi L UW M IY"; variants as "word(2)"): Debian's
// PocketSphinx dictionary, then the app's own additions for words it lacks.
class Pronunciations {
public:
    // Later files add to and override earlier ones. Throws std::runtime_error when a file
    // cannot be read.
    void Load(const std::filesystem::path& file);

    bool Has(const std::string& word) const { return entries_.contains(word); }
    // The words of `words` that have no pronunciation.
    std::vector<std::string> Missing(const std::vector<std::string>& words) const;
    // A dictionary of exactly `words` (every variant of each); missing words are left out.
    void Write(const std::filesystem::path& file, const std::vector<std::string>& words) const;

private:
    std::map<std::string, std::vector<std::string>> entries_;  // word -> its pronunciations
};
