/*
 * Compares the world values a transform hands out with ones recomputed from its local fields.
 * Composed and ComposedRotation climb the parent chain on each call and store nothing, so they
 * serve as the reference. The first test changes a three-level chain step by step, through field
 * writes and setters; the second moves a child between two parents and back to the root. World
 * values are read before a change, so that a stale cache shows up as a mismatch.
 */
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace lumi::engine {
namespace {

// The world matrix composed afresh from the public fields, for comparison with the cached one.
glm::mat4 Composed(const Transform& t) {
    // Scale acts on a point first, then rotation, then translation, so a transform's own scale
    // does not stretch its own position.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation) *
                            glm::scale(glm::mat4(1.0f), t.localScale);
    return t.parent() ? Composed(*t.parent()) * local : local;
}

// Multiplied as quaternions rather than taken from the matrix: once mid is scaled unevenly, the
// matrix columns no longer hold a pure rotation.
glm::quat ComposedRotation(const Transform& t) {
    return t.parent() ? ComposedRotation(*t.parent()) * t.localRotation : t.localRotation;
}

void ExpectNear(const glm::mat4& a, const glm::mat4& b, const char* when) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << when << " [" << c << "][" << r << "]";
}

void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* when) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << when;
}

struct TransformTest : ::testing::Test {
    Engine engine;
    Transform& Make(const char* name, Transform* parent = nullptr) {
        Transform& t = GameObject::Create(name)->transform();
        if (parent) t.SetParent(parent, false);
        return t;
    }
};

// Every change below is made after the chain's world values were read (and so cached).
TEST_F(TransformTest, CachedWorldValuesFollowEveryChangeAboveAndAtTheTransform) {
    Transform& root = Make("root");
    Transform& mid = Make("mid", &root);
    Transform& leaf = Make("leaf", &mid);
    // Leaf starts near (1.96, 3, 4.76): its offset of 2 along z, turned by mid's 0.5 radians, adds
    // about (0.96, 0, 1.76) to (1, 3, 3).
    root.localPosition = {1, 2, 3};
    mid.localRotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    mid.localPosition = {0, 1, 0};
    leaf.localPosition = {0, 0, 2};

    // The changes pile up: a later case starts from the state the earlier ones left, so their
    // order matters.
    const struct {
        const char* what;
        void (*change)(Transform& root, Transform& mid, Transform& leaf);
    } cases[] = {
        {"root moved", [](Transform& r, Transform&, Transform&) { r.localPosition.x += 4; }},
        {"root turned", [](Transform& r, Transform&, Transform&) { r.localRotation = glm::angleAxis(1.0f, glm::vec3(1, 0, 0)); }},
        {"mid scaled", [](Transform&, Transform& m, Transform&) { m.localScale = {2, 1, 0.5f}; }},
        {"mid moved through SetPosition", [](Transform&, Transform& m, Transform&) { m.SetPosition({-3, 0, 1}); }},
        {"leaf turned through SetRotation",
         [](Transform&, Transform&, Transform& l) { l.SetRotation(glm::angleAxis(-0.7f, glm::vec3(0, 0, 1))); }},
        {"root moved back", [](Transform& r, Transform&, Transform&) { r.localPosition = {1, 2, 3}; }},
    };
    for (const auto& c : cases) {
        (void)leaf.LocalToWorld();
        (void)leaf.rotation();
        c.change(root, mid, leaf);
        ExpectNear(leaf.LocalToWorld(), Composed(leaf), c.what);
        ExpectNear(mid.LocalToWorld(), Composed(mid), c.what);
        ExpectNear(leaf.position(), glm::vec3(Composed(leaf)[3]), c.what);
        ExpectNear(leaf.forward(), ComposedRotation(leaf) * glm::vec3(0, 0, 1), c.what);
    }
    ExpectNear(leaf.position(), glm::vec3(Composed(leaf)[3]), "read twice, unchanged");
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlaceOrTheLocalOneAsAsked) {
    Transform& a = Make("a");
    Transform& b = Make("b");
    a.localPosition = {5, 0, 0};
    b.localPosition = {0, 0, -5};
    b.localRotation = glm::angleAxis(1.2f, glm::vec3(0, 1, 0));
    Transform& child = Make("child", &a);
    child.localPosition = {1, 0, 0};
    const glm::vec3 atA = child.position();
    const glm::quat turnedA = child.rotation();
    ExpectNear(atA, {6, 0, 0}, "under a");

    // Keeping the world place needs new local values: (6, 0, 0) seen from b is about (-2.49, 0,
    // 7.40).
    child.SetParent(&b, true);
    ExpectNear(child.position(), atA, "world position stays");
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(glm::abs(glm::dot(child.rotation(), turnedA)), 1.0f, 1e-5f) << "world rotation stays";
    ExpectNear(child.LocalToWorld(), Composed(child), "after a reparent that keeps the world place");

    child.SetParent(&a, false);
    (void)child.position();
    child.SetParent(&b, false);
    ExpectNear(child.LocalToWorld(), Composed(child), "local values kept under the new parent");
    // The child's cache was just filled under b, so this write must invalidate it through the new
    // parent link.
    b.localPosition.y = 3;
    ExpectNear(child.position(), glm::vec3(Composed(child)[3]), "the new parent moved");
    a.localPosition.y = 7;
    ExpectNear(child.position(), glm::vec3(Composed(child)[3]), "the old parent moving no longer moves it");

    child.SetParent(nullptr, false);
    ExpectNear(child.LocalToWorld(), Composed(child), "at the root again");
    ExpectNear(child.position(), child.localPosition, "at the root again");
}

}  // namespace
}  // namespace lumi::engine
