#include "puzzle/CrosswordGenerator.h"
#include "puzzle/Utf16.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <unordered_map>
#include <vector>

using lumi::CrossedWord;
using lumi::CrosswordGenerator;
using lumi::PairInt;
using lumi::Position;
using lumi::Utf16;

namespace {

// The layout in the command's line form, "X Y WORD H|V", for compact expectations.
std::vector<std::string> Layout(const std::vector<std::string>& words, bool rtl = false) {
    CrosswordGenerator generator;
    generator.SetWords(words);
    generator.RTL = rtl;
    std::vector<std::string> lines;
    for (const CrossedWord& placed : generator.Generate()) {
        lines.push_back(std::to_string(placed.position.x) + " " + std::to_string(placed.position.y) + " " +
                        Utf16::ToUtf8(placed.word) + (placed.horizontal ? " H" : " V"));
    }
    return lines;
}

struct LayoutCase {
    const char* name;
    std::vector<std::string> words;
    bool rtl;
    std::vector<std::string> expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Each layout worked out by hand from the placement rules.
const std::vector<LayoutCase> kLayouts = {
    {"Empty", {}, false, {}},
    {"SingleWord", {"LUMI"}, false, {"0 0 LUMI H"}},
    // Equal scores 6 at T and at A: the first crossing, at T, wins.
    {"CatTea", {"CAT", "TEA"}, false, {"0 0 CAT H", "2 0 TEA V"}},
    {"CatTeaRtl", {"CAT", "TEA"}, true, {"0 0 CAT H", "2 0 TEA V"}},
    // Longest first, ties by input order; AB ties at 8 between ABCD's B and ABC's B: earlier
    // board word wins.
    {"LengthOrderAndBoardWordTie", {"AB", "ABCD", "ABC"}, false, {"0 0 ABCD H", "0 0 ABC V", "1 1 AB V"}},
    // AX meets ABAB's A twice with equal scores: the lower board index wins.
    {"BoardIndexTie", {"ABAB", "AX"}, false, {"0 0 ABAB H", "0 0 AX V"}},
    // TOYS shares nothing with BIRD, is retried once DOT is placed, and crosses DOT at T (at O
    // its new letter would sit under BIRD's R).
    {"RetryAfterLaterWord", {"BIRD", "TOYS", "DOT"}, false, {"0 0 BIRD H", "3 0 DOT V", "3 -2 TOYS H"}},
    {"RetryAfterLaterWordRtl", {"BIRD", "TOYS", "DOT"}, true, {"0 0 BIRD H", "3 0 DOT V", "3 2 TOYS H"}},
    {"UnrelatedWordLeftOut", {"CAT", "DOG", "TEA"}, false, {"0 0 CAT H", "2 0 TEA V"}},
    // A copy already on the board is skipped; generation still ends.
    {"DuplicatePlacedOnce", {"CAT", "CAT", "TEA"}, false, {"0 0 CAT H", "2 0 TEA V"}},
    // Letters compare case-sensitively.
    {"CaseSensitive", {"CAT", "tea"}, false, {"0 0 CAT H"}},
    // É is one code unit (two UTF-8 bytes): ÉTÉ is longer than TÉ and the crossing at T comes
    // first among three ties at 5.
    {"NonAsciiLetters", {"TÉ", "ÉTÉ"}, false, {"0 0 ÉTÉ H", "1 0 TÉ V"}},
};

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, GivesTheHandWorkedLayout) {
    EXPECT_EQ(Layout(GetParam().words, GetParam().rtl), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Crossword, LayoutTable, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(Position, TextFormEqualityAndMapKey) {
    Position p;
    p.Set(2, -1);
    EXPECT_EQ(p.ToString(), "(2, -1)");
    EXPECT_EQ(p, (Position{2, -1}));
    EXPECT_NE(p, (Position{-1, 2}));
    std::unordered_map<Position, char16_t> cells{{p, u'A'}, {Position{-1, 2}, u'B'}};
    EXPECT_EQ(cells.at(Position{2, -1}), u'A');
    EXPECT_EQ(cells.size(), 2u);
}

TEST(CrosswordGenerator, TeaRunsDownByDefaultAndUpWithRtl) {
    for (bool rtl : {false, true}) {
        CrosswordGenerator generator;
        generator.SetWords(std::vector<std::u16string>{u"CAT", u"TEA"});
        generator.RTL = rtl;
        generator.Generate();
        const int dir = rtl ? 1 : -1;
        EXPECT_EQ(generator.boardLetters.size(), 5u);
        EXPECT_EQ(generator.boardLetters.at(Position{2, 0}), u'T');
        EXPECT_EQ(generator.boardLetters.at(Position{2, dir}), u'E');
        EXPECT_EQ(generator.boardLetters.at(Position{2, 2 * dir}), u'A');
    }
}

TEST(CrosswordGenerator, GenerateReordersStablyAndStartsAfresh) {
    CrosswordGenerator generator;
    generator.SetWords(std::vector<std::u16string>{u"AB", u"XY", u"ABCD", u"ABC", u"QR"});
    generator.Generate();
    EXPECT_EQ(generator.words, (std::vector<std::u16string>{u"ABCD", u"ABC", u"AB", u"XY", u"QR"}));

    // A second run on another list keeps nothing of the first board.
    generator.SetWords(std::vector<std::u16string>{u"CAT"});
    const auto result = generator.Generate();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(generator.boardWords, std::vector<std::u16string>{u"CAT"});
    EXPECT_EQ(generator.boardLetters.size(), 3u);
    EXPECT_EQ(generator.getIndex, 0);
}

TEST(CrosswordGenerator, MalformedUtf8IsRejected) {
    CrosswordGenerator generator;
    EXPECT_THROW(generator.SetWords(std::vector<std::string>{"CAT", "\xC3"}), std::invalid_argument);
    EXPECT_THROW(generator.SetWords(std::vector<std::string>{"\xC0\xAF"}), std::invalid_argument);
}

TEST(CrosswordGenerator, GetNewWordScansFromGetIndexWithoutMovingIt) {
    CrosswordGenerator generator;
    generator.words = {u"CAT", u"DOG", u"TEA"};
    generator.boardWords = {u"CAT"};
    EXPECT_EQ(generator.GetNewWord(), u"DOG");
    generator.getIndex = 2;
    EXPECT_EQ(generator.GetNewWord(), u"TEA");
    EXPECT_EQ(generator.getIndex, 2);
    generator.getIndex = 3;
    EXPECT_EQ(generator.GetNewWord(), std::nullopt);
}

TEST(CrosswordGenerator, IntersectionsRunNewWordOuterBoardWordInner) {
    CrosswordGenerator generator;
    // newWord "TAT" against "ATTA": i = 0 (T) meets j = 1, 2; i = 1 (A) meets j = 0, 3; ...
    const std::vector<PairInt> expected = {{1, 0}, {2, 0}, {0, 1}, {3, 1}, {1, 2}, {2, 2}};
    EXPECT_EQ(generator.GetIntersections(u"TAT", u"ATTA"), expected);
    EXPECT_TRUE(generator.GetIntersections(u"DOG", u"CAT").empty());
}

struct PositionCase {
    const char* name;
    std::u16string word;
    bool horizontal;
    Position start;
    bool valid;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

// Board: CAT at (0, 0) to (2, 0) and TEA down from (2, 0).
const std::vector<PositionCase> kPositions = {
    {"CrossingAtFirstLetter", u"CO", false, {0, 0}, true},
    {"CrossingAtLastLetter", u"XC", false, {0, 1}, true},
    {"LetterConflict", u"SEA", false, {2, 0}, false},
    {"CellBeforeStartTaken", u"OX", true, {3, 0}, false},
    {"CellAfterEndTaken", u"OX", true, {-2, 0}, false},
    {"NewLetterBesideHorizontalWord", u"ON", true, {0, -1}, false},
    {"ClearOfEveryWord", u"ON", true, {0, -3}, true},
    {"EndTouchesOtherWordsLetter", u"ON", true, {0, -2}, false},
    {"NewLetterBesideVerticalWord", u"EN", false, {3, -1}, false},
    {"OneLetterWordTouchingEnd", u"Q", true, {3, -2}, false},
    {"OneLetterWordClear", u"Q", true, {5, 5}, true},
};

class PositionTable : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTable, ChecksLettersEndsAndSides) {
    CrosswordGenerator generator;
    ASSERT_TRUE(generator.InsertWordToBoard(u"CAT"));
    ASSERT_TRUE(generator.InsertWordToBoard(u"TEA"));
    ASSERT_EQ(generator.crossedWords.back().position, (Position{2, 0}));
    const PositionCase& c = GetParam();
    EXPECT_EQ(generator.CheckValidPosition(c.word, c.horizontal, c.start), c.valid);
}

INSTANTIATE_TEST_SUITE_P(Crossword, PositionTable, testing::ValuesIn(kPositions),
                         [](const testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

TEST(CrosswordGenerator, WordMayRunThroughSeveralBoardWordsAtMatchingLetters) {
    // TOP across (0, 0); TEN down from T; PEN down from P: row -1 holds E . E, row -2 N . N.
    CrosswordGenerator generator;
    generator.InsertWordToBoard(u"TOP");
    generator.boardWords.push_back(u"TEN");
    generator.crossedWords.push_back(CrossedWord{{0, 0}, u"TEN", false});
    generator.boardWords.push_back(u"PEN");
    generator.crossedWords.push_back(CrossedWord{{2, 0}, u"PEN", false});
    generator.boardLetters.emplace(Position{0, -1}, u'E');
    generator.boardLetters.emplace(Position{0, -2}, u'N');
    generator.boardLetters.emplace(Position{2, -1}, u'E');
    generator.boardLetters.emplace(Position{2, -2}, u'N');
    // NUN across row -2 meets both N; its new middle letter has empty sides.
    EXPECT_TRUE(generator.CheckValidPosition(u"NUN", true, Position{0, -2}));
    // EYE across row -1 would put Y right under TOP's O.
    EXPECT_FALSE(generator.CheckValidPosition(u"EYE", true, Position{0, -1}));
}

struct ScoreCase {
    const char* name;
    std::u16string boardWord;  // horizontal at (0, 0)
    std::u16string candidate;  // vertical at (0, 0)
    bool rtl;
    int expected;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ScoreCase> kScores = {
    {"Square", u"CAT", u"TEA", false, 6},
    {"SquareRtl", u"CAT", u"TEA", true, 6},
    // W 3, H 7: 10 + (7 - 3 + 5).
    {"TallerThanWide", u"CAT", u"CABBAGE", false, 19},
    // W 6, H 2: up to 4 wider pays nothing.
    {"FourWider", u"CASTLE", u"CO", false, 8},
    // W 7, H 2: 9 + (7 - 2 + 1).
    {"FiveWider", u"CABARET", u"CO", false, 15},
};

class ScoreTable : public testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreTable, PenalisesTallAndVeryWideBoards) {
    CrosswordGenerator generator;
    generator.RTL = GetParam().rtl;
    generator.InsertWordToBoard(GetParam().boardWord);
    EXPECT_EQ(generator.GetScore(GetParam().candidate, false, Position{0, 0}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Crossword, ScoreTable, testing::ValuesIn(kScores),
                         [](const testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

TEST(CrosswordGenerator, ScoreCountsEachWordOnlyAlongItsDirection) {
    // A vertical word at (5, 3) of length 4 spans y -1..3 (RTL: 3..7) and adds nothing to x.
    for (bool rtl : {false, true}) {
        CrosswordGenerator generator;
        generator.RTL = rtl;
        generator.InsertWordToBoard(u"AB");
        generator.crossedWords.push_back(CrossedWord{{5, 3}, u"WXYZ", false});
        // Candidate Q across at (0, 0); x spans 0..2 from AB: W 2, H 4 -> 6 + (4 - 2 + 5).
        EXPECT_EQ(generator.GetScore(u"Q", true, Position{0, 0}), 13) << "rtl " << rtl;
    }
}

TEST(CrosswordGenerator, FailedInsertLeavesBoardUnchanged) {
    CrosswordGenerator generator;
    generator.InsertWordToBoard(u"CAT");
    const auto letters = generator.boardLetters;
    EXPECT_FALSE(generator.InsertWordToBoard(u"DOG"));
    EXPECT_EQ(generator.boardWords.size(), 1u);
    EXPECT_EQ(generator.crossedWords.size(), 1u);
    EXPECT_EQ(generator.boardLetters, letters);
}

TEST(CrosswordGenerator, ManyUnplaceableWordsEnd) {
    CrosswordGenerator generator;
    std::vector<std::u16string> words(200, u"XYZ");
    words.insert(words.begin(), u"ABCDEFG");
    generator.SetWords(words);
    EXPECT_EQ(generator.Generate().size(), 1u);
}

}  // namespace
