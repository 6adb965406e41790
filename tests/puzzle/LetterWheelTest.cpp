/*
 * Checks the letter wheel: where its slots lie, how a saved or seeded order is applied, shuffling,
 * and the text form of an order. Load comes first, since an order is a list of indexes into the
 * loaded word.
 */
#include "puzzle/LetterWheel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumi {
namespace {

TEST(LetterWheelTest, FiveSlotsStartAtTheTopAndGoRoundCounterClockwise) {
    LetterWheel wheel;
    wheel.Load(u"abcde");
    // Five slots lie 360 / 5 = 72 degrees apart: 90, 162, 234, 306, then 378 - 360 = 18.
    const double expected[] = {90, 162, 234, 306, 18};
    for (int k = 0; k < 5; ++k) {
        const glm::vec2 at = wheel.SlotOffset(k, 100.0f);
        EXPECT_NEAR(at.x, 100.0 * std::cos(expected[k] * M_PI / 180.0), 1e-3) << k;
        EXPECT_NEAR(at.y, 100.0 * std::sin(expected[k] * M_PI / 180.0), 1e-3) << k;
    }
}

TEST(LetterWheelTest, ASavedOrderIsKeptOnlyWhenItFitsTheWord) {
    LetterWheel wheel;
    wheel.Load(u"own");
    // The slots take letters 2, 0 and 1 of own: n, o, w.
    wheel.SetOrder(std::vector<int>{2, 0, 1}, 7);
    EXPECT_EQ(wheel.PanWord(), "NOW");
    // Too short, repeated or out of range: the seeded order instead, the same for the same seed.
    for (const std::vector<int>& bad : {std::vector<int>{0, 1}, {0, 0, 1}, {0, 1, 3}}) {
        LetterWheel a, b;
        a.Load(u"tinsree");
        b.Load(u"tinsree");
        a.SetOrder(bad, 55);
        b.SetOrder(std::nullopt, 55);
        EXPECT_EQ(a.indexes(), b.indexes());
    }
}

TEST(LetterWheelTest, ShuffleAlwaysChangesTheOrderOfTwoOrMoreLetters) {
    std::mt19937 random(3);
    LetterWheel wheel;
    // Two letters have just two orders, so a shuffle must swap them each time.
    wheel.Load(u"ab");
    for (int i = 0; i < 5; ++i) {
        const auto before = wheel.indexes();
        wheel.Shuffle(random);
        EXPECT_NE(wheel.indexes(), before);
    }
    LetterWheel one;
    one.Load(u"a");
    // One letter has no other order, so the call must return with it unchanged.
    one.Shuffle(random);
    EXPECT_EQ(one.indexes(), std::vector<int>{0});
}

TEST(LetterWheelTest, OrderTextRoundTripsAndRejectsAnythingElse) {
    EXPECT_EQ(LetterWheel::OrderText({2, 0, 1}), "2|0|1");
    EXPECT_EQ(LetterWheel::ParseOrder("2|0|1"), (std::vector<int>{2, 0, 1}));
    for (const char* bad : {"", "1||2", "a|1", "1|2|", " 1"}) EXPECT_FALSE(LetterWheel::ParseOrder(bad)) << bad;
}

}  // namespace
}  // namespace lumi
