/*
 * Places simple colliders in an Engine's world and checks what PhysicsWorld answers and what the
 * colliders report. Ray and overlap queries are asked directly and need no frame, whereas contact
 * and trigger callbacks are checked after Frame has advanced the engine by one step. Objects are
 * moved between frames by setting their position, so each callback sequence follows from where the
 * shapes stand at each step.
 */
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PhysicsWorld.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumi::engine {
namespace {

class PhysicsWorldTest : public ::testing::Test {
protected:
    // Builds a collider whose sphere radius and box half-size are both 0.5, so distances in the
    // tests can be added up by hand. The fields are written after AddComponent, hence the closing
    // ShapeChanged, which tells the collider that its shape differs from the one it was added
    // with.
    Collider* Make(const std::string& name, Collider::Shape shape, glm::vec3 at, int layer = 0, bool trigger = false,
                   bool moves = false) {
        auto* object = GameObject::Create(name);
        object->layer = layer;
        object->transform().SetPosition(at);
        auto* collider = object->AddComponent<Collider>();
        collider->shape = shape;
        collider->radius = 0.5f;
        collider->halfExtents = glm::vec3(0.5f);
        collider->isTrigger = trigger;
        collider->moves = moves;
        collider->ShapeChanged();
        return collider;
    }
    void Frame() { engine.Step(1.0f / 60.0f); }

    Engine engine;
};

TEST_F(PhysicsWorldTest, ARayMeetsTheNearestColliderOfItsMaskWithPointAndNormal) {
    auto* nearBox = Make("near", Collider::Shape::Box, {0, 0, 5}, 3);
    Make("far", Collider::Shape::Sphere, {0, 0, 10});
    auto& world = PhysicsWorld::Current();
    // The direction has length 2, yet the distance below is in world units: the box centred at 5
    // has its front face at 4.5.
    auto hit = world.Raycast({0, 0, 0}, {0, 0, 2}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, nearBox);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);

    // Masked out, the nearer one lets the ray through; short of both, nothing is hit.
    hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, ~PhysicsWorld::LayerBit(3));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject()->name, "far");
    // The nearest surface is at 4.5, beyond this limit of 4.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 4.0f));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 100.0f)) << "no direction";
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, NAN));

    // Gone or disabled colliders are out of the world.
    nearBox->SetEnabled(false);
    // Disabling counts at once, without a frame in between.
    EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f)->collider->gameObject()->name, "far");
    Object::Destroy(GameObject::Find("far"));
    // Destroy is followed by a frame before the object is expected to be gone.
    Frame();
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f));
    // The disabled box is not counted either, although its object still exists.
    EXPECT_EQ(world.ColliderCount(), 0u);
}

TEST_F(PhysicsWorldTest, TriggersBlockNoRayUnlessAskedAndOverlapsFindWhatTouches) {
    Make("zone", Collider::Shape::Box, {0, 0, 3}, 0, true);
    Make("wall", Collider::Shape::Box, {0, 0, 6});
    auto& world = PhysicsWorld::Current();
    EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f)->collider->gameObject()->name, "wall");
    EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, PhysicsWorld::kAllLayers, true)->collider->gameObject()->name,
              "zone");

    Make("capsule", Collider::Shape::Capsule, {2.9f, 0, 0});
    // The capsule's side reaches back to 2.9 - 0.5 = 2.4, inside the radius of 3.
    auto found = world.OverlapSphere({0, 0, 0}, 3.0f);
    ASSERT_EQ(found.size(), 1u) << "the wall is 5.5 away and the zone a trigger";
    EXPECT_EQ(found[0]->gameObject()->name, "capsule");
    // The zone's near face is at 2.5, so it joins the capsule once triggers are asked for.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 3.0f, PhysicsWorld::kAllLayers, true).size(), 2u);
    EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1.0f).empty());
}

TEST_F(PhysicsWorldTest, TriggersReportEnterStayAndExitAndSolidsTheirFirstTouch) {
    auto* zone = Make("zone", Collider::Shape::Box, {0, 0, 0}, 0, true);
    auto* mover = Make("mover", Collider::Shape::Sphere, {5, 0, 0}, 0, false, true);
    auto* post = Make("post", Collider::Shape::Box, {-5, 0, 0});
    std::vector<std::string> seen;
    zone->onTriggerEnter = [&](Collider& other) { seen.push_back("enter " + other.gameObject()->name); };
    zone->onTriggerStay = [&](Collider& other) { seen.push_back("stay " + other.gameObject()->name); };
    zone->onTriggerExit = [&](Collider& other) { seen.push_back("exit " + other.gameObject()->name); };
    int contacts = 0;
    // Counts only touches with the post, so a report about another collider would not blur the
    // result.
    mover->onContact = [&](Collider& other) { contacts += other.gameObject()->name == "post"; };

    Frame();
    EXPECT_TRUE(seen.empty());
    mover->transform().SetPosition({0.2f, 0, 0});
    Frame();
    Frame();
    // Leaves the zone and lands in the post, which spans x from -5.5 to -4.5, in a single move.
    mover->transform().SetPosition({-4.6f, 0, 0});
    Frame();
    Frame();
    // The frame of entry reports no stay; that comes with the second frame inside.
    EXPECT_EQ(seen, (std::vector<std::string>{"enter mover", "stay mover", "exit mover"}));
    EXPECT_EQ(contacts, 1) << "one report for a touch that lasts";
    (void)post;
}

// Shapes of half-size 0.5 (the capsule 2 tall, upright): a touch is reported just inside
// the sum of their reaches and not just outside it.
TEST_F(PhysicsWorldTest, ContactsAreReportedJustWhenTheShapesMeet) {
    using S = Collider::Shape;
    // Reach is the centre distance at which the two shapes just touch along the direction. An
    // upright capsule reaches 1 upwards and 0.5 sideways, so with a sphere of 0.5 the reach is 1.5
    // along y but 1 along x.
    const struct {
        S still, mover;
        glm::vec3 direction;
        float reach;
    } cases[] = {
        {S::Sphere, S::Sphere, {1, 0, 0}, 1.0f}, {S::Box, S::Sphere, {1, 0, 0}, 1.0f},
        {S::Box, S::Box, {0, 0, 1}, 1.0f},       {S::Capsule, S::Sphere, {1, 0, 0}, 1.0f},
        {S::Capsule, S::Sphere, {0, 1, 0}, 1.5f}, {S::Capsule, S::Box, {0, 1, 0}, 1.5f},
        {S::Capsule, S::Capsule, {0, 0, 1}, 1.0f},
    };
    int n = 0;
    for (const auto& c : cases)
        for (const float gap : {-0.05f, 0.05f}) {
            const std::string name = std::to_string(n++);
            // Pairs stand 100 apart along z, so those left over from earlier rounds cannot touch
            // the new one.
            const glm::vec3 at(0, 0, 100.0f * static_cast<float>(n));
            Make("still" + name, c.still, at);
            auto* mover = Make("mover" + name, c.mover, at + c.direction * (c.reach + gap), 0, false, true);
            int contacts = 0;
            mover->onContact = [&contacts](Collider&) { ++contacts; };
            Frame();
            EXPECT_EQ(contacts, gap < 0.0f ? 1 : 0)
                << "shapes " << static_cast<int>(c.still) << " and " << static_cast<int>(c.mover) << ", gap " << gap;
            // The callback refers to this round's local counter, while the mover stays in the
            // world and takes part in later frames; it has to be detached before the counter goes
            // out of scope.
            mover->onContact = nullptr;
        }
}

TEST_F(PhysicsWorldTest, ACollidersReportsAreOnlyAboutTheLayersItListensTo) {
    auto* zone = Make("zone", Collider::Shape::Box, {0, 0, 0}, 0, true);
    // Limits whom the zone hears about, not whom it overlaps: the stranger on layer 3 is inside it
    // from the start.
    zone->listensTo = PhysicsWorld::LayerBit(8);
    auto* stranger = Make("stranger", Collider::Shape::Sphere, {0.2f, 0, 0}, 3, false, true);
    auto* her = Make("her", Collider::Shape::Sphere, {5, 0, 0}, 8, false, true);
    std::vector<std::string> seen;
    zone->onTriggerEnter = [&](Collider& other) { seen.push_back("zone: " + other.gameObject()->name); };
    // The stranger listens to every layer: the pair is tested for its sake alone.
    stranger->onTriggerEnter = [&](Collider& other) { seen.push_back("stranger: " + other.gameObject()->name); };

    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"stranger: zone"}));
    seen.clear();
    her->transform().SetPosition({-0.2f, 0, 0});
    Frame();
    // The stranger is still inside, so it gets no second enter. The two spheres now overlap as
    // well, 0.4 apart against a reach of 1, but both are solid and so cause no trigger report.
    EXPECT_EQ(seen, (std::vector<std::string>{"zone: her"}));
}

}  // namespace
}  // namespace lumi::engine
