/*
 * Runs tweens inside a real engine, advanced by hand in frames of a sixtieth of a second, and
 * checks where their targets end up. A tween is started by a static call, configured by chained
 * setters and then moved on by Engine::Step, so nothing changes until a test steps. Durations are
 * chosen to be whole numbers of frames, which lets the tests name the exact frame of a landing.
 * The tests cover landing, easing, delay, early ends, paths, the 2D switch and refused arguments.
 */
#include "engine/Easing.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Tween.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <limits>
#include <stdexcept>
#include <vector>

using namespace lumi::engine;

namespace {

// Thirty of these make the 0.5 seconds used by many tweens below.
constexpr float kFrame = 1.0f / 60.0f;

void Steps(Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(kFrame);
}

TEST(TweenTest, EveryKindLandsExactlyOnItsTargetAndCompletesOnce) {
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    // The offset tells local from world placement: at its local target, the child stands at x =
    // 10.7 in the world.
    parent->transform().localPosition = {10.0f, 0.0f, 0.0f};
    GameObject* mover = GameObject::Create("mover");
    GameObject* local = GameObject::Create("local");
    local->transform().SetParent(&parent->transform());
    GameObject* scaler = GameObject::Create("scaler");
    GameObject* turner = GameObject::Create("turner");
    GameObject* flyer = GameObject::Create("flyer");

    // Components such as 0.7 and 0.1 have no exact binary form, so computing start plus difference
    // can miss them by a rounding step. The exact comparisons below therefore demand the target
    // value itself at the end.
    const glm::vec3 moveTarget{1.3f, -2.7f, 0.1f};
    const glm::vec3 localTarget{0.7f, 0.3f, 0.0f};
    const glm::vec3 scaleTarget{0.7f, 0.7f, 0.7f};
    const glm::quat turnTarget = glm::angleAxis(1.1f, glm::normalize(glm::vec3(0.2f, 1.0f, 0.0f)));
    const glm::vec3 pathEnd{4.0f, 1.0f, 0.0f};
    float value = 0.0f;
    std::vector<int> completions(6, 0);

    Tween::MoveTo(mover->transform(), moveTarget, 0.5f)->OnComplete([&] { ++completions[0]; });
    Tween::MoveLocal(local->transform(), localTarget, 0.5f)->OnComplete([&] { ++completions[1]; });
    Tween::ScaleTo(scaler->transform(), scaleTarget, 0.5f)->OnComplete([&] { ++completions[2]; });
    Tween::RotateTo(turner->transform(), turnTarget, 0.5f)->OnComplete([&] { ++completions[3]; });
    Tween::Value(0.0f, 0.3f, 0.5f, [&](float v) { value = v; })->OnComplete([&] { ++completions[4]; });
    Tween::MovePath(flyer->transform(), {{0.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 0.0f}, pathEnd}, 0.5f)
        ->SetEase(EaseType::InOutQuad)
        ->OnComplete([&] { ++completions[5]; });

    // 29 frames are about 0.483 of 0.5 seconds, so nothing may have completed yet; the next frame
    // must finish all six.
    Steps(engine, 29);
    EXPECT_EQ(completions, std::vector<int>(6, 0));
    EXPECT_NE(mover->transform().position(), moveTarget);
    Steps(engine, 1);
    EXPECT_EQ(completions, std::vector<int>(6, 1));
    EXPECT_EQ(mover->transform().position(), moveTarget);
    EXPECT_EQ(local->transform().localPosition, localTarget);
    EXPECT_EQ(scaler->transform().localScale, scaleTarget);
    EXPECT_NEAR(glm::abs(glm::dot(turner->transform().rotation(), turnTarget)), 1.0f, 1e-6f);
    EXPECT_EQ(value, 0.3f);
    EXPECT_EQ(flyer->transform().position(), pathEnd);

    // Another full duration shows that completion does not repeat and that finished tweens have
    // removed themselves from their objects.
    Steps(engine, 30);
    EXPECT_EQ(completions, std::vector<int>(6, 1));
    for (GameObject* o : {mover, local, scaler, turner, flyer}) EXPECT_EQ(o->GetComponent<Tween>(), nullptr);
    EXPECT_EQ(GameObject::Find("Tween"), nullptr) << "a value tween's own object goes with it";
}

TEST(TweenTest, EasingShapesTheWayThere) {
    for (EaseType ease : {EaseType::Linear, EaseType::InQuad, EaseType::OutCubic, EaseType::InBack}) {
        Engine engine;
        GameObject* o = GameObject::Create("o");
        Tween::MoveTo(o->transform(), {2.0f, 0.0f, 0.0f}, 1.0f)->SetEase(ease);
        Steps(engine, 15);
        // 15 of 60 frames is a quarter of the way in time; Linear gives x = 0.5 here. The expected
        // value uses the same Easing::Evaluate, so this checks how the tween applies a curve, not
        // the curve's formula.
        EXPECT_NEAR(o->transform().position().x, 2.0f * Easing::Evaluate(ease, 0.25f), 1e-4f) << static_cast<int>(ease);
        Steps(engine, 30);
        EXPECT_NEAR(o->transform().position().x, 2.0f * Easing::Evaluate(ease, 0.75f), 1e-4f) << static_cast<int>(ease);
    }
}

TEST(TweenTest, DelayedTweenStartsFromWhereItsTargetIsThen) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    Tween* tween = Tween::MoveTo(o->transform(), {1.0f, 0.0f, 0.0f}, 1.0f)->SetDelay(0.5f);
    Steps(engine, 15);
    // Moved halfway through the delay. The start must be read when the delay ends, not when the
    // tween was created.
    o->transform().SetPosition({-1.0f, 0.0f, 0.0f});
    Steps(engine, 15);  // the delay is over
    EXPECT_NEAR(o->transform().position().x, -1.0f, 1e-4f);
    // Half of the one-second run from -1 to 1 gives 0; a start remembered from creation would give
    // 0.5.
    Steps(engine, 30);
    EXPECT_NEAR(o->transform().position().x, 0.0f, 1e-4f);
    // The delay does not count towards progress: a full second has passed, but only half of the
    // run.
    EXPECT_NEAR(tween->progress(), 0.5f, 1e-4f);

    engine.SetTimeScale(0.0f);  // paused game time holds the tween
    Steps(engine, 120);
    EXPECT_NEAR(o->transform().position().x, 0.0f, 1e-4f);
    engine.SetTimeScale(1.0f);
    Steps(engine, 30);
    EXPECT_EQ(o->transform().position().x, 1.0f);
}

TEST(TweenTest, DestroyedTargetOrKillEndsTheTweenWithoutCompletion) {
    Engine engine;
    GameObject* doomed = GameObject::Create("doomed");
    GameObject* owner = GameObject::Create("owner");
    GameObject* killed = GameObject::Create("killed");
    int completions = 0;
    int setterCalls = 0;
    Tween::ScaleTo(doomed->transform(), glm::vec3(2.0f), 0.5f)->OnComplete([&] { ++completions; });
    Tween::Value(*owner, 0.0f, 1.0f, 0.5f, [&](float) { ++setterCalls; })->OnComplete([&] { ++completions; });
    Tween* toKill = Tween::MoveTo(killed->transform(), {5.0f, 0.0f, 0.0f}, 0.5f)->OnComplete([&] { ++completions; });
    Tween::ScaleTo(killed->transform(), glm::vec3(3.0f), 0.5f)->OnComplete([&] { ++completions; });

    // Ten frames, about 0.17 of 0.5 seconds, leave all four tweens in mid-run when they are ended.
    Steps(engine, 10);
    Object::Destroy(doomed);
    Object::Destroy(owner);
    toKill->Kill();
    // Two tweens were started on this object and one is already killed, so only the scaling one is
    // left to count.
    EXPECT_EQ(Tween::KillAll(*killed), 1) << "the killed one is not counted again";
    const glm::vec3 stoppedAt = killed->transform().position();
    const int callsBefore = setterCalls;
    // One second is well past the planned end, so a tween that survived would have completed and
    // raised a counter.
    Steps(engine, 60);

    EXPECT_EQ(completions, 0);
    EXPECT_EQ(setterCalls, callsBefore);
    EXPECT_EQ(killed->transform().position(), stoppedAt);
    EXPECT_EQ(killed->GetComponent<Tween>(), nullptr);
}

TEST(TweenTest, PathGoesThroughItsMiddlePoint) {
    Engine engine;
    GameObject* gem = GameObject::Create("gem");
    const glm::vec3 start{0.0f, 0.0f, 0.0f};
    const glm::vec3 middle{50.0f, 40.0f, 0.0f};
    const glm::vec3 end{100.0f, 0.0f, 0.0f};
    Tween::MovePath(gem->transform(), {start, middle, end}, 0.5f);
    // Starts at the largest float so that the first sample replaces it.
    float closest = std::numeric_limits<float>::max();
    float highest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        engine.Step(kFrame);
        closest = std::min(closest, glm::distance(gem->transform().position(), middle));
        highest = std::max(highest, gem->transform().position().y);
    }
    EXPECT_LT(closest, 0.01f);
    // The bound works both ways. A quadratic Bezier that used the middle point as a mere control
    // point would peak at y = 20, not 40.
    EXPECT_NEAR(highest, middle.y, 1.0f) << "a curve through the point, not a detour far above it";
    EXPECT_EQ(gem->transform().position(), end);
}

TEST(TweenTest, TwoDimensionalModeKeepsPathsInTheScreenPlane) {
    Engine engine;
    Tween::Init2D(true);
    GameObject* gem = GameObject::Create("gem");
    // The z values differ on purpose: the first point's 5 must hold throughout, and the 9 and -3
    // must have no effect.
    Tween::MovePath(gem->transform(), {{0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 9.0f}, {2.0f, 0.0f, -3.0f}}, 0.5f);
    bool planar = true;
    for (int i = 0; i < 30; ++i) {
        engine.Step(kFrame);
        planar = planar && gem->transform().position().z == 5.0f;
    }
    EXPECT_TRUE(planar);
    EXPECT_EQ(gem->transform().position(), glm::vec3(2.0f, 0.0f, 5.0f));
}

// The 2D switch is reached without an engine object, so it could leak from one run into the next.
// The inner scope ends the first engine before the second begins.
TEST(TweenTest, NewEngineRunStartsInThreeDimensions) {
    {
        Engine engine;
        Tween::Init2D(true);
        EXPECT_TRUE(Tween::Is2D());
    }
    Engine engine;
    EXPECT_FALSE(Tween::Is2D());
}

TEST(TweenTest, BadArgumentsAreRefusedUpFront) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(Tween::MoveTo(o->transform(), {nan, 0.0f, 0.0f}, 1.0f), std::invalid_argument);
    EXPECT_THROW(Tween::ScaleTo(o->transform(), glm::vec3(1.0f), -1.0f), std::invalid_argument);
    // An all-zero quaternion has no length to normalize by, so it describes no rotation.
    EXPECT_THROW(Tween::RotateTo(o->transform(), glm::quat(0.0f, 0.0f, 0.0f, 0.0f), 1.0f), std::invalid_argument);
    EXPECT_THROW(Tween::MovePath(o->transform(), {{1.0f, 0.0f, 0.0f}}, 1.0f), std::invalid_argument);
    EXPECT_THROW(Tween::Value(0.0f, 1.0f, nan, [](float) {}), std::invalid_argument);
    // The refusals must come before a component is added, or a half-built tween would stay on the
    // object.
    EXPECT_EQ(o->GetComponent<Tween>(), nullptr);

    // No time at all lands on the next frame.
    int completions = 0;
    // Zero is a valid duration, unlike the negative one above, and still completes exactly once.
    Tween::MoveTo(o->transform(), {3.0f, 0.0f, 0.0f}, 0.0f)->OnComplete([&] { ++completions; });
    engine.Step(kFrame);
    EXPECT_EQ(o->transform().position().x, 3.0f);
    EXPECT_EQ(completions, 1);
}

}  // namespace
