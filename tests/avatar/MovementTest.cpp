/*
 * Sends Lumi through the house and checks where she stops, which way she faces and which walk and
 * notice lines are reported. An accepted MoveToLocation raises isAvatarMoving, and the tests step
 * frames until it drops or a time limit passes. Positions are mostly compared on the X and Z floor
 * plane, with a tolerance of 0.25 for arrival.
 */
#include "avatar/AvatarFixture.h"
#include "engine/Animator.h"
#include "engine/NavMeshAgent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <sstream>

namespace lumi::testing {
namespace {

using ::testing::ElementsAre;

class MovementTest : public AvatarFixture {
protected:
    glm::vec3 Where() const { return lumi->transform().position(); }
    // Angle about the Y axis in radians, 0 along +Z and growing towards +X: a forward of (1, 0, 0)
    // gives atan2(1, 0), which is 90 degrees.
    float Yaw() const {
        glm::vec3 f = lumi->transform().forward();
        return std::atan2(f.x, f.z);
    }
    // The one reported line starting with `prefix`, read as the floor point "X Z" after it.
    glm::vec2 ReportedPoint(const std::string& prefix) const {
        // The match is by prefix, so "[walk] " also takes in "[walk] arrived" lines. With that
        // prefix the point has to be read before she arrives, or two lines are found.
        const std::vector<std::string> found = Reported(prefix);
        EXPECT_EQ(found.size(), 1u) << prefix;
        // NaN makes every later comparison false, so a missing line also fails the caller's
        // distance checks.
        glm::vec2 point{std::numeric_limits<float>::quiet_NaN()};
        if (found.empty()) return point;
        std::istringstream in(found.front().substr(prefix.size()));
        in >> point.x >> point.y;
        // Being at the end of the input shows that nothing follows the two numbers: "0 2" passes,
        // "0 2 x" does not.
        EXPECT_TRUE(in && in.eof()) << found.front();
        return point;
    }
};

TEST_F(MovementTest, WalksAroundTheTableToItsPoint) {
    // Lumi starts at (0, -2); the table fills x -1.2..1.2, z -0.6..0.6.
    ASSERT_TRUE(movement->MoveToLocation(glm::vec3(0.0f, 0.0f, 2.0f), false));
    EXPECT_TRUE(movement->isAvatarMoving);
    EXPECT_THAT(Reported("[walk]"), ElementsAre("[walk] 0 2"));
    // Start and target both have x 0, so the straight line would cross the table. Only the largest
    // sideways distance seen on the way can show the detour.
    float widest = 0.0f;
    bool walkingState = false;
    auto* animator = lumi->GetComponent<engine::Animator>();
    ASSERT_TRUE(StepUntil(
        [&] {
            widest = std::max(widest, std::abs(Where().x));
            walkingState =
                walkingState || (animator->GetCurrentStateName(0) == "Movement" && animator->GetBool("Walking"));
            // Both axes must be inside at once to count: at her start of (0, -2) x is within the
            // table's width, but z is clear of it.
            EXPECT_FALSE(std::abs(Where().x) < 1.2f && std::abs(Where().z) < 0.6f) << "inside the table";
            return !movement->isAvatarMoving;
        },
        20.0));
    EXPECT_TRUE(walkingState);
    EXPECT_GT(widest, 1.2f) << "went round the table";
    const glm::vec2 arrived = ReportedPoint("[walk] arrived ");
    EXPECT_LT(glm::distance(arrived, glm::vec2(Where().x, Where().z)), 0.01f) << "where she stands";
    EXPECT_TRUE(Reported("[notice]").empty());
    EXPECT_LT(glm::distance(glm::vec2(Where().x, Where().z), glm::vec2(0.0f, 2.0f)), 0.25f);
    EXPECT_FALSE(animator->GetBool("Walking"));
    EXPECT_TRUE(lumi->GetComponent<engine::NavMeshAgent>()->isStopped);
}

// One bad coordinate is enough, even the height, as in the second call. Each refusal warns once,
// starts no walk and reports no walk line.
TEST_F(MovementTest, NotANumberIsRefused) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(movement->MoveToLocation(glm::vec3(nan, 0.0f, 1.0f), true));
    EXPECT_FALSE(movement->MoveToLocation(glm::vec3(0.0f, std::numeric_limits<float>::infinity(), 1.0f), true));
    EXPECT_FALSE(movement->isAvatarMoving);
    EXPECT_EQ(WarningsContaining("not a number"), 2);
    EXPECT_TRUE(Reported("[walk]").empty());
}

TEST_F(MovementTest, FarOutsideTheHouseWalksToTheNearestReachablePoint) {
    // Far enough that a search grown to reach it from the house would never end.
    ASSERT_TRUE(movement->MoveToLocation(glm::vec3(1e9f, 0.0f, -1e9f), false));
    EXPECT_EQ(WarningsContaining("cannot be reached"), 1);
    const glm::vec2 nearest = ReportedPoint("[notice] walking to the nearest reachable point ");
    EXPECT_EQ(ReportedPoint("[walk] "), nearest);
    EXPECT_TRUE(Reported("[walk] arrived").empty());
    ASSERT_TRUE(StepUntil([&] { return !movement->isAvatarMoving; }, 20.0));
    // The target lies far towards +X and -Z, so she should end near that corner of the house but
    // still inside these bounds.
    EXPECT_LT(Where().x, 5.0f);
    EXPECT_GT(Where().z, -4.0f);
    EXPECT_GT(Where().x, 3.5f) << "as far towards the corner as the house allows";
    EXPECT_LT(glm::distance(ReportedPoint("[walk] arrived "), nearest), 0.25f);
}

// The targets lie on opposite sides of her start, so ending near x 3 shows that the second one
// won. The Walking flag must already be down when the second call returns.
TEST_F(MovementTest, ASecondWalkReplacesTheFirst) {
    ASSERT_TRUE(movement->MoveToLocation(glm::vec3(-3.0f, 0.0f, -2.0f), false));
    Frames(20);
    ASSERT_TRUE(movement->MoveToLocation(glm::vec3(3.0f, 0.0f, -2.0f), false));
    EXPECT_FALSE(lumi->GetComponent<engine::Animator>()->GetBool("Walking")) << "a moment of not walking";
    ASSERT_TRUE(StepUntil([&] { return !movement->isAvatarMoving; }, 20.0));
    EXPECT_NEAR(Where().x, 3.0f, 0.25f);
}

// The last argument decides whether the event fires: the call with false leaves the count at 0,
// the one with true brings it to 1.
TEST_F(MovementTest, StopEventAsksTheHouseEventsToStopFirst) {
    int stops = 0;
    movement->onStopAllEvents.Subscribe([&] { ++stops; });
    movement->MoveToLocation(glm::vec3(1.0f, 0.0f, -2.0f), false);
    EXPECT_EQ(stops, 0);
    movement->MoveToLocation(glm::vec3(1.0f, 0.0f, -2.0f), true);
    EXPECT_EQ(stops, 1);
}

TEST_F(MovementTest, TargetWithinReachWalksOneFrameThenStops) {
    ASSERT_TRUE(movement->MoveToLocation(Where() + glm::vec3(0.1f, 0.0f, 0.0f), false));
    // With this run and the wait below, she has about 0.2 s in all to finish.
    engine->Run(0.1, 1.0f / 60.0f);
    ASSERT_TRUE(StepUntil([&] { return !movement->isAvatarMoving; }, 0.1));
}

TEST_F(MovementTest, ArrivalTurnsAlongTheTargetOrSnapsToALookTarget) {
    auto* spot = engine::GameObject::Create("spot");
    spot->transform().SetPosition({2.0f, 0.0f, -2.5f});
    // A quarter turn about Y points the spot's forward along +X, so without a look target she
    // should end at a yaw of 90 degrees, give or take about one.
    spot->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    ASSERT_TRUE(movement->MoveToLocation(spot->transform(), nullptr, false));
    ASSERT_TRUE(StepUntil([&] { return !movement->isAvatarMoving; }, 10.0));
    EXPECT_NEAR(Yaw(), glm::radians(90.0f), 0.02f);

    auto* lamp = engine::GameObject::Create("lamp");
    lamp->transform().SetPosition({-2.0f, 0.0f, -2.0f});
    // The spot is the same as before, but the lamp now sets the final direction instead of the
    // spot's own rotation.
    ASSERT_TRUE(movement->MoveToLocation(spot->transform(), &lamp->transform(), false));
    // Already there: she stands, arrives, and faces the lamp at once.
    auto facesLamp = [&] {
        // From the spot the lamp lies at about (-4, 0.5), a yaw near -83 degrees. She still faces
        // about 90, so the check before stepping must be false.
        glm::vec3 to = lamp->transform().position() - Where();
        return std::abs(Yaw() - std::atan2(to.x, to.z)) < 0.02f;
    };
    EXPECT_FALSE(facesLamp());
    ASSERT_TRUE(StepUntil(facesLamp, 0.3));
    // The turn comes before the end of the move: she already faces the lamp while the flag is
    // still up.
    EXPECT_TRUE(movement->isAvatarMoving) << "the 0.2 s turn wait is still under way";
    ASSERT_TRUE(StepUntil([&] { return !movement->isAvatarMoving; }, 0.5));
}

TEST_F(MovementTest, StopEndsAWalkAtOnce) {
    movement->MoveToLocation(glm::vec3(3.0f, 0.0f, -2.0f), false);
    Frames(30);
    movement->StopAvatarMoving();
    EXPECT_FALSE(movement->isAvatarMoving);
    // Clearing the flag is not enough. Over the next 60 frames, one second, she may drift by less
    // than 0.05.
    glm::vec3 stopped = Where();
    Frames(60);
    EXPECT_LT(glm::distance(stopped, Where()), 0.05f);
}

}  // namespace
}  // namespace lumi::testing
