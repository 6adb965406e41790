/*
 * Drives an agent over a baked floor frame by frame and checks its path, speed, turning, stopping
 * and refusal of bad destinations. The fixture bakes a room, places the agent and steps the engine
 * in fixed time slices, so expected distances and angles follow from frame counts. A walking
 * helper collects what must hold in each frame, such as never entering the box. A last test
 * without the fixture covers an agent that has no usable mesh.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/NavMeshAgent.h"
#include "engine/NavMeshSurface.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <memory>

using namespace lumi::engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Covers x 4.5 to 5.5 and z 1 to 5, which leaves a gap of 1 m at either end of the 6 m deep room.
// The yaw is 0, so InsideBox can compare axes directly.
const NavMeshBuildInput::Box kBox{{5.0f, 0.5f, 3.0f}, {0.5f, 0.5f, 2.0f}, 0.0f};

bool InsideBox(const glm::vec3& p) {
    // Height is ignored, and a point exactly on a side counts as outside.
    return std::abs(p.x - kBox.center.x) < kBox.halfExtents.x && std::abs(p.z - kBox.center.z) < kBox.halfExtents.z;
}

float YawDegrees(const Transform& t) {
    const glm::vec3 f = t.forward();
    // 0 degrees looks along +Z and 90 along +X: a forward of (1, 0, 0) gives atan2(1, 0), a
    // quarter turn.
    return glm::degrees(std::atan2(f.x, f.z));
}

// A 10 x 6 m room, optionally with a box across its middle, and an agent standing in it.
class NavMeshAgentTest : public testing::Test {
protected:
    void Build(bool withBox, glm::vec3 start) {
        NavMeshBuildInput input;
        input.AddFloorRectangle({0.0f, 0.0f}, {10.0f, 6.0f});
        if (withBox) input.obstacles.push_back(kBox);
        // The mesh is baked before the agent exists, so SetDestination can be called right after
        // Build.
        GameObject::Create("floor")->AddComponent<NavMeshSurface>()->Bake(input);
        GameObject* lumi = GameObject::Create("Lumi");
        lumi->transform().SetPosition(start);
        agent = lumi->AddComponent<NavMeshAgent>();
        agent->speed = 2.0f;
        agent->acceleration = 8.0f;
        agent->angularSpeed = 360.0f;
    }

    // Steps until the agent has stopped near its path's end or the time is up.
    int WalkUntilArrived(float seconds, bool& enteredBox, bool& remainingGrew) {
        // Returns the number of frames taken, or -1 when time runs out. The two flags are only
        // ever raised, never cleared, so the caller must pass them in as false.
        float lastRemaining = agent->remainingDistance();
        const int frames = static_cast<int>(seconds / kFrame);
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
            enteredBox = enteredBox || InsideBox(agent->transform().position());
            // The small margin keeps rounding from counting as growth.
            remainingGrew = remainingGrew || agent->remainingDistance() > lastRemaining + 1e-4f;
            lastRemaining = agent->remainingDistance();
            // Distance alone is not enough: an agent within its stopping distance may still be
            // moving.
            if (lastRemaining <= agent->stoppingDistance + 1e-4f && glm::length(agent->velocity()) == 0.0f)
                return i + 1;
        }
        return -1;
    }

    Engine engine;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavMeshAgentTest, WalksAroundTheBoxToItsPoint) {
    Build(true, {1.0f, 0.0f, 3.0f});
    agent->stoppingDistance = 0.1f;
    const glm::vec3 target{9.0f, 0.0f, 3.0f};
    ASSERT_TRUE(agent->SetDestination(target));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    // The straight line is 8 m. Round the box with 0.25 m of clearance it is about 3.95 + 1.5 +
    // 3.95 = 9.4 m, so 8.5 tells the two apart.
    EXPECT_GT(agent->remainingDistance(), 8.5f) << "the way round is longer than the straight line";

    engine.Step(kFrame);
    // One frame from rest gives 8 / 60, about 0.13 m/s, far below the top speed of 2.
    EXPECT_NEAR(glm::length(agent->velocity()), agent->acceleration * kFrame, 1e-3f) << "sets off from rest";

    bool enteredBox = false;
    bool remainingGrew = false;
    const int frames = WalkUntilArrived(10.0f, enteredBox, remainingGrew);
    ASSERT_GT(frames, 0) << "never arrived";
    EXPECT_FALSE(enteredBox);
    EXPECT_FALSE(remainingGrew);
    EXPECT_LE(glm::distance(agent->transform().position(), target), agent->stoppingDistance + 0.1f);
    // 8.5 m at 2 m/s takes at least 4.25 s.
    EXPECT_GE(frames * kFrame, 8.5f / agent->speed) << "never faster than its speed";
    EXPECT_GT(agent->transform().forward().x, 0.5f) << "faces the way it went";

    const glm::vec3 stoodAt = agent->transform().position();
    for (int i = 0; i < 30; ++i) engine.Step(kFrame);
    // Compared exactly, so even a slight drift after arrival fails.
    EXPECT_EQ(agent->transform().position(), stoodAt);
}

TEST_F(NavMeshAgentTest, UnreachablePointsWalkToTheNearestReachableOne) {
    Build(true, {1.0f, 0.0f, 3.0f});
    ASSERT_TRUE(agent->SetDestination({5.1f, 0.0f, 3.0f}));  // inside the box
    // The near side is at x 5.5, and the agent's centre keeps another 0.25 m away from it.
    const glm::vec3 behindBox{5.75f, 0.0f, 3.0f};
    // destination() gives the reachable point the agent settled on, not the one that was asked
    // for.
    EXPECT_NEAR(glm::distance(agent->destination(), behindBox), 0.0f, 0.1f);
    bool enteredBox = false;
    bool remainingGrew = false;
    ASSERT_GT(WalkUntilArrived(10.0f, enteredBox, remainingGrew), 0);
    EXPECT_FALSE(enteredBox);
    EXPECT_NEAR(glm::distance(agent->transform().position(), behindBox), 0.0f, 0.1f);

    ASSERT_TRUE(agent->SetDestination({9.9f, 0.0f, 8.0f}));  // off the floor
    // The room's corner (10, 6) moved in by 0.25 m on both axes.
    EXPECT_NEAR(glm::distance(agent->destination(), glm::vec3(9.75f, 0.0f, 5.75f)), 0.0f, 0.1f);
}

TEST_F(NavMeshAgentTest, TurnsTowardsItsWayAtItsAngularSpeed) {
    Build(false, {2.0f, 0.0f, 3.0f});
    agent->angularSpeed = 90.0f;
    ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 3.0f}));  // a quarter turn to the right of +Z
    // Half a second at 90 degrees per second makes 45.
    for (int i = 0; i < 30; ++i) engine.Step(kFrame);
    EXPECT_NEAR(YawDegrees(agent->transform()), 45.0f, 0.5f);
    // Another full second would reach 135 degrees if the turn did not end at the direction of
    // travel.
    for (int i = 0; i < 60; ++i) engine.Step(kFrame);
    EXPECT_NEAR(YawDegrees(agent->transform()), 90.0f, 0.5f) << "and no further";

    // The new destination lies behind the agent, so any rotation still applied would show at once.
    agent->updateRotation = false;
    ASSERT_TRUE(agent->SetDestination({2.0f, 0.0f, 3.0f}));
    for (int i = 0; i < 30; ++i) engine.Step(kFrame);
    EXPECT_NEAR(YawDegrees(agent->transform()), 90.0f, 0.5f);
}

TEST_F(NavMeshAgentTest, NonFiniteDestinationsAreRefusedKeepingThePath) {
    Build(false, {2.0f, 0.0f, 3.0f});
    ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 3.0f}));
    // Read back from the agent, so the later check compares with the point it actually settled on.
    const glm::vec3 destination = agent->destination();
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(agent->SetDestination({nan, 0.0f, 1.0f}));
    // Height counts too: a single infinite component is enough for a refusal.
    EXPECT_FALSE(agent->SetDestination({1.0f, std::numeric_limits<float>::infinity(), 1.0f}));
    Log::RemoveSink(sink);
    EXPECT_EQ(sink->Count(LogLevel::Warning, "not a finite point"), 2);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->destination(), destination);
}

TEST_F(NavMeshAgentTest, StoppedAgentHoldsAndResetDropsThePath) {
    Build(false, {2.0f, 0.0f, 3.0f});
    ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 3.0f}));
    for (int i = 0; i < 30; ++i) engine.Step(kFrame);
    agent->isStopped = true;
    // Taken without a Step in between, so the exact comparison below allows no gliding to a halt.
    const glm::vec3 heldAt = agent->transform().position();
    const float remaining = agent->remainingDistance();
    for (int i = 0; i < 30; ++i) engine.Step(kFrame);
    EXPECT_EQ(agent->transform().position(), heldAt);
    EXPECT_EQ(agent->remainingDistance(), remaining);
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
    agent->isStopped = false;
    // Clearing the flag is enough to go on; the path was kept and needs no new SetDestination.
    engine.Step(kFrame);
    EXPECT_LT(agent->remainingDistance(), remaining);

    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    // Zero is also what an agent without a path reports, so zero alone does not mean it has
    // arrived; hasPath tells the two apart.
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    const glm::vec3 restAt = agent->transform().position();
    engine.Step(kFrame);
    EXPECT_EQ(agent->transform().position(), restAt);
}

// Covers both a scene with no surface at all and one whose surface holds no mesh yet. Either way
// SetDestination returns false and does not throw.
TEST(NavMeshAgentWithoutMeshTest, HasNoPathAnywhere) {
    Engine engine;
    NavMeshAgent* agent = GameObject::Create("Lumi")->AddComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->SetDestination({1.0f, 0.0f, 1.0f}));
    GameObject::Create("floor")->AddComponent<NavMeshSurface>();  // never baked
    EXPECT_FALSE(agent->SetDestination({1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(agent->hasPath());
}

}  // namespace
