#include "RenderFixture.h"

#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "engine/SkinnedMeshRenderer.h"

using namespace lumi::engine;

namespace {

// A flat square in the XY plane, `size` wide, centred at `centre`.
void AddSquare(Mesh& mesh, glm::vec3 centre, float size) {
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    const float h = size * 0.5f;
    for (glm::vec2 corner : {glm::vec2(-h, -h), glm::vec2(h, -h), glm::vec2(h, h), glm::vec2(-h, h)}) {
        mesh.positions.push_back(centre + glm::vec3(corner, 0.0f));
        mesh.normals.emplace_back(0.0f, 0.0f, 1.0f);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

struct MeshDrawTest : RenderFixture {
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        MakeCamera();
    }
};

TEST_F(MeshDrawTest, TheRenderersColourShowsWhereTheMeshIsAndTheMeshIsUploadedOnce) {
    auto mesh = std::make_shared<Mesh>();
    AddSquare(*mesh, glm::vec3(0.0f), 1.0f);
    auto* drawn = GameObject::Create("Square")->AddComponent<MeshRenderer>();
    drawn->mesh = mesh;

    drawn->color = {1.0f, 0.0f, 0.0f, 1.0f};
    Draw();
    const Ink red = Find(Reddish);
    ASSERT_GT(red.count, 1000);
    // The square sits in the middle of the screen and nowhere else.
    EXPECT_NEAR(red.centreX(), 640, 3);
    EXPECT_NEAR(red.centreY(), 360, 3);
    EXPECT_EQ(Find(NotWhite).count, red.count);
    EXPECT_TRUE(Reddish(At(640, 360)));
    EXPECT_FALSE(NotWhite(At(640, 100)));

    drawn->color = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw();
    EXPECT_TRUE(Bluish(At(640, 360)));
    EXPECT_EQ(Find(Reddish).count, 0);
    EXPECT_NEAR(Find(Bluish).count, red.count, red.count / 50);
    EXPECT_EQ(renderer->scene().Uploads(), 1u);

    // Vertex colours multiply with it; a disabled renderer or an inactive object draws nothing.
    drawn->color = glm::vec4(1.0f);
    auto coloured = std::make_shared<Mesh>(*mesh);
    coloured->colors.assign(coloured->positions.size(), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    drawn->mesh = coloured;
    Draw();
    EXPECT_TRUE(Bluish(At(640, 360)));
    drawn->SetEnabled(false);
    Draw();
    EXPECT_EQ(Find(NotWhite).count, 0);
    drawn->SetEnabled(true);
    drawn->gameObject()->SetActive(false);
    Draw();
    EXPECT_EQ(Find(NotWhite).count, 0);
}

TEST_F(MeshDrawTest, AMorphMovesItsVerticesOnlyAndItsWeightIsClampedWhenDrawn) {
    // Two squares; the morph lifts the left one by one unit and leaves the right one alone.
    auto mesh = std::make_shared<Mesh>();
    AddSquare(*mesh, {-1.0f, 0.0f, 0.0f}, 0.8f);
    AddSquare(*mesh, {1.0f, 0.0f, 0.0f}, 0.8f);
    Mesh::MorphTarget lift{"mouth_open", std::vector<glm::vec3>(mesh->positions.size(), glm::vec3(0.0f)), {}};
    for (int i = 0; i < 4; ++i) lift.positionDeltas[i] = {0.0f, 1.0f, 0.0f};
    mesh->morphs.push_back(lift);
    auto* drawn = GameObject::Create("Face")->AddComponent<SkinnedMeshRenderer>();
    drawn->mesh = mesh;
    drawn->color = {1.0f, 0.0f, 0.0f, 1.0f};

    auto halves = [&] { return std::pair{Find(Reddish, 0, 0, 640), Find(Reddish, 640, 0, 1280)}; };
    Draw();
    const auto [left0, right0] = halves();
    ASSERT_GT(left0.count, 500);
    EXPECT_NEAR(left0.centreY(), right0.centreY(), 2);

    struct Case {
        float weight;
        float share;  // of the full lift
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{5000.0f, 1.0f}, Case{-3.0f, 0.0f}}) {
        SCOPED_TRACE(c.weight);
        ASSERT_TRUE(drawn->SetMorphWeight("mouth_open", c.weight));
        Draw();
        const auto [left, right] = halves();
        // One unit at 5 m with a 60 degree view is about 125 px on a 720 px screen.
        EXPECT_NEAR(left0.centreY() - left.centreY(), 125.0 * c.share, 12);
        EXPECT_NEAR(left.count, left0.count, left0.count / 20);
        EXPECT_EQ(right.minX, right0.minX);
        EXPECT_EQ(right.minY, right0.minY);
        EXPECT_EQ(right.count, right0.count);
    }
    EXPECT_FLOAT_EQ(drawn->morphWeights[0], -3.0f);  // the stored value stays as set
}

TEST_F(MeshDrawTest, ASkinnedMeshFollowsItsBoneAndALostBoneLeavesItBound) {
    auto mesh = std::make_shared<Mesh>();
    AddSquare(*mesh, glm::vec3(0.0f), 1.0f);
    mesh->joints.assign(4, glm::uvec4(0));
    mesh->weights.assign(4, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    auto* root = GameObject::Create("Lumi");
    auto* bone = GameObject::Create("hips");
    bone->transform().SetParent(&root->transform(), false);
    auto* drawn = root->AddComponent<SkinnedMeshRenderer>();
    drawn->mesh = mesh;
    drawn->color = {0.0f, 0.0f, 1.0f, 1.0f};
    drawn->bones = {Ref<GameObject>(bone)};
    drawn->inverseBindMatrices = {glm::mat4(1.0f)};

    Draw();
    const Ink bound = Find(Bluish);
    ASSERT_GT(bound.count, 1000);

    bone->transform().localPosition = {1.0f, 0.0f, 0.0f};
    Draw();
    const Ink moved = Find(Bluish);
    EXPECT_NEAR(moved.centreX() - bound.centreX(), 125, 12);
    EXPECT_NEAR(moved.centreY(), bound.centreY(), 2);

    // The skin is taken relative to the renderer's object: moving both moves the mesh once.
    root->transform().localPosition = {0.0f, 1.0f, 0.0f};
    Draw();
    const Ink both = Find(Bluish);
    EXPECT_NEAR(both.centreX(), moved.centreX(), 2);
    EXPECT_NEAR(bound.centreY() - both.centreY(), 125, 12);

    // A bone that scales the skin to nothing collapses it: the joint matrices really apply.
    bone->transform().localScale = glm::vec3(0.0f);
    Draw();
    EXPECT_LT(Find(Bluish).count, 10);

    Object::Destroy(bone);
    Draw();
    const Ink lost = Find(Bluish);
    EXPECT_NEAR(lost.count, bound.count, bound.count / 20);
    EXPECT_NEAR(lost.centreX(), bound.centreX(), 2);
}

}  // namespace
