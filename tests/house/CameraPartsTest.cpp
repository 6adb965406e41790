/*
 * Tests the camera's orbit, its shake and the touch gestures, each on an engine of its own. Orbit
 * and shake are driven by stepping the engine and reading transforms back. Gestures are driven by
 * hand: touches are set on the input, a frame is run, and callbacks append to a list whose order
 * is checked at the end.
 */
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "house/CameraRotation.h"
#include "house/CameraShake.h"
#include "house/TouchGestures.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumi::testing {
namespace {

TEST(CameraPartsTest, ASwipeOrbitsTheCameraAboutHerAndButtonsKeepTurningIt) {
    engine::Engine engine;
    auto* lumi = engine::GameObject::Create("Lumi");
    lumi->transform().SetPosition({1.0f, 0.0f, 1.0f});
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->transform().SetPosition({1.0f, 0.0f, -1.0f});
    auto* rotation = engine::GameObject::Create("Rotation")->AddComponent<CameraRotation>();
    rotation->target = lumi;
    rotation->TargetCamera = camera;
    // The camera starts 2 units from the target, at offset (0, 0, -2). A quarter turn takes the
    // offset to (-2, 0, 0), which puts the camera at (-1, 0, 1) with the distance unchanged.
    rotation->SwipeCamera(90.0f, 0.0f);
    EXPECT_NEAR(camera->transform().position().x, -1.0f, 1e-4f);
    EXPECT_NEAR(camera->transform().position().z, 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(camera->transform().position(), lumi->transform().position()), 2.0f, 1e-4f);

    rotation->RotateLeft();
    engine.Run(1.0, 0.1f);
    rotation->RotateLeftEnd();
    // The angle of the offset from the target at (1, 0, 1). After the swipe it was atan2(-2, 0) =
    // -90 degrees, so one second of turning gives about -110 or -70.
    const float turned = glm::degrees(std::atan2(camera->transform().position().x - 1.0f,
                                                 camera->transform().position().z - 1.0f));
    // Taking the absolute value leaves the direction of the turn open; only its speed is checked.
    EXPECT_NEAR(std::abs(turned - (-90.0f)), 20.0f, 0.5f) << "20 degrees a second";
    EXPECT_NEAR(glm::distance(camera->transform().position(), lumi->transform().position()), 2.0f, 1e-3f);
}

TEST(CameraPartsTest, AShakeMovesTheCameraForItsTimeAndPutsItBack) {
    engine::Engine engine;
    auto* object = engine::GameObject::Create("Camera");
    object->transform().localPosition = {0.0f, 1.0f, 0.0f};
    auto* shake = object->AddComponent<CameraShake>();
    shake->shakeDuration = 0.5f;
    shake->SetEnabled(false);
    shake->SetEnabled(true);  // records where it rests
    shake->shakecamera();
    float farthest = 0.0f;
    // Twenty steps of 1/60 s last about 0.33 s, which is inside the 0.5 s shake, so the object is
    // still being moved throughout the loop.
    for (int i = 0; i < 20; ++i) {
        engine.Step(1.0f / 60);
        farthest = std::max(farthest, glm::distance(object->transform().localPosition, glm::vec3(0, 1, 0)));
        // The offset from rest may never exceed shakeAmount; the small margin allows for float
        // rounding.
        EXPECT_LE(farthest, shake->shakeAmount + 1e-4f);
    }
    EXPECT_GT(farthest, 0.0f);
    engine.Run(1.0, 1.0f / 60);
    EXPECT_FALSE(shake->shaketrue);
    // Compared exactly, so the resting position has to be restored as recorded and not merely
    // approached.
    EXPECT_EQ(object->transform().localPosition, glm::vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(shake->shakeDuration, 0.5f) << "ready for the next shake";
}

TEST(CameraPartsTest, GesturesTellTapsFromDragsPinchesAndSwipes) {
    engine::Engine engine;
    auto& input = engine.GetInput();
    TouchGestures gestures;
    std::vector<std::string> seen;
    gestures.onRelease = [&](glm::vec2, bool moved) { seen.push_back(moved ? "drag end" : "tap"); };
    gestures.onSwipe = [&](glm::vec2 d) { seen.push_back("swipe " + std::to_string(int(d.x))); };
    gestures.onPinch = [&](TouchGestures::State s, float m) {
        // Pinch callbacks in other states are dropped, so the list gets an entry only while the
        // pinch is under way. A factor of 1.5 is logged as 150.
        if (s == TouchGestures::State::Executing) seen.push_back("pinch " + std::to_string(int(m * 100)));
    };
    float now = 0.0f;
    // Touches set before one call belong to the same frame. The gestures have to read the input
    // before EndFrame closes that frame.
    auto frame = [&] {
        gestures.Frame(input, now += 1.0f / 60);
        input.EndFrame();
    };
    using Phase = engine::Input::TouchPhase;
    // Down and up in one frame still taps.
    input.SetTouch(1, {10, 10}, Phase::Began);
    input.SetTouch(1, {10, 10}, Phase::Ended);
    frame();
    input.SetTouch(1, {10, 10}, Phase::Began);
    frame();
    // Moving from x = 10 to 110 gives the swipe of 100, and marks the touch as moved so that its
    // release is a drag end and not a tap.
    input.SetTouch(1, {110, 10}, Phase::Moved);
    frame();
    input.SetTouch(1, {110, 10}, Phase::Ended);
    frame();
    input.SetTouch(1, {10, 10}, Phase::Began);
    input.SetTouch(2, {50, 10}, Phase::Began);
    input.AddPinch(1.5f);
    frame();
    input.SetTouch(1, {10, 10}, Phase::Ended);
    input.SetTouch(2, {50, 10}, Phase::Ended);
    frame();
    // Lifting both pinching fingers in one frame gives a single drag end, and no tap although
    // neither finger moved.
    EXPECT_EQ(seen, (std::vector<std::string>{"tap", "swipe 100", "drag end", "pinch 150", "drag end"}));
}

}  // namespace
}  // namespace lumi::testing
