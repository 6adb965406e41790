/*
 * Tests two sources of speech: a group whose members speak in turn, and furniture that Lumi
 * remarks on when she is near. Both load the house first and then advance simulated time, reading
 * visible bubbles or the fixture's reported lines. The second test also changes the active scene
 * and back, to show that remarks depend on it.
 */
#include "house/ConversationGroup.h"

#include "house/HouseEventsFixture.h"
#include "house/InteractiveObject.h"

#include "engine/Scene.h"

#include <gtest/gtest.h>

using namespace lumi;

namespace {

class ConversationGroupTest : public lumi::testing::HouseEventsFixture {};

TEST_F(ConversationGroupTest, BubblesTakeTurnsRoundAndRound) {
    LoadHouse();
    auto* a = engine::GameObject::Create("A")->AddComponent<SayBehaviour>();
    auto* b = engine::GameObject::Create("B")->AddComponent<SayBehaviour>();
    auto* group = engine::GameObject::Create("Group")->AddComponent<ConversationGroup>();
    group->timeBetweenSpeak = 2.0f;
    group->conversationObjects = {{"one", SpeechbubbleType::NORMAL, a}, {"two", SpeechbubbleType::THINKING, b}};
    // Gives the newest visible bubble's text, or an empty string when there is none, since back()
    // on an empty list is undefined.
    auto shown = [](SayBehaviour* say) {
        return say->Visible().empty() ? std::string() : say->Visible().back()->text();
    };
    // Time adds up across these waits: nothing yet at 1.9 s, the first speaker at 2.1 s and the
    // second at 4.1 s, each just after a turn that falls every 2 s.
    Seconds(1.9);
    EXPECT_EQ(shown(a), "");
    Seconds(0.2);
    EXPECT_EQ(shown(a), "one");
    EXPECT_EQ(shown(b), "");
    Seconds(2.0);
    EXPECT_EQ(shown(b), "two");
    EXPECT_EQ(b->Visible().back()->type(), SpeechbubbleType::THINKING);
    // This brings the clock to 10.1 s. Turns at 6, 8 and 10 s go to the first, second and first
    // speaker.
    Seconds(6.0);  // past both bubbles' life, and round again: "one" is back
    EXPECT_EQ(shown(a), "one");
}

TEST_F(ConversationGroupTest, LumiRemarksOnANearbyObjectWithOneOfItsDescriptionsAndMarksIt) {
    LoadHouse();
    auto* table = engine::GameObject::Find("Table");
    ASSERT_TRUE(table);
    auto* remark = table->GetComponent<InteractiveObject>();
    ASSERT_TRUE(remark);
    ASSERT_TRUE(StepUntil([&] { return !Reported("[say]").empty(); }, 2.0));  // she starts 2 m from it
    // Cuts off the six characters of the "[say] " prefix to leave the bare remark, which must be
    // one of the table's descriptions.
    const std::string said = Reported("[say]")[0].substr(6);
    EXPECT_NE(std::find(remark->ObjectDescription.begin(), remark->ObjectDescription.end(), said),
              remark->ObjectDescription.end())
        << said;
    EXPECT_TRUE(remark->InteractiveState());
    // Behind the menu (another scene active) she says nothing of it.
    ASSERT_TRUE(StepUntil([&] { return !speech->isAvatarSpeaking; }, 10.0));
    remark->SetInteractiveState(false);
    // Kept so that the same scene can be made active again further down.
    engine::Scene* house = engine->Scenes().GetActiveScene();
    engine->Scenes().RegisterScene("Elsewhere", [](engine::SceneBuildSteps&) {});
    ASSERT_TRUE(engine->Scenes().SetActiveScene(&engine->Scenes().LoadScene("Elsewhere", true)));
    EXPECT_TRUE(remark->InteractiveState());
    // Counted after the scene change, so that the next second can be compared with it.
    const auto remarks = Reported("[say]").size();
    Seconds(1.0);
    EXPECT_EQ(Reported("[say]").size(), remarks);
    engine->Scenes().SetActiveScene(house);
    EXPECT_TRUE(StepUntil([&] { return Reported("[say]").size() > remarks; }, 1.0));  // in the house again
    auto* silent = engine::GameObject::Create("Bare")->AddComponent<InteractiveObject>();
    // An object without descriptions has nothing to choose from, and asking it must not set its
    // mark.
    EXPECT_EQ(silent->SelectDesciption(), "");
    EXPECT_FALSE(silent->InteractiveState());  // nothing said, nothing marked
}

}  // namespace
