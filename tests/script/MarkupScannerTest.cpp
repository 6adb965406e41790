/*
 * Holds the markup scanner to the behaviour of two regular expressions. Random texts are pieced
 * together from marker fragments, both sides search them, and the matches are compared as strings
 * of kind, start and length. A last test spells out one greedy case by hand.
 */
#include "script/MarkupScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace lumi {
namespace {

using Kind = MarkupScanner::Kind;

// The markup rules written for a backtracking engine, as the reference the scanner must
// agree with on every input.
const std::regex& ElementPattern() {
    // The order of the groups matters: Reference turns a group's number into a Kind. A body may
    // not contain its own marker's letter, so an A inside an AAA element prevents the match, while
    // an :XXX: body is barred only from holding an opening bracket. Being static, the pattern is
    // compiled once for the thousands of rounds.
    static const std::regex pattern(
        R"((:XXX:[^\[]*:XXX:)|(AAA:[^A]*:AAA)|(EEE:[^E]*:EEE)|(GGG:[^G]*:GGG)|(LLL:[^L]*:LLL))");
    return pattern;
}

const std::regex& PronunciationPattern() {
    // The lazy body ends at the first closing marker, and the dot does not match a line break, so
    // a pronunciation cannot span lines.
    static const std::regex pattern("###:.*?:###");
    return pattern;
}

// Comparing text instead of structs lets a failed assertion print both lists readably; a match at
// 3 of length 9 ends in "@3+9".
std::string Describe(const std::vector<MarkupScanner::Match>& matches) {
    std::string text;
    for (const auto& m : matches) {
        text += std::string(MarkupScanner::KeyName(m.kind)) + "@" + std::to_string(m.start) + "+" +
                std::to_string(m.length) + " ";
    }
    return text;
}

std::vector<MarkupScanner::Match> Reference(const std::string& text, const std::regex& pattern) {
    std::vector<MarkupScanner::Match> matches;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        // The pronunciation pattern has no groups, so the loop below does not run and its matches
        // keep this kind; the scanner must report the same one.
        Kind kind = Kind::XXX;
        for (std::size_t group = 1; group < it->size(); ++group) {
            // Group 0 is the whole match, so group 1 stands for the Kind with value 0.
            if ((*it)[group].matched) kind = static_cast<Kind>(group - 1);
        }
        matches.push_back({kind, static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length())});
    }
    return matches;
}

// Random texts built from marker fragments, so that elements open, close, nest and cross.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& fragments) {
    std::string text;
    // Zero fragments are possible too, so the empty text gets tested.
    const int count = std::uniform_int_distribution<int>(0, 14)(random);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    for (int i = 0; i < count; ++i) text += fragments[pick(random)];
    return text;
}

TEST(MarkupScannerTest, ElementsAgreeWithBacktrackingReference) {
    const std::vector<std::string> fragments = {
        "AAA:", ":AAA", "EEE:", ":EEE", "GGG:", ":GGG", "LLL:", ":LLL", ":XXX:", "XXX",
        "[",    " ",    "\n",   "A",    "E",    "x",    ":",    "1",    "L",     "G"};
    // The fixed seed repeats the same texts on each run, so a disagreement can be reproduced.
    std::mt19937 random(7);
    int withMatches = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random, fragments);
        const auto expected = Reference(text, ElementPattern());
        ASSERT_EQ(Describe(MarkupScanner::FindElements(text)), Describe(expected)) << "text: " << text;
        if (!expected.empty()) ++withMatches;
    }
    // Without this floor the test could pass on texts in which neither side finds anything.
    EXPECT_GT(withMatches, 2000);  // the fragments do produce elements
}

TEST(MarkupScannerTest, PronunciationsAgreeWithBacktrackingReference) {
    // Partial markers are included so that whole ones also arise across joins, as "##", "#" and
    // ":" do.
    const std::vector<std::string> fragments = {"###:", ":###", "#", ":", "\n", "a", " ", "##"};
    std::mt19937 random(11);
    int withMatches = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random, fragments);
        const auto expected = Reference(text, PronunciationPattern());
        ASSERT_EQ(Describe(MarkupScanner::FindPronunciations(text)), Describe(expected)) << "text: " << text;
        if (!expected.empty()) ++withMatches;
    }
    EXPECT_GT(withMatches, 2000);
}

TEST(MarkupScannerTest, LanguageElementIsGreedyUpToBracket) {
    // The first element starts at 2 and runs past the second marker to the third, 21 characters in
    // all, because the bracket stops it there. The search then resumes after it and pairs the last
    // two markers.
    const std::string text = "x :XXX: a :XXX: b :XXX: [ c :XXX: d :XXX:";
    const auto matches = MarkupScanner::FindElements(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(text.substr(matches[0].start, matches[0].length), ":XXX: a :XXX: b :XXX:");
    EXPECT_EQ(text.substr(matches[1].start, matches[1].length), ":XXX: d :XXX:");
}

}  // namespace
}  // namespace lumi
