/*
 * Runs the crossword program with a list of arguments and compares its exit code and output
 * exactly, one table row per test. Those rows call RunCommand without its third argument; the last
 * test passes true so that the error text lands in the captured output.
 */
#include "CommandRunner.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using lumi::testing::RunCommand;

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string output;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// In RetryRtl, TOYS shares no letter with BIRD and waits until DOT runs down from BIRD's D at x =
// 3; the two T's then meet at y = 2. Bad input gives exit code 2 and empty output.
const std::vector<CommandCase> kCommands = {
    {"CatTea", {"CAT", "TEA"}, 0, "0 0 CAT H\n2 0 TEA V\n"},
    {"CatTeaRtl", {"--rtl", "CAT", "TEA"}, 0, "0 0 CAT H\n2 0 TEA V\n"},
    {"RetryRtl", {"--rtl", "BIRD", "TOYS", "DOT"}, 0, "0 0 BIRD H\n3 0 DOT V\n3 2 TOYS H\n"},
    {"NoWords", {}, 0, ""},
    {"EmptyWordsDropped", {"", "CAT", ""}, 0, "0 0 CAT H\n"},
    {"Utf8EchoedAsGiven", {"TÉ", "ÉTÉ"}, 0, "0 0 ÉTÉ H\n1 0 TÉ V\n"},
    {"WordsAfterDoubleDash", {"--", "--rtl"}, 0, "0 0 --rtl H\n"},
    {"MalformedUtf8", {"CAT", "\xFF"}, 2, ""},
    {"UnknownOption", {"--wide", "CAT"}, 2, ""},
};

class CrosswordCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(CrosswordCommand, PrintsPlacedWordsInOrder) {
    const auto result = RunCommand(LUMI_CROSSWORD_PATH, GetParam().args);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Crossword, CrosswordCommand, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST(CrosswordCommand, ExplainsBadInputOnStderr) {
    const auto result = RunCommand(LUMI_CROSSWORD_PATH, {"\xC3"}, true);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("malformed UTF-8"), std::string::npos) << result.output;
}

}  // namespace
