/*
 * Checks a hardware score built from cores, memory and renderer name, and the quality level
 * derived from it. Fixed inputs pin exact results, while the score of the running machine can only
 * be held to a range.
 */
#include "platform/device/DeviceRating.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumi::platform {
namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

TEST(DeviceRatingTest, ScoresCoresMemoryAndRenderer) {
    struct Case {
        unsigned cores;
        std::uint64_t memory;
        std::string renderer;
        int score;
    };
    // The first and last rows share one core and 1 GiB. The last scores 0 without a renderer name,
    // so all 4 points of the first come from its renderer.
    const Case cases[] = {
        {1, kGiB, "Mesa Intel(R) UHD Graphics 620", 4},
        {2, 2 * kGiB, "AMD Radeon RX 6600", 6},
        {8, 16 * kGiB, "NVIDIA GeForce RTX 3060", 11},
        {64, 256 * kGiB, "NVIDIA GeForce RTX 4090", 12},
        // A software renderer draws on the CPU: at most 3 however big the machine.
        {64, 256 * kGiB, "llvmpipe (LLVM 15.0.6, 256 bits)", 3},
        {2, 4 * kGiB, "softpipe", 3},
        {1, kGiB, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceRating::Score(c.cores, c.memory, c.renderer), c.score) << c.cores << " " << c.renderer;
}

TEST(DeviceRatingTest, AutomaticLevelFollowsTheScoreBands) {
    // Indexed by score: level 1 starts at 4 and level 2 at 8, so a score of 7 still gives 1.
    const int expected[DeviceRating::kMaxScore + 1] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2};
    for (int score = 0; score <= DeviceRating::kMaxScore; ++score)
        EXPECT_EQ(DeviceRating::AutomaticLevel(score), expected[score]) << score;
    const int here = DeviceRating::ThisMachine("llvmpipe");
    EXPECT_GE(here, 0);
    EXPECT_LE(here, DeviceRating::kSoftwareRendererCap);
}

}  // namespace
}  // namespace lumi::platform
