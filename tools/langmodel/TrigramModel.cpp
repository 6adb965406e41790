/*
 * Counts runs of one to three words in the sentences and turns the counts into discounted
 * probabilities. The constructor fills every count; Seen reads them, and Probability falls back to
 * a shorter history through BackoffWeight, which itself calls Probability one order down, until
 * the history is empty. The counts stay fixed after construction, which keeps the cached back-off
 * weights valid. That cache is filled from const methods, so threads sharing a model must take
 * turns.
 */
#include "TrigramModel.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
const std::string kStart = "<s>", kEnd = "</s>";
}

TrigramModel::TrigramModel(const std::vector<std::string>& sentences) {
    for (const auto& sentence : sentences) {
        std::vector<std::string> words = {kStart};
        std::istringstream in(sentence);
        for (std::string word; in >> word;) words.push_back(word);
        if (words.size() == 1) continue;
        words.push_back(kEnd);
        // Takes the n-grams that end at word i. For "<s> hi </s>" and i = 2 these are "</s>", "hi
        // </s>" and "<s> hi </s>".
        for (std::size_t i = 0; i < words.size(); ++i)
            for (std::size_t order = 1; order <= 3 && order <= i + 1; ++order) {
                Gram gram(words.begin() + static_cast<long>(i + 1 - order), words.begin() + static_cast<long>(i + 1));
                if (order == 1 && gram[0] == kStart) {
                    // Adding zero still creates the entry, so the start mark is listed among the
                    // unigrams and can carry a back-off weight without adding to the total.
                    counts_[0][gram] += 0;  // in the vocabulary, never predicted
                    continue;
                }
                double& count = counts_[order - 1][gram];
                // A zero count means the n-gram is new, so each follower is listed once.
                // BackoffWeight sums over this list and would count a repeated word twice.
                if (count == 0.0 && order > 1) {
                    Gram history(gram.begin(), gram.end() - 1);
                    followers_[history].push_back(gram.back());
                }
                count += 1.0;
                if (order > 1) historyCounts_[Gram(gram.begin(), gram.end() - 1)] += 1.0;
            }
    }
    for (const auto& [gram, count] : counts_[0]) unigramTotal_ += count;
    if (unigramTotal_ == 0.0) throw std::runtime_error("no sentences to build a language model from");
}

// Single words are not discounted, since there is no lower order to give a share to. The history
// may hold two words at most, as its length picks the table.
double TrigramModel::Seen(const Gram& history, const std::string& word) const {
    if (history.empty()) {
        const auto found = counts_[0].find(Gram{word});
        return found == counts_[0].end() ? -1.0 : found->second / unigramTotal_;
    }
    Gram gram = history;
    gram.push_back(word);
    const auto found = counts_[gram.size() - 1].find(gram);
    if (found == counts_[gram.size() - 1].end()) return -1.0;
    // A word seen 3 times after a history counted 4 times gets (3 - 0.1) / 4 = 0.725.
    return (found->second - kDiscount) / historyCounts_.at(history);
}

// A history that was never followed by a word gets weight 1, which passes the shorter history's
// probability on unchanged.
double TrigramModel::BackoffWeight(const Gram& history) const {
    if (const auto cached = backoff_.find(history); cached != backoff_.end()) return cached->second;
    double weight = 1.0;
    const auto followers = followers_.find(history);
    if (followers != followers_.end()) {
        const Gram shorter(history.begin() + 1, history.end());
        double kept = 0.0, lower = 0.0;
        for (const auto& word : followers->second) {
            kept += Seen(history, word);
            lower += Probability(shorter, word);
        }
        // The discounted mass goes to the words this history has not been seen with.
        weight = lower < 1.0 ? (1.0 - kept) / (1.0 - lower) : 1.0;
    }
    backoff_[history] = weight;
    return weight;
}

double TrigramModel::Probability(const Gram& history, const std::string& word) const {
    const double seen = Seen(history, word);
    // Seen gives -1 for an unknown word, which at the empty history becomes probability 0.
    if (seen >= 0.0 || history.empty()) return std::max(seen, 0.0);
    const Gram shorter(history.begin() + 1, history.end());
    return BackoffWeight(history) * Probability(shorter, word);
}

double TrigramModel::LogProbability(const std::vector<std::string>& history, const std::string& word) const {
    // Older words than the last two are dropped, as the tables go no further than trigrams.
    Gram gram(history.size() > 2 ? history.end() - 2 : history.begin(), history.end());
    const double p = Probability(gram, word);
    // -99 is the ARPA convention for the logarithm of zero.
    return p > 0.0 ? std::log10(p) : -99.0;
}

std::vector<std::string> TrigramModel::Vocabulary() const {
    std::vector<std::string> words;
    for (const auto& [gram, count] : counts_[0])
        if (gram[0] != kStart && gram[0] != kEnd) words.push_back(gram[0]);
    return words;
}

void TrigramModel::WriteArpa(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", value);
        return std::string(text);
    };
    auto joined = [](const Gram& gram) {
        std::string text;
        for (const auto& word : gram) text += (text.empty() ? "" : " ") + word;
        return text;
    };
    out << "\\data\\\n";
    for (int order = 0; order < 3; ++order) out << "ngram " << order + 1 << "=" << counts_[order].size() << "\n";
    for (int order = 0; order < 3; ++order) {
        out << "\n\\" << order + 1 << "-grams:\n";
        for (const auto& [gram, count] : counts_[order]) {
            const Gram history(gram.begin(), gram.end() - 1);
            const double p = gram[0] == kStart && order == 0 ? 0.0 : Seen(history, gram.back());
            out << (p > 0.0 ? number(std::log10(p)) : std::string("-99.0000")) << "\t" << joined(gram);
            // The weight is written for n-grams that occur as a history. Readers take a missing
            // one as log 0, a weight of 1, which is what BackoffWeight gives for such n-grams.
            if (order < 2 && followers_.contains(gram)) out << "\t" << number(std::log10(BackoffWeight(gram)));
            out << "\n";
        }
    }
    out << "\n\\end\\\n";
    if (!out) throw std::runtime_error("cannot write " + file.string());
}
