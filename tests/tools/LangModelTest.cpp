/*
 * Tests the path from dialogue rules to speech recognition data. The first test holds the
 * committed dictionary and language model to the vocabulary of the real rules. The others use
 * small inputs with known answers: one expands patterns into sentences, and one checks that a
 * trigram model's probabilities add up and that its file lists the right words.
 */
#include "Pronunciations.h"
#include "RuleCorpus.h"
#include "TrigramModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSource = LUMI_SOURCE_DIR;

std::set<std::string> ArpaUnigrams(const fs::path& file) {
    std::ifstream in(file);
    std::set<std::string> words;
    bool unigrams = false;
    for (std::string line; std::getline(in, line);) {
        // A line starting with a backslash opens a new section, so words are collected only
        // between the 1-grams marker and the next one.
        if (line.rfind("\\", 0) == 0)
            unigrams = line == "\\1-grams:";
        else if (unigrams && !line.empty()) {
            std::istringstream parts(line);
            std::string probability, word;
            // The log probability comes first and the word second: "-1.2 hello -0.3" yields hello.
            parts >> probability >> word;
            words.insert(word);
        }
    }
    return words;
}

TEST(LangModelTest, EveryWordOfTheRulesCanBeHeardAndSaid) {
    const RuleCorpus corpus(kSource / "resources/server");
    // Guards against a wrong path or an empty corpus, which would leave few words to check and let
    // the test pass.
    ASSERT_GT(corpus.Patterns().size(), 100u);
    Pronunciations committed;
    committed.Load(kSource / "resources/voice/lumi.dict");
    const auto words = corpus.Vocabulary();
    std::string missing;
    // Collects the whole list before failing, so one run shows all the words to add.
    for (const auto& word : committed.Missing(words)) missing += " " + word;
    EXPECT_TRUE(missing.empty()) << "no pronunciation in resources/voice/lumi.dict for:" << missing
                                 << " (add it to tools/langmodel/extra.dict and run lumi-langmodel)";
    const auto heard = ArpaUnigrams(kSource / "resources/voice/lumi.lm");
    std::string unheard;
    for (const auto& word : words)
        if (!heard.contains(word)) unheard += " " + word;
    EXPECT_TRUE(unheard.empty()) << "not in resources/voice/lumi.lm:" << unheard;
    EXPECT_TRUE(committed.Has("lumi"));
}

TEST(LangModelTest, PatternsExpandTheirAlternativesAndFillWildcardsFromWordSets) {
    lumi::testing::TempDir dir;
    std::ofstream(dir.path() / "a.rules") << "words colour red|light blue\n"
                                             "+ [please] (hi|hello) lumi\n"
                                             "+ my favourite colour is @colour\n"
                                             "+ {weight=-1} i am called *\n"
                                             "+ <empty>\n";
    const RuleCorpus corpus(dir.path());
    EXPECT_EQ(corpus.Patterns().size(), 3u) << "the empty turn is nothing said";
    const auto sentences = corpus.Sentences(10, 1);
    const std::set<std::string> got(sentences.begin(), sentences.end());
    for (const char* expected : {"hi lumi", "hello lumi", "please hi lumi", "please hello lumi",
                                 "my favourite colour is red", "my favourite colour is light blue"})
        EXPECT_TRUE(got.contains(expected)) << expected;
    bool filled = false;
    // The fixed part, with its trailing space, is 12 characters long, so a longer sentence means
    // that the wildcard was filled.
    for (const auto& sentence : sentences)
        if (sentence.rfind("i am called ", 0) == 0 && sentence.size() > 12) filled = true;
    EXPECT_TRUE(filled);
    // Balanced, a pattern with few sentences weighs as much as one with many: 4 + 2 + 10.
    const auto balanced = corpus.Sentences(10, 1, false, true);
    // Three patterns with 10 sentences each.
    EXPECT_EQ(balanced.size(), 30u);
    const auto count = [&](const char* sentence) { return std::count(balanced.begin(), balanced.end(), sentence); };
    // The four variants share 10 places, which do not divide evenly, so only their sum is checked;
    // the two colours below get 5 each.
    EXPECT_EQ(count("hi lumi") + count("hello lumi") + count("please hi lumi") + count("please hello lumi"), 10);
    EXPECT_EQ(count("my favourite colour is red"), 5);
    EXPECT_EQ(corpus.Sentences(1, 1, false, true).size(), corpus.Sentences(1, 1).size());
    std::ofstream(dir.path() / "b.rules") << "+ (broken pattern\n";
    // The directory is read again and now holds the broken file as well; the error may come from
    // loading or from expanding.
    EXPECT_THROW(RuleCorpus(dir.path()).Sentences(1, 1), std::runtime_error);
}

TEST(LangModelTest, EveryHistoryOfTheBackoffModelSumsToOne) {
    const TrigramModel model(
        {"hello lumi", "hello lumi how are you", "how are you", "i am fine", "hello there", "are you fine"});
    auto words = model.Vocabulary();
    // A sentence may end after any history, so the end marker's share belongs in the sum.
    words.push_back("</s>");
    for (const std::vector<std::string>& history : std::vector<std::vector<std::string>>{
             {"<s>"}, {"hello"}, {"<s>", "hello"}, {"how", "are"}, {"are", "you"}, {"lumi", "fine"}, {"fine"}}) {
        double total = 0.0;
        // Probabilities are stored as base 10 logarithms, so they are converted back before
        // adding.
        for (const auto& word : words) total += std::pow(10.0, model.LogProbability(history, word));
        EXPECT_NEAR(total, 1.0, 1e-6) << history.back();
    }
    lumi::testing::TempDir dir;
    model.WriteArpa(dir.path() / "m.lm");
    // The end marker is already in words, so the one extra entry is the start marker.
    EXPECT_EQ(ArpaUnigrams(dir.path() / "m.lm").size(), words.size() + 1) << "the words, <s> and </s>";
}

}  // namespace
