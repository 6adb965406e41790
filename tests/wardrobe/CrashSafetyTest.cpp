// The exactly-once promise with a real process killed at the two moments that matter: after
// the store approved and before the credit is stored, and after the credit is stored but
// before the store was told.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
    int status = 0;
    std::string output;
};

// Runs the program headless on `dataDir` with `input` as its stdin, bounded by a time-out.
Outcome Lumi(const std::filesystem::path& dataDir, const std::string& input, const std::string& crashAt = {}) {
    const std::filesystem::path in = dataDir / "input.txt", out = dataDir / "output.txt";
    std::ofstream(in) << input;
    std::string command = crashAt.empty() ? "" : "LUMI_CRASH_AT=" + crashAt + " ";
    command += "timeout 60 " + std::string(LUMI_EXECUTABLE) + " --headless --data-dir '" + dataDir.string() +
               "' < '" + in.string() + "' > '" + out.string() + "' 2>&1";
    Outcome run;
    run.status = std::system(command.c_str());
    std::ifstream result(out);
    std::stringstream text;
    text << result.rdbuf();
    run.output = text.str();
    return run;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class CrashSafetyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CrashSafetyTest, APackKilledMidwayIsCreditedExactlyOnceAfterTheRestart) {
    lumi::testing::TempDir dir;
    const Outcome killed = Lumi(dir.path(), "/buypack elf.gempack01\n/balance\n", GetParam());
    // The shell reports a child killed by SIGKILL as 128 + 9.
    ASSERT_TRUE(WIFEXITED(killed.status)) << killed.output;
    ASSERT_EQ(WEXITSTATUS(killed.status), 128 + 9) << killed.output;
    EXPECT_EQ(Count(killed.output, "[balance]"), 0) << killed.output;

    const Outcome restarted = Lumi(dir.path(), "/balance\n/store restore\n/balance\n/store list\n");
    ASSERT_TRUE(WIFEXITED(restarted.status) && WEXITSTATUS(restarted.status) == 0) << restarted.output;
    const std::string finished = std::string(GetParam()) == "store-approved"
                                     ? "[purchase] elf.gempack01 credited 500 -> 500"
                                     : "[purchase] elf.gempack01 already credited";
    EXPECT_EQ(Count(restarted.output, finished), GetParam() == std::string("store-approved") ? 1 : 2)
        << restarted.output;
    EXPECT_EQ(Count(restarted.output, "[balance] 500"), 2) << restarted.output;
    EXPECT_EQ(Count(restarted.output, "[balance] 1000"), 0);
    EXPECT_NE(restarted.output.find("[store] tx-000001 elf.gempack01 purchased\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothCrashPoints, CrashSafetyTest, ::testing::Values("store-approved", "funds-committed"),
                         [](const auto& info) {
                             return std::string(info.param) == "store-approved" ? "StoreApproved" : "FundsCommitted";
                         });

}  // namespace
