/*
 * Checks how the command line turns the store and clock options into settings: values given,
 * defaults, and values refused. Each case goes through Parse, where an unset exit code means the
 * options were accepted.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumi::CommandLine;

namespace {

// The inserted word fills the program name's place in argv. The pointers refer into the strings of
// the vector, so they are collected only after the insertion, which could move them.
CommandLine::Result Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "lumi");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    return CommandLine::Parse(static_cast<int>(argv.size()), argv.data());
}

TEST(StoreOptionsTest, TheStoreAndClockOptionsTakeTheirValuesAndRefuseOthers) {
    auto given = Parse({"--data-dir", "/tmp/lumi-options", "--store-dir", "/tmp/shop", "--store-sandbox", "pending",
                        "--clock-offset", "1d2h30m"});
    ASSERT_FALSE(given.exitCode) << given.message;
    EXPECT_EQ(given.options.storeDir, "/tmp/shop");
    EXPECT_EQ(given.options.storeSandbox, "pending");
    // One day and two hours make 26 hours; with the 30 minutes that is 95400 seconds.
    EXPECT_EQ(given.options.clockOffsetSeconds, 26 * 3600 + 30 * 60);

    auto defaults = Parse({"--data-dir", "/tmp/lumi-options"});
    ASSERT_FALSE(defaults.exitCode) << defaults.message;
    EXPECT_EQ(defaults.options.storeDir, std::filesystem::path("/tmp/lumi-options") / "store-sandbox");
    EXPECT_EQ(defaults.options.storeSandbox, "approve");
    EXPECT_EQ(defaults.options.clockOffsetSeconds, 0);

    for (const auto& bad : std::vector<std::vector<std::string>>{{"--store-sandbox", "maybe"}, {"--clock-offset", "soon"}}) {
        auto refused = Parse(bad);
        EXPECT_EQ(refused.exitCode, 2) << bad[0];
        // The message must name both the option and the refused value.
        EXPECT_NE(refused.message.find(bad[0]), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find(bad[1]), std::string::npos) << refused.message;
    }
}

}  // namespace
