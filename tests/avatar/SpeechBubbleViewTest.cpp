/*
 * Shows bubbles through a SayBehaviour in front of a fixed camera and checks the UI panels its
 * view makes for them. The fixture owns the engine, the avatar and the camera; a test calls Show,
 * steps frames so that the view catches up, then looks the panel up by its bubble. Screen bubbles
 * have set places, while others follow the avatar's projected position.
 */
#include "avatar/SayBehaviour.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace lumi {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct SpeechBubbleViewTest : ::testing::Test {
    engine::Engine engine;
    engine::GameObject* lumi = engine::GameObject::Create("Lumi");
    // Members initialise in declaration order, so lumi must stay above the component added to it.
    SayBehaviour* say = lumi->AddComponent<SayBehaviour>();

    SpeechBubbleViewTest() {
        auto* camera = engine::GameObject::Create("Main Camera");
        camera->tag = "MainCamera";
        camera->transform().localPosition = {0.0f, 1.5f, 4.0f};
        camera->AddComponent<engine::Camera>()->LookAt({0.0f, 1.5f, 0.0f});
    }
    // Rounds to whole frames: 0.5 s gives 30. The added 0.5 keeps a quotient such as 29.999 from
    // losing a frame in the cast.
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) engine.Step(kFrame);
    }
    // Null once the view has no panel for the bubble, which is how the tests see that one is gone.
    engine::RectTransform* Panel(const SpeechBubble& bubble) {
        auto* object = say->view().PanelOf(bubble);
        return object ? object->GetComponent<engine::RectTransform>() : nullptr;
    }
};

TEST_F(SpeechBubbleViewTest, ScreenBubblesSitAtTheirPlaceAtSixTenthsAndFadeInTheirLastSecond) {
    auto top = say->Show("Hello there!", SpeechbubbleType::TOP_2D, 3.0f);
    Run(0.5f);
    auto* panel = Panel(*top);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->anchoredPosition, glm::vec2(0.0f, SpeechBubbleView::kTopY));
    auto* background = panel->gameObject()->GetComponent<engine::Image>();
    auto* text = panel->gameObject()->GetComponentInChildren<engine::Text>();
    ASSERT_TRUE(background && text);
    EXPECT_EQ(text->text, "Hello there!");
    EXPECT_FLOAT_EQ(background->color.a, 0.6f);
    EXPECT_FALSE(background->raycastTarget) << "a bubble must not swallow taps";
    // 2.5 s of 3 s have passed, so half of the 0.6 opacity is left: 0.3.
    Run(2.0f);  // half a second left
    EXPECT_NEAR(background->color.a, 0.3f, 0.02f);
    EXPECT_NEAR(text->color.a, 0.3f, 0.02f);

    // A bottom bubble replaces it, at the bottom.
    auto bottom = say->Show("Down here", SpeechbubbleType::BOTTOM_2D, 2.0f);
    Run(kFrame);
    EXPECT_EQ(Panel(*top), nullptr);
    ASSERT_NE(Panel(*bottom), nullptr);
    EXPECT_EQ(Panel(*bottom)->anchoredPosition.y, SpeechBubbleView::kBottomY);
    Run(2.1f);
    EXPECT_EQ(Panel(*bottom), nullptr);
}

TEST_F(SpeechBubbleViewTest, OtherBubblesFloatOverHerHeadAsSheMoves) {
    auto bubble = say->Show("Look!", SpeechbubbleType::THINKING, 5.0f);
    Run(0.1f);
    auto* panel = Panel(*bubble);
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->anchoredPosition.x, 0.0f, 1.0f);
    EXPECT_GT(panel->anchoredPosition.y, 0.0f) << "over her head, which is at the screen's centre height";
    EXPECT_FLOAT_EQ(panel->gameObject()->GetComponent<engine::Image>()->color.a, 1.0f);
    lumi->transform().localPosition = {1.0f, 0.0f, 0.0f};
    Run(0.1f);
    EXPECT_GT(panel->anchoredPosition.x, 100.0f);
    // Far off to the side, it stays whole on the screen.
    lumi->transform().localPosition = {40.0f, 0.0f, 0.0f};
    Run(0.1f);
    // Positions count from the centre of a 1280 wide screen, so half the panel's width must fit
    // inside 640.
    EXPECT_LE(panel->anchoredPosition.x, (1280.0f - SpeechBubbleView::kWidth) / 2.0f);
    // Behind the camera it is not shown.
    lumi->transform().localPosition = {0.0f, 0.0f, 10.0f};
    // The camera stands at z = 4 and looks towards the origin, so z = 10 is behind it.
    Run(0.1f);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
}

}  // namespace
}  // namespace lumi
