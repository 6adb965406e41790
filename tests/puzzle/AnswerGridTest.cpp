/*
 * Checks the grid of hidden answer words: how it is laid out, how guesses and single letters open
 * it, which letter a hint picks and how stored progress is put back. Each line lists the boxes of
 * its word. On a crossword two lines can share a box, so opening one word may show letters of
 * another; on a column board they share none.
 */
#include "puzzle/AnswerGrid.h"

#include <gtest/gtest.h>

namespace lumi {
namespace {

std::vector<std::u16string> Words(std::initializer_list<const char16_t*> words) {
    std::vector<std::u16string> out;
    for (const char16_t* w : words) out.emplace_back(w);
    return out;
}

TEST(AnswerGridTest, CrossingLettersAreOneBoxThatOpensInBothWords) {
    AnswerGrid grid;
    grid.Load(Words({u"cat", u"tea"}), BoardKind::Crossword, false);
    ASSERT_EQ(grid.lines().size(), 2u);
    EXPECT_EQ(grid.cells().size(), 5u);  // the T is shared
    // The last letter of "cat" and the first of "tea" are the same box, hence 3 + 3 - 1 = 5 boxes.
    EXPECT_EQ(grid.lines()[0].cells[2], grid.lines()[1].cells[0]);
    // Both lines name the shared box, so the other board shows it too.
    const auto letters = grid.LettersOfCell(0, 2);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0], std::pair(std::u16string(u"cat"), 2));
    EXPECT_EQ(letters[1], std::pair(std::u16string(u"tea"), 0));

    EXPECT_EQ(grid.CheckAnswer(u"cat"), AnswerGrid::Check::Found);
    EXPECT_EQ(grid.Mask(1), "T__");
    EXPECT_TRUE(grid.Reveal(1, 1));
    EXPECT_FALSE(grid.Complete());
    EXPECT_TRUE(grid.Reveal(1, 2));
    // Completed by its letters alone, the second word counts as shown.
    EXPECT_TRUE(grid.LineShown(1));
    EXPECT_TRUE(grid.Complete());
    // Guesses match in any letter case, and a word completed letter by letter is not reported as
    // newly found.
    EXPECT_EQ(grid.CheckAnswer(u"TEA"), AnswerGrid::Check::AlreadyShown);
}

TEST(AnswerGridTest, ColumnBoardKeepsEachWordsLettersApartInTheLevelsOrder) {
    AnswerGrid grid;
    grid.Load(Words({u"tea", u"cat"}), BoardKind::Columns, false);
    ASSERT_EQ(grid.lines().size(), 2u);
    EXPECT_EQ(grid.cells().size(), 6u);
    EXPECT_EQ(grid.CheckAnswer(u"cat"), AnswerGrid::Check::Found);
    EXPECT_EQ(grid.Mask(0), "___");
    EXPECT_EQ(grid.Mask(1), "CAT");
    // An anagram of a word on the grid is still a miss.
    EXPECT_EQ(grid.CheckAnswer(u"act"), AnswerGrid::Check::NotOnGrid);
}

TEST(AnswerGridTest, HintsOpenTheFirstHiddenLetterOfTheFirstOpenLineAndNothingWhenAllIsShown) {
    AnswerGrid grid;
    grid.Load(Words({u"cat", u"tea"}), BoardKind::Columns, false);
    EXPECT_EQ(grid.NextHint(), std::pair(0, 0));
    grid.RevealLine(0);
    EXPECT_EQ(grid.NextHint(), std::pair(1, 0));

    AnswerGrid rightToLeft;
    rightToLeft.Load(Words({u"cat"}), BoardKind::Columns, true);
    // In a right-to-left level the hint starts at the highest index, 2 for a word of three
    // letters.
    EXPECT_EQ(rightToLeft.NextHint(), std::pair(0, 2));  // read from the end
    rightToLeft.RevealLine(0);
    EXPECT_FALSE(rightToLeft.NextHint().has_value());
}

TEST(AnswerGridTest, StoredProgressRestoresWordsAndLettersAndSkipsWhatTheLevelLacks) {
    AnswerGrid grid;
    grid.Load(Words({u"cat", u"tea"}), BoardKind::Crossword, false);
    // "dog", "zzz" and position 9 of "cat" do not exist in this level and are ignored. "cat" shows
    // its T only because "tea" was restored.
    grid.Restore(Words({u"tea", u"dog"}), {{u"cat", 0}, {u"cat", 9}, {u"zzz", 0}});
    EXPECT_EQ(grid.Mask(0), "C_T");
    EXPECT_EQ(grid.Mask(1), "TEA");
}

}  // namespace
}  // namespace lumi
