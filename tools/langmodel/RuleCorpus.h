#pragma once

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

// The sentences a user may say to Lumi, drawn from the conversation server's rule files: each
// trigger pattern is expanded, its alternatives written out and its wildcards filled with words
// of the rule book's word sets (names, colours, pets...), numbers and short phrases. Together
// with the app's own phrases they train the recognizer's language model.
class RuleCorpus {
public:
    // Reads every *.rules file of `rulesDir`; throws std::runtime_error on an unreadable file or
    // an unbalanced pattern.
    explicit RuleCorpus(const std::filesystem::path& rulesDir);

    // The trigger patterns, as written (weights removed).
    const std::vector<std::string>& Patterns() const { return patterns_; }
    const std::map<std::string, std::vector<std::string>>& WordSets() const { return wordSets_; }

    // Up to `perPattern` sentences of each pattern (all of them when it has fewer), the same
    // ones for the same seed. `plain`: optional wildcards stay empty, as most people say it.
    // `balanced`: a pattern with fewer sentences has them repeated up to `perPattern`, so each
    // pattern weighs the same in a model trained on them, whether or not it has wildcards.
    std::vector<std::string> Sentences(std::size_t perPattern, unsigned seed, bool plain = false,
                                       bool balanced = false) const;
    // Every word a sentence of the corpus can hold: the patterns' words, every word set's and
    // the fillers'.
    std::vector<std::string> Vocabulary() const;

    // Reads a list of sentences, one a line (# comments), lower-cased.
    static std::vector<std::string> ReadPhrases(const std::filesystem::path& file);

private:
    struct Node;  // a parsed pattern part
    std::vector<std::string> Expand(const std::string& pattern, std::size_t limit, std::mt19937& random,
                                    bool plain) const;
    std::string Filler(bool optional, std::mt19937& random) const;

    std::vector<std::string> patterns_;
    std::map<std::string, std::vector<std::string>> wordSets_;
};
