/*
 * Checks how a mood reaches the aura and the wind. SetNewMoodColor sets the wind and the target
 * colour at once; the aura then follows frame by frame, and the wind drops to a breeze when its
 * time is up. The last test covers the ear morphs.
 */
#include "avatar/AuraEffect.h"
#include "avatar/AuraLight.h"
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarFixture.h"
#include "avatar/WindZone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumi::testing {
namespace {

using ::testing::ElementsAre;

class MoodTest : public AvatarFixture {
protected:
    WindZone& Wind() { return *mood->wind; }
};

// Each frame closes 1/60 of the remaining gap: red goes from 0 to about 0.0167, then to about
// 0.0331. After some 600 more frames less than 0.0001 of the gap is left.
TEST_F(MoodTest, AuraGlidesTowardsTheMoodColourByTheSmoothFractionPerFrame) {
    mood->smooth = 1.0f;
    mood->SetNewMoodColor(255, 0, 0, 17, 0.0f, 0.0f);
    EXPECT_THAT(Reported("[mood]"), ElementsAre("[mood] 255 0 0 17 wind 0 0"));
    Frames(1);
    float red = mood->effect1->color.r;
    EXPECT_NEAR(red, 1.0f / 60.0f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(mood->effect1->color.r, red + (1.0f - red) / 60.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mood->effect1->color.a, 1.0f) << "alpha is kept";

    engine->Run(10.0, 1.0f / 60.0f);
    for (AuraEffect* effect : {mood->effect1.Get(), mood->effect2.Get()}) {
        EXPECT_GT(effect->color.r, 0.99f);
        EXPECT_EQ(effect->appliedColor(), effect->color);
        ASSERT_NE(effect->Light(), nullptr);
        EXPECT_EQ(effect->Light()->color, effect->color);
    }
}

TEST_F(MoodTest, ChannelsOutsideTheRangeAreClamped) {
    mood->SetNewMoodColor(999, -5, 128, 255, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(mood->rValue, 1.0f);
    EXPECT_FLOAT_EQ(mood->gValue, 0.0f);
    EXPECT_FLOAT_EQ(mood->bValue, 128.0f / 255.0f);
}

// Strength 50 gives a windMain of 1 and strength 100 gives 2. The checks at 1.9 s and 2.1 s lie on
// either side of the 2 s wind time.
TEST_F(MoodTest, WindBlowsForItsTimeThenFallsToTheBreeze) {
    mood->SetNewMoodColor(0, 0, 0, 0, 50.0f, 2.0f);
    EXPECT_FLOAT_EQ(Wind().windMain, 1.0f);
    EXPECT_FLOAT_EQ(Wind().windTurbulence, 1.0f);
    engine->Run(1.9, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Wind().windMain, 1.0f);
    engine->Run(0.2, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Wind().windMain, 0.1f);

    mood->SetNewMoodColor(0, 0, 0, 0, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(Wind().windMain, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Wind().windMain, 0.1f) << "a time of 0 resets in the next frame";
}

// The first wind is due to end at 5 s, the second, set at 1 s, at 6 s. The check at 5.05 s falls
// between them, so the breeze there comes from the first.
TEST_F(MoodTest, AnEarlierWindEndsALaterOne) {
    mood->SetNewMoodColor(0, 0, 0, 0, 25.0f, 5.0f);
    engine->Run(1.0, 1.0f / 60.0f);
    mood->SetNewMoodColor(0, 0, 0, 0, 100.0f, 5.0f);
    EXPECT_FLOAT_EQ(Wind().windMain, 2.0f);
    engine->Run(4.05, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Wind().windMain, 0.1f) << "five seconds after the first mood";
}

TEST_F(MoodTest, ElfEarsAreSetShortlyAfterStart) {
    auto* character = lumi->GetComponent<AvatarCharacter>();
    EXPECT_FLOAT_EQ(character->GetMorph("PHMEarsElf"), 0.0f);
    engine->Run(0.25, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(character->GetMorph("G2F_EarElfMid"), 15.9f);
    EXPECT_FLOAT_EQ(character->GetMorph("G2F_EarElfShort"), 20.5f);
    EXPECT_FLOAT_EQ(character->GetMorph("PHMEarsElf"), 37.0f);
    EXPECT_FLOAT_EQ(character->GetMorph("PHMEarsElfLong"), 35.6f);
    EXPECT_FLOAT_EQ(character->GetMorph("G2F_ElfElfln"), 52.8f);
}

}  // namespace
}  // namespace lumi::testing
