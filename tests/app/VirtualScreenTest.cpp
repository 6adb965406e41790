/*
 * Drives the virtual screen the way a window would, with mouse, finger and key calls in screen
 * pixels, and checks what arrives in the engine's input and on a canvas button. The fixture tests
 * act through one chain: a call on the screen changes the input state at once, while an engine
 * step closes the frame, so the order of calls and steps is what they examine. The last test needs
 * no engine and checks only the arithmetic from window pixels to screen points.
 */
#include "app/VirtualScreen.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace lumi;
using engine::Input;
using engine::KeyCode;

namespace {

// A bare engine with a landscape canvas and one button in the screen's top-left quarter.
struct VirtualScreenTest : ::testing::Test {
    // Members are built in the order they are declared, and input below is taken from the engine,
    // so the engine has to stay above it.
    engine::Engine engine;
    engine::Canvas* canvas = engine::Canvas::Create("Canvas", {VirtualScreen::kWidth, VirtualScreen::kHeight});
    engine::Button* button = nullptr;
    int clicks = 0;
    VirtualScreen& screen = VirtualScreen::Current();
    Input& input = engine.GetInput();

    VirtualScreenTest() {
        auto* box =
            engine::RectTransform::Create("Button", canvas->gameObject()->GetComponent<engine::RectTransform>());
        // The button is placed through ToCanvas because the tests tap in screen pixels; their taps
        // stay within 10 pixels of this point, well inside a box of 100 by 60.
        box->anchoredPosition = VirtualScreen::ToCanvas({200.0f, 100.0f});
        box->sizeDelta = {100.0f, 60.0f};
        box->gameObject()->AddComponent<engine::Image>();
        button = box->gameObject()->AddComponent<engine::Button>();
        button->onClick.Subscribe([this] { ++clicks; });
    }
};

TEST_F(VirtualScreenTest, MouseAndFingerTapClickButASecondFingerMakesItAPinch) {
    screen.MouseButton({200.0f, 100.0f}, true);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Mouse0));
    EXPECT_EQ(input.pointerPosition(), glm::vec2(200.0f, 100.0f));
    // The release is 5 pixels off the press in both directions and still makes a click.
    screen.MouseButton({205.0f, 95.0f}, false);
    EXPECT_EQ(clicks, 1);

    screen.FingerDown(7, {190.0f, 110.0f});
    screen.FingerUp(7, {190.0f, 110.0f});
    EXPECT_EQ(clicks, 2);

    // Two fingers: the press turns into a pinch and clicks nothing.
    screen.FingerDown(1, {200.0f, 100.0f});
    screen.FingerDown(2, {300.0f, 100.0f});
    engine.Step(1.0f / 60);
    // Only finger 2 moves. The step above has closed the frame in which the fingers landed, so the
    // scale compares with the 100 pixels between them then: 200 / 100 = 2.
    screen.FingerMove(2, {400.0f, 100.0f});  // 100 -> 200 px apart
    EXPECT_FLOAT_EQ(input.pinchScale(), 2.0f);
    // The scale covers the whole frame, not the last move: the fingers are now at 300 and 400, so
    // it is 100 / 100 = 1 again.
    screen.FingerMove(1, {300.0f, 100.0f});  // 200 -> 100, in the same frame
    EXPECT_FLOAT_EQ(input.pinchScale(), 1.0f);
    screen.FingerUp(2, {400.0f, 100.0f});
    screen.FingerUp(1, {200.0f, 100.0f});
    EXPECT_EQ(clicks, 2);
    engine.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(input.pinchScale(), 1.0f);
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(VirtualScreenTest, TouchesGoThroughTheirPhasesFrameByFrame) {
    screen.FingerDown(3, {10.0f, 20.0f});
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, Input::TouchPhase::Began);
    screen.FingerMove(3, {15.0f, 20.0f});
    EXPECT_EQ(input.GetTouch(0).phase, Input::TouchPhase::Began);  // still the frame it began
    engine.Step(1.0f / 60);
    EXPECT_EQ(input.GetTouch(0).phase, Input::TouchPhase::Stationary);
    screen.FingerMove(3, {2000.0f, -50.0f});  // dragged off the edge: held at the edge
    EXPECT_EQ(input.GetTouch(0).phase, Input::TouchPhase::Moved);
    // Each axis is clamped by itself: x from 2000 to 1280, y from -50 to 0.
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(1280.0f, 0.0f));
    screen.FingerUp(3, {1280.0f, 0.0f});
    // A lifted finger stays listed as Ended until the next step, so that a frame can still see it.
    EXPECT_EQ(input.GetTouch(0).phase, Input::TouchPhase::Ended);
    engine.Step(1.0f / 60);
    EXPECT_EQ(input.touchCount(), 0);

    // Outside the screen or not a number, a finger goes nowhere; a lift never pressed is ignored.
    screen.FingerDown(4, {-1.0f, 10.0f});
    screen.FingerDown(5, {NAN, 10.0f});
    screen.FingerUp(6, {10.0f, 10.0f});
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(screen.fingersDown(), 0);
}

TEST_F(VirtualScreenTest, ArrowsAreTheHorizontalAxis) {
    screen.Key(KeyCode::RightArrow, true);
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
    screen.Key(KeyCode::LeftArrow, true);
    // Both arrows held cancel out, 1 - 1 = 0, and letting go of the right one leaves -1.
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    screen.Key(KeyCode::RightArrow, false);
    EXPECT_EQ(input.GetAxis("Horizontal"), -1.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(input.GetAxis("Nonsense"), 0.0f);
}

TEST(VirtualScreenWindow, WindowPixelsMapThroughTheLetterbox) {
    struct Case {
        glm::vec2 pixel;
        glm::ivec2 window;
        std::optional<glm::vec2> expected;
    };
    // The scale is the smaller of width / 1280 and height / 720, and what is left over is split
    // into two bars. For 1920x1080 it is 1.5, so 960 / 1.5 = 640; for 1280x1000 it is 1, with bars
    // of (1000 - 720) / 2 = 140. The far edge still belongs to the screen, and a window without
    // width has no mapping.
    const Case cases[] = {
        {{960.0f, 540.0f}, {1920, 1080}, glm::vec2(640.0f, 360.0f)},
        {{0.0f, 0.0f}, {1920, 1080}, glm::vec2(0.0f, 0.0f)},
        {{640.0f, 100.0f}, {1280, 1000}, std::nullopt},  // the bar above: 140 px
        {{640.0f, 140.0f}, {1280, 1000}, glm::vec2(640.0f, 0.0f)},
        {{100.0f, 360.0f}, {1600, 720}, std::nullopt},  // the bar at the left: 160 px
        {{1440.0f, 720.0f}, {1600, 720}, glm::vec2(1280.0f, 720.0f)},
        {{10.0f, 10.0f}, {0, 720}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<glm::vec2> got = VirtualScreen::FromWindow(c.pixel, c.window);
        // Stops the test on a mismatch, so that the line below never reads an empty expected
        // value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.pixel.x << "," << c.pixel.y;
        if (got) EXPECT_EQ(*got, *c.expected) << c.pixel.x << "," << c.pixel.y;
    }
}

}  // namespace
