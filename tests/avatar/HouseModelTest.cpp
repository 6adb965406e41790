/*
 * Checks that the loaded house scene holds the named objects with meshes to draw, the right
 * parents and tags, and a main camera that looks at Lumi. AvatarFixture has the scene ready before
 * the test body runs, so the test finds objects by name and inspects their components.
 */
#include "avatar/AvatarFixture.h"
#include "engine/Camera.h"
#include "engine/MeshRenderer.h"

#include <gtest/gtest.h>

namespace lumi::testing {
namespace {

using HouseModelTest = AvatarFixture;

TEST_F(HouseModelTest, TheLayoutsObjectsAreBuiltAndDrawnByTheModel) {
    auto* floor = engine::GameObject::Find("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->tag, "Ground");
    for (const char* name : {"Floor", "WallNorth", "Table", "Sofa", "Plant_1", "JackInTheBox", "JackInTheBoxDoll", "LadyBug",
                             "GoldLadyBug", "Cat_Body", "Cat_Tail"}) {
        // A missing object or renderer ends the whole test here, since the lines after each
        // assertion use the pointer.
        auto* object = engine::GameObject::Find(name);
        ASSERT_NE(object, nullptr) << name;
        auto* renderer = object->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << name;
        EXPECT_TRUE(renderer->mesh && !renderer->mesh->indices.empty()) << name;
    }
    EXPECT_EQ(engine::GameObject::Find("JackInTheBoxDoll")->transform().parent()->gameObject()->name, "JackInTheBox");
    EXPECT_EQ(engine::GameObject::Find("LadyBug")->tag, "LadyBug");
    for (const char* name : {"FlyAwayPos", "FlyPosParent", "LandPosParent", "YogaSpot", "DanceSpot", "WalkingPoint_1",
                             "ShylyTarget", "ChatFaceCamera", "Cat"})
        EXPECT_NE(engine::GameObject::Find(name), nullptr) << name;
    auto* view = engine::GameObject::Find("CameraView_Sofa");
    ASSERT_NE(view, nullptr);
    auto* ring = view->transform().Find("Ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_NE(ring->gameObject()->GetComponent<engine::MeshRenderer>(), nullptr);

    // Until an orbiting camera comes, the house is seen from its anchor, looking at her.
    auto* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->gameObject()->name, "HouseCamera");
    // The aim is 1.2 above her origin, not at her feet. Between unit vectors the dot product is
    // the cosine of the angle, so more than 0.99 means the camera points within about 8 degrees of
    // her.
    const glm::vec3 toLumi = glm::normalize(lumi->transform().position() + glm::vec3(0.0f, 1.2f, 0.0f) - camera->transform().position());
    EXPECT_GT(glm::dot(camera->transform().forward(), toLumi), 0.99f);
}

}  // namespace
}  // namespace lumi::testing
