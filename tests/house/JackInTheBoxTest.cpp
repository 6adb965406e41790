/*
 * Raises tap events in a loaded house and reads the reported lines to show that only a tap on the
 * doll starts the open and close cycle. The doll is looked up after loading, and its rest height
 * is kept before the first tap so that both the spring up and the return can be measured against
 * it.
 */
#include "house/JackInTheBox.h"

#include "house/HouseEventsFixture.h"
#include "house/ObjectTapped.h"

#include <gtest/gtest.h>

using namespace lumi;

namespace {

class JackInTheBoxTest : public lumi::testing::HouseEventsFixture {};

TEST_F(JackInTheBoxTest, ATapOnTheDollPlaysTheBoxOnceThroughToItsClose) {
    LoadHouse();
    engine::GameObject* doll = engine::GameObject::Find("JackInTheBoxDoll");
    ASSERT_TRUE(doll);
    const glm::vec3 rest = doll->transform().localPosition;
    engine->Events().Raise(ObjectTapped{"Cat", "Cat", {}});
    engine->Events().Raise(ObjectTapped{"JackInTheBox", "Toy", {}});  // the box itself is not the doll
    Frames(2);
    EXPECT_TRUE(Reported("[jack]").empty());

    engine->Events().Raise(ObjectTapped{JackInTheBox::kDollName, "Toy", {}});
    Seconds(0.3);
    EXPECT_GT(doll->transform().localPosition.y, rest.y + 0.1f);               // sprung up
    // The exact lists below hold one open and one playing line, so this tap must not start a
    // second run.
    engine->Events().Raise(ObjectTapped{JackInTheBox::kDollName, "Toy", {}});  // while open: let go
    ASSERT_TRUE(StepUntil([&] { return !Reported("[jack] closed").empty(); }, 5.0));
    EXPECT_EQ(Reported("[jack]"), (std::vector<std::string>{"[jack] open", "[jack] closed"}));
    EXPECT_EQ(Reported("[timeline] JackInTheBox"),
              (std::vector<std::string>{"[timeline] JackInTheBox playing", "[timeline] JackInTheBox ended"}));
    EXPECT_NEAR(doll->transform().localPosition.y, rest.y, 1e-4f);  // back in its place
    EXPECT_EQ(log->Count(engine::LogLevel::Message, "Jack Box Animation Started"), 1);
}

}  // namespace
