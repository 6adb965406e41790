#include "RenderFixture.h"

#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "engine/PointLight.h"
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

// A square showing a picture with a red left half and a blue right half, bright on top and dark
// below (rows top first); its texture coordinates put (0,0) at its top-left corner.
std::shared_ptr<Mesh> PictureSquare() {
    auto picture = std::make_shared<MeshTexture>();
    picture->width = picture->height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t level = y < 32 ? 255 : 90;
            const bool left = x < 32;
            picture->rgba.insert(picture->rgba.end(),
                                 {left ? level : std::uint8_t(0), 0, left ? std::uint8_t(0) : level, 255});
        }
    auto mesh = std::make_shared<Mesh>();
    AddSquare(*mesh, glm::vec3(0.0f), 2.0f);
    mesh->uvs = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};  // corners from the bottom-left
    mesh->baseColorTexture = picture;
    return mesh;
}

TEST_F(MeshDrawTest, ATexturedSquareShowsItsPicturesPatternTimesItsBaseColour) {
    auto mesh = PictureSquare();
    auto* drawn = GameObject::Create("Picture")->AddComponent<MeshRenderer>();
    drawn->mesh = mesh;
    Draw();
    const Ink square = Find(NotWhite);
    ASSERT_GT(square.count, 10000);
    const int left = static_cast<int>(square.minX + square.width() * 0.25);
    const int right = static_cast<int>(square.minX + square.width() * 0.75);
    const int top = static_cast<int>(square.minY + square.height() * 0.25);
    const int bottom = static_cast<int>(square.minY + square.height() * 0.75);
    EXPECT_TRUE(Reddish(At(left, top)));
    EXPECT_TRUE(Bluish(At(right, top)));
    EXPECT_GT(At(left, top).r, At(left, bottom).r * 2);  // not upside down
    EXPECT_GT(At(right, top).b, At(right, bottom).b * 2);
    EXPECT_LT(At(left, bottom).b, 40);
    // The red half covers about half the square: the pattern is stretched over it, not tiled.
    const Ink redHalf = Find([](Pixel p) { return p.r > 40 && p.b < 20; }, square.minX, square.minY,
                             square.maxX + 1, square.maxY + 1);
    EXPECT_NEAR(redHalf.width(), square.width() / 2, square.width() / 20);

    // The base colour factor multiplies the picture: no red is left under a blue factor.
    const Pixel before = At(right, top);
    auto tinted = std::make_shared<Mesh>(*mesh);
    tinted->baseColor = {0.0f, 0.0f, 0.5f, 1.0f};
    drawn->mesh = tinted;
    Draw();
    EXPECT_FALSE(NotWhite(At(left, top)) && At(left, top).r > 20);
    EXPECT_NEAR(At(right, top).b, before.b * 0.5, 12);
}

TEST_F(MeshDrawTest, WithoutPicturesATexturedSquareIsFlatInItsPicturesMeanColourTimesItsBaseColour) {
    auto* drawn = GameObject::Create("Picture")->AddComponent<MeshRenderer>();
    drawn->mesh = PictureSquare();
    Draw();
    const Ink square = Find(NotWhite);
    ASSERT_GT(square.count, 10000);
    auto at = [&](double fx, double fy) {
        return At(static_cast<int>(square.minX + square.width() * fx), static_cast<int>(square.minY + square.height() * fy));
    };
    const Pixel brightRed = at(0.25, 0.25);
    ASSERT_TRUE(Reddish(brightRed));

    auto quality = Plain();
    quality.meshTextures = false;
    SetQuality(quality);
    Draw();
    EXPECT_EQ(Find(NotWhite).count, square.count);
    // Half red and half blue, each a mean of 255 and 90: a third of the bright red in both.
    for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
        const Pixel p = at(fx, fy);
        EXPECT_NEAR(p.r, brightRed.r * 172.5 / 255.0 * 0.5, 10) << fx << "," << fy;
        EXPECT_NEAR(p.b, p.r, 6) << fx << "," << fy;
        EXPECT_LT(p.g, 10) << fx << "," << fy;
    }

    // The base colour factor still multiplies it.
    auto tinted = std::make_shared<Mesh>(*drawn->mesh);
    tinted->baseColor = {1.0f, 1.0f, 0.0f, 1.0f};
    drawn->mesh = tinted;
    Draw();
    EXPECT_LT(at(0.75, 0.75).b, 10);
    EXPECT_GT(at(0.75, 0.75).r, 40);
}

TEST_F(MeshDrawTest, LitPerVertexASquareTakesTheKeyAndPointLightsAsPerPixelAtItsCorners) {
    auto mesh = std::make_shared<Mesh>();
    AddSquare(*mesh, glm::vec3(0.0f), 2.0f);
    auto* drawn = GameObject::Create("Square")->AddComponent<MeshRenderer>();
    drawn->mesh = mesh;
    drawn->color = {0.6f, 0.6f, 0.6f, 1.0f};
    auto* lamp = GameObject::Create("Lamp");
    lamp->transform().localPosition = {0.0f, 0.0f, 1.0f};
    auto* light = lamp->AddComponent<PointLight>();
    light->color = {0.0f, 1.0f, 0.0f, 1.0f};
    light->range = 6.0f;
    Draw();
    const Ink square = Find(NotWhite);
    ASSERT_GT(square.count, 10000);
    const std::pair<double, double> corners[] = {{0.04, 0.04}, {0.96, 0.04}, {0.04, 0.96}, {0.96, 0.96}};
    auto at = [&](std::pair<double, double> f) {
        return At(static_cast<int>(square.minX + (square.width() - 1) * f.first),
                  static_cast<int>(square.minY + (square.height() - 1) * f.second));
    };
    std::vector<Pixel> perPixel;
    for (const auto& c : corners) perPixel.push_back(at(c));

    auto quality = Plain();
    quality.pixelLighting = false;
    SetQuality(quality);
    Draw();
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        SCOPED_TRACE(i);
        const Pixel p = at(corners[i]);
        EXPECT_NEAR(p.r, perPixel[i].r, 10);
        EXPECT_NEAR(p.g, perPixel[i].g, 10);
        EXPECT_NEAR(p.b, perPixel[i].b, 10);
        EXPECT_GT(p.g, p.r + 25);  // the point light's green reaches the corners
        EXPECT_GT(p.r, 90);        // and the key and ambient light the rest
    }
}

}  // namespace
