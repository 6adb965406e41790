#pragma once

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

// How common an English word is: its unigram score in PocketSphinx's US English language
// model (Debian package pocketsphinx-en-us), a log probability scaled to an integer.
class WordFrequency {
public:
    static constexpr int Unknown = INT_MIN;

    // Throws std::runtime_error when the model cannot be read.
    explicit WordFrequency(const std::filesystem::path& languageModel);
    ~WordFrequency();
    WordFrequency(const WordFrequency&) = delete;
    WordFrequency& operator=(const WordFrequency&) = delete;

    // Higher is more common; Unknown for a word the model lacks.
    int Score(const std::string& word) const;

    static std::filesystem::path DefaultModel() { return "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin"; }

private:
    struct Model;
    std::unique_ptr<Model> model_;
};
