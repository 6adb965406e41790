/*
 * Checks the rules that a pushed puzzle has to pass before it may be played. Most cases start from
 * one small sound puzzle and change a single key, so the refusal can be traced to that change. The
 * check returns nothing for a good puzzle and otherwise a text, of which a case names just the
 * telling part. The text entry point is tested apart from the table, as it also has to deal with
 * input that is not an object.
 */
#include "puzzle/PushedPuzzleCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <ostream>
#include <string>

using lumi::PushedPuzzleCheck;
using nlohmann::json;

namespace {

json Sound() { return {{"word", "onw"}, {"answer", "now|own|won"}, {"valid_word", "now|own|won|no|on"}, {"bonus_gem", "25"}}; }

// World 4, SubWorld 4, Level 56 as a push would carry it: 7 letters, 8 answers, 82 valid words.
json LargestLevel() {
    // Read while the case list is being built, before a test body runs. A missing file leaves the
    // stream without data, and the parse then throws.
    std::ifstream file(std::string(LUMI_SOURCE_DIR) + "/resources/levels/World_4/SubWorld_4/Level_56.json");
    const json record = json::parse(file);
    // The level file names its lists "answers" and "validWords", so they are moved to the keys a
    // push uses. The gem count of 1000 is the top of the accepted range.
    return {{"word", record["word"]}, {"answer", record["answers"]}, {"valid_word", record["validWords"]},
            {"bonus_gem", "1000"}};
}

struct Case {
    const char* name;
    json data;
    const char* refusal;  // a part of the reason; nullptr: accepted
};
// Lets the test library print a case by its name instead of its raw contents.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Replaces the key or adds it if it is new, which is how the padding case makes the data grow past
// 4096 bytes.
json With(const char* key, json value) {
    json data = Sound();
    data[key] = std::move(value);
    return data;
}
json Without(const char* key) {
    json data = Sound();
    data.erase(key);
    return data;
}

class PushedPuzzleCheckTest : public testing::TestWithParam<Case> {};

TEST_P(PushedPuzzleCheckTest, NamesTheFirstBrokenRule) {
    const Case& c = GetParam();
    const auto refusal = PushedPuzzleCheck::Check(c.data);
    if (!c.refusal) {
        EXPECT_FALSE(refusal) << *refusal;
        return;
    }
    // Stops here when no refusal came, since the next line reads its text.
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
}

// The cases also pin the order of the rules: the thirteen answers cannot be formed from the
// letters o, n and w, yet their number is what gets named. "noon" needs two of n and of o where
// the wheel has one. "abc" and "def" share no letter to cross at, so one of them finds no place.
// The huge gem count has 20 digits and does not fit into 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Rules, PushedPuzzleCheckTest,
    testing::Values(
        Case{"sound", Sound(), nullptr},
        Case{"blanks around the word are trimmed", With("word", "  onw \n"), nullptr},
        Case{"the largest shipped level", LargestLevel(), nullptr},
        Case{"data over 4 KB", With("body_padding", std::string(4100, 'x')), "4096"},
        Case{"a missing key", Without("valid_word"), "\"valid_word\" is missing"},
        Case{"a number where text belongs", With("bonus_gem", 25), "\"bonus_gem\" is not text"},
        Case{"an object where text belongs", With("word", json::object()), "\"word\" is not text"},
        Case{"a word of two letters", With("word", "on"), "3 to 8 letters"},
        Case{"a word of nine letters", With("word", "abcdefghi"), "3 to 8 letters"},
        Case{"capitals in the word", With("word", "ONW"), "3 to 8 letters"},
        Case{"no answers", With("answer", "||"), "0 answers"},
        Case{"thirteen answers", With("answer", "ab|ac|ad|ba|bc|bd|ca|cb|cd|da|db|dc|abc"), "13 answers"},
        Case{"a duplicate answer", With("answer", "now|own|now"), "\"now\" is given twice"},
        Case{"a one-letter answer", With("answer", "now|o"), "\"o\" is not at least 2"},
        Case{"a letter used more often than the wheel has it", With("answer", "now|noon"),
             "\"noon\" cannot be formed"},
        Case{"answers the crossword cannot place together",
             {{"word", "abcdef"}, {"answer", "abc|def"}, {"valid_word", "abc|def"}, {"bonus_gem", "1"}},
             "places 1 of the 2"},
        Case{"a valid word not formable", With("valid_word", "now|own|won|nowo"), "\"nowo\" cannot be formed"},
        Case{"an answer not among the valid words", With("valid_word", "now|own"), "\"won\" is not among"},
        Case{"a negative gem count", With("bonus_gem", "-5"), "0 to 1000"},
        Case{"a gem count over 1000", With("bonus_gem", "1001"), "0 to 1000"},
        Case{"a huge gem count", With("bonus_gem", "99999999999999999999"), "0 to 1000"},
        Case{"a gem count with blanks", With("bonus_gem", " 5"), "0 to 1000"},
        Case{"a fractional gem count", With("bonus_gem", "2.5"), "0 to 1000"},
        Case{"an empty gem count", With("bonus_gem", ""), "0 to 1000"},
        // The order of the rules decides which is named: here the word and the gems are both wrong.
        Case{"the first broken rule wins", json{{"word", "x"}, {"answer", "x"}, {"valid_word", "x"}, {"bonus_gem", "-1"}},
             "the word"}),
    [](const testing::TestParamInfo<Case>& info) {
        // Test names may hold letters, digits and underscores, so "data over 4 KB" becomes
        // "data_over_4_KB". Case names must stay different after this change.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(PushedPuzzleCheckText, RefusesTextThatIsNoObjectAndShowsHostileTextSafely) {
    EXPECT_EQ(PushedPuzzleCheck::CheckText("not json"), "the data is not JSON");
    EXPECT_EQ(PushedPuzzleCheck::CheckText("[1,2]"), "the data is not an object");
    EXPECT_FALSE(PushedPuzzleCheck::CheckText(Sound().dump()));
    // A refusal goes into one log line: control bytes never reach it, long text is cut.
    const auto refusal = PushedPuzzleCheck::Check(With("answer", "now|o\nw\x01" + std::string(100, 'z')));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->find('\n'), std::string::npos);
    EXPECT_EQ(refusal->find('\x01'), std::string::npos);
    // The bad answer alone is over 100 characters long, so staying below 120 with the explanation
    // included means it was shortened.
    EXPECT_LT(refusal->size(), 120u);
}

}  // namespace
