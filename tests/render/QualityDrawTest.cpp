#include "RenderFixture.h"

#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"

using namespace lumi::engine;

namespace {

// A red triangle whose long edge runs at a slant across the middle of the screen.
struct QualityDrawTest : RenderFixture {
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        MakeCamera();
        auto mesh = std::make_shared<Mesh>();
        mesh->positions = {{-1.5f, -1.0f, 0.0f}, {1.5f, -0.7f, 0.0f}, {-1.2f, 1.1f, 0.0f}};
        mesh->normals.assign(3, glm::vec3(0.0f, 0.0f, 1.0f));
        mesh->indices = {0, 1, 2};
        auto* drawn = GameObject::Create("Slant")->AddComponent<MeshRenderer>();
        drawn->mesh = mesh;
        drawn->color = {1.0f, 0.0f, 0.0f, 1.0f};
    }

    // Pixels neither the triangle's red nor the white behind it: the blended edge.
    int Blended() const {
        return Find([](Pixel p) {
                   const bool red = p.r > 240 && p.g < 15 && p.b < 15;
                   const bool white = p.r > 240 && p.g > 240 && p.b > 240;
                   return !red && !white;
               })
            .count;
    }
};

TEST_F(QualityDrawTest, EachLevelDrawsTheSamePictureAtItsOwnCost) {
    Draw();
    const Ink plain = Find(Reddish);
    const int hardEdge = Blended();
    ASSERT_GT(plain.count, 10000);
    EXPECT_EQ(renderer->SceneSamples(), 1);

    // Every level, and multisampling, which no level uses yet the renderer still offers.
    QualitySettings multisampled = Plain();
    multisampled.msaaSamples = 4;
    for (int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level < 3 ? "level " + std::to_string(level) : "multisampled");
        const QualitySettings quality = level < 3 ? QualitySettings::ForLevel(level) : multisampled;
        SetQuality(quality);
        Draw();
        EXPECT_EQ(renderer->SceneWidth(), static_cast<int>(1280 * quality.renderScale));
        EXPECT_EQ(renderer->SceneHeight(), static_cast<int>(720 * quality.renderScale));
        EXPECT_EQ(renderer->SceneSamples(), std::min(quality.msaaSamples, renderer->gpu().MaxSamples()));
        EXPECT_EQ(renderer->SceneSmoothed(), quality.smoothEdges);
        // The same triangle in the same place, whatever it costs.
        const Ink red = Find([](Pixel p) { return p.r > 100 && p.r > 2 * p.g && p.r > 2 * p.b; });
        EXPECT_NEAR(red.centreX(), plain.centreX(), 2.0);
        EXPECT_NEAR(red.centreY(), plain.centreY(), 2.0);
        EXPECT_NEAR(red.count, plain.count, plain.count / 50);
        // Multisampling, edge smoothing and scaling each soften the slanted edge; without any,
        // it stays as hard as the plain picture's.
        if (quality.msaaSamples > 1 || quality.smoothEdges || quality.renderScale < 1.0f)
            EXPECT_GT(Blended(), hardEdge + 200);
        else
            EXPECT_NEAR(Blended(), hardEdge, hardEdge / 10 + 20);
    }
    SetQuality(Plain());
    Draw();
    EXPECT_EQ(Blended(), hardEdge);
}

}  // namespace

namespace {

TEST_F(RenderFixture, TheLowestLevelDrawsTheReducedMeshInItsTwinsPlace) {
    MakeCamera();
    auto square = [](glm::vec4 colour) {
        auto mesh = std::make_shared<Mesh>();
        mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
        mesh->colors.assign(4, colour);
        mesh->indices = {0, 1, 2, 0, 2, 3};
        return mesh;
    };
    auto* drawn = GameObject::Create("Twin")->AddComponent<MeshRenderer>();
    drawn->mesh = square({1.0f, 0.0f, 0.0f, 1.0f});
    drawn->reducedMesh = square({0.0f, 0.0f, 1.0f, 1.0f});
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetQuality(QualitySettings::ForLevel(level));
        Draw();
        const Pixel middle = At(640, 360);
        EXPECT_EQ(Bluish(middle), level == 0);
        EXPECT_EQ(Reddish(middle), level != 0);
    }
}

}  // namespace
