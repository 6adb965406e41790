#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A back-off trigram model of sentences with absolute discounting: each seen n-gram gives up a
// fixed share of its count, and each history's back-off weight hands exactly that share to the
// lower order over the words it has not seen, so every history's probabilities sum to one.
// Written as an ARPA file.
class TrigramModel {
public:
    static constexpr double kDiscount = 0.1;

    explicit TrigramModel(const std::vector<std::string>& sentences);

    void WriteArpa(const std::filesystem::path& file) const;
    std::vector<std::string> Vocabulary() const;

    // log10 P(word | history) under the back-off model (history: up to two words, oldest first).
    double LogProbability(const std::vector<std::string>& history, const std::string& word) const;

private:
    using Gram = std::vector<std::string>;
    double Probability(const Gram& history, const std::string& word) const;
    double BackoffWeight(const Gram& history) const;
    // The seen n-gram's own discounted probability, or a negative number when unseen.
    double Seen(const Gram& history, const std::string& word) const;

    std::array<std::map<Gram, double>, 3> counts_;  // by order - 1
    std::map<Gram, double> historyCounts_;          // how often a history is followed by a word
    std::map<Gram, std::vector<std::string>> followers_;
    double unigramTotal_ = 0.0;
    mutable std::map<Gram, double> backoff_;
};
