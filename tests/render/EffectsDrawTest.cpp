/*
 * Draws small scenes with the real renderer and judges them by their pixels: glow, shadows, tinted
 * light, bending in the wind and particles. Most tests draw once without the effect and once with
 * it, and compare the two pictures by a margin, so that small differences in shading do not
 * matter. Positions are given in a picture of 1280 by 720, with its centre at 640, 360. A change
 * to the scene shows in the pixels after the next draw, so every reading needs a draw before it.
 */
#include "RenderFixture.h"

#include "avatar/AuraEffect.h"
#include "avatar/AuraLight.h"
#include "avatar/AvatarMoodController.h"
#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleEmitter.h"
#include "engine/PointLight.h"
#include "engine/Wind.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

using namespace lumi;
using namespace lumi::engine;

namespace {

// Builds the ball from 25 rows of 33 points. The last point of a row lies on the first, which
// closes the surface without wrapping the indices.
std::shared_ptr<Mesh> Sphere(float radius) {
    auto mesh = std::make_shared<Mesh>();
    constexpr int kRings = 24, kSegments = 32;
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s) {
            const float theta = 3.14159265f * r / kRings, phi = 6.2831853f * s / kSegments;
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            mesh->positions.push_back(n * radius);
            mesh->normals.push_back(n);
        }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // A row holds 33 points, so b is the point right below a: for r = 1 and s = 0, a is 33
            // and b is 66. The two triangles fill the cell between them and their right-hand
            // neighbours.
            const auto a = static_cast<std::uint32_t>(r * (kSegments + 1) + s), b = a + kSegments + 1;
            for (std::uint32_t i : {a, b, a + 1, a + 1, b, b + 1}) mesh->indices.push_back(i);
        }
    return mesh;
}

// A quad in the XZ plane (a floor), or standing in XY when `upright`.
std::shared_ptr<Mesh> Quad(float width, float depth, bool upright = false) {
    auto mesh = std::make_shared<Mesh>();
    const float w = width * 0.5f, d = depth * 0.5f;
    // An upright quad is lifted by half its height, so it stands on its object's origin: with a
    // depth of 2 it reaches from y = 0 to y = 2. The sway test needs its root there.
    for (glm::vec2 c : {glm::vec2(-w, -d), glm::vec2(w, -d), glm::vec2(w, d), glm::vec2(-w, d)}) {
        mesh->positions.push_back(upright ? glm::vec3(c.x, c.y + d, 0.0f) : glm::vec3(c.x, 0.0f, c.y));
        mesh->normals.push_back(upright ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f));
    }
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

MeshRenderer* Place(const std::string& name, std::shared_ptr<Mesh> mesh, glm::vec3 at, glm::vec4 color) {
    auto* object = GameObject::Create(name);
    object->transform().localPosition = at;
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->mesh = std::move(mesh);
    renderer->color = color;
    return renderer;
}

struct EffectsDrawTest : RenderFixture {
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame count, so 1.0 second gives 60 steps even if
        // the product falls just short.
        for (int i = 0, n = static_cast<int>(seconds * 60.0f + 0.5f); i < n; ++i) engine.Step(1.0f / 60.0f);
    }
    static bool Dark(Pixel p) { return p.r < 60 && p.g < 60 && p.b < 60; }
};

TEST_F(EffectsDrawTest, TheAuraGlowsAroundHerInTheMoodsHue) {
    renderer->clearColor = {0.0f, 0.0f, 0.0f, 1.0f};  // a glow adds light: seen best on black
    MakeCamera();
    auto* lumi = GameObject::Create("Lumi");
    auto* body = Place("Body", Sphere(1.0f), glm::vec3(0.0f), {0.3f, 0.3f, 0.3f, 1.0f});
    body->transform().SetParent(&lumi->transform(), false);
    auto* auraObject = GameObject::Create("Aura1");
    auraObject->transform().SetParent(&lumi->transform(), false);
    auto* aura = auraObject->AddComponent<AuraEffect>();
    aura->Particles()->emitting = false;  // the glow alone
    auto* mood = lumi->AddComponent<AvatarMoodController>();
    mood->effect1 = aura;
    mood->smooth = 30.0f;

    // At start the aura is black: nothing shows around her.
    Draw();
    // Her outline while the aura is still black. The later search areas and size comparisons are
    // built on it, so it has to be measured before a mood is set.
    const Ink bare = Find([](Pixel p) { return p.r + p.g + p.b > 30; });
    auto halo = [&](bool (*is)(Pixel)) {
        // Beyond her outline, within a few pixels of it.
        return Find([&](Pixel p) { return is(p); }, bare.minX - 30, bare.minY - 30, bare.maxX + 31, bare.maxY + 31);
    };
    // The search area includes her body, so a count alone does not prove a glow around her. Ink
    // wider or higher than the bare outline does.
    auto outside = [&](const Ink& ink) { return ink.width() > bare.width() || ink.height() > bare.height(); };
    const auto red = [](Pixel p) { return p.r > 60 && p.r > 2 * p.g && p.r > 2 * p.b; };
    const auto blue = [](Pixel p) { return p.b > 60 && p.b > 2 * p.r && p.b > 2 * p.g; };

    mood->SetNewMoodColor(255, 0, 0, 255, 0.0f, 0.0f);
    Run(1.0f);
    Draw();
    const Ink reddish = halo(red);
    EXPECT_GT(reddish.count, 500);
    EXPECT_TRUE(outside(reddish)) << "the glow reaches past her outline";
    EXPECT_EQ(halo(blue).count, 0);

    // The second mood has to replace the first: a few red pixels are tolerated, but a mix of both
    // hues would fail.
    mood->SetNewMoodColor(0, 0, 255, 255, 0.0f, 0.0f);
    Run(1.0f);
    Draw();
    EXPECT_GT(halo(blue).count, 500);
    EXPECT_LT(halo(red).count, 20);
}

TEST_F(EffectsDrawTest, TheKeyLightCastsShadowsWhenTheQualityHasThem) {
    MakeCamera({0.0f, 4.0f, 4.0f});
    Place("Floor", Quad(6.0f, 6.0f), glm::vec3(0.0f), {0.6f, 0.6f, 0.6f, 1.0f});
    Place("Ball", Sphere(0.5f), {0.0f, 1.2f, 0.0f}, {0.9f, 0.9f, 0.9f, 1.0f});
    renderer->scene().keyLightDirection = {0.0f, -1.0f, 0.0f};  // straight down: the shadow lies below the ball

    auto darkBelowTheBall = [&] {
        Draw();
        // The floor around the ball's foot, where no part of the ball itself is seen from here.
        return Find([](Pixel p) { return p.r < 150; }, 560, 330, 720, 420).count;
    };
    // Some pixels in this area may be dark without a shadow, so the later counts are compared with
    // this one and not with zero.
    const int without = darkBelowTheBall();
    SetQuality(QualitySettings::ForLevel(1));
    const int hard = darkBelowTheBall();
    SetQuality(QualitySettings::ForLevel(2));
    const int soft = darkBelowTheBall();
    EXPECT_GT(hard, without + 2000);
    EXPECT_GT(soft, without + 2000);
    SetQuality(QualitySettings::ForLevel(0));
    EXPECT_EQ(darkBelowTheBall() > without + 2000, false) << "level 0 has no shadows";
}

// The still casters' depth is kept between frames: a caster that moves, or a new light, must
// not leave its shadow where it was, and a caster moving every frame must not cost the still
// ones a new drawing each frame.
TEST_F(EffectsDrawTest, ShadowsFollowWhatMovesWhileTheStillCastersAreDrawnOnce) {
    MakeCamera({0.0f, 4.0f, 4.0f});
    Place("Floor", Quad(6.0f, 6.0f), glm::vec3(0.0f), {0.6f, 0.6f, 0.6f, 1.0f});
    auto* ball = Place("Ball", Sphere(0.4f), {-1.5f, 1.0f, 0.0f}, {0.9f, 0.9f, 0.9f, 1.0f});
    Place("Post", Sphere(0.2f), {0.0f, 1.0f, -2.0f}, {0.9f, 0.9f, 0.9f, 1.0f});  // stays put throughout
    renderer->scene().keyLightDirection = {0.0f, -1.0f, 0.0f};
    QualitySettings shadowed = Plain();
    shadowed.shadowMapSize = 1536;
    // The shadow: pixels the shadow map darkens, against the same frame without one.
    auto shadow = [&](int fromX, int toX) {
        // Draws the same scene without and with the shadow map and counts the pixels that got
        // clearly darker. It ends with shadows switched on, which the plain draws further down
        // depend on.
        SetQuality(Plain());
        Draw();
        const std::vector<std::uint8_t> unshadowed = pixels;
        SetQuality(shadowed);
        Draw();
        int count = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = fromX; x < toX; ++x) {
                // The rows are stored from the bottom up, so y = 0 at the top is found in row 719.
                // A pixel takes four bytes, and the first is the red one that is compared.
                const std::size_t i = (static_cast<std::size_t>(719 - y) * 1280 + x) * 4;
                // The bytes are widened to int before subtracting, so a pixel that got brighter
                // gives a negative number and is not counted.
                count += unshadowed[i] - pixels[i] > 40;
            }
        return count;
    };
    const int leftBefore = shadow(0, 560), rightBefore = shadow(720, 1280);
    EXPECT_GT(leftBefore, 1000);
    EXPECT_LT(rightBefore, 50);
    // Read after the shadow map has been set up, so that the two draws below show what an
    // unchanged scene costs.
    const std::uint64_t draws = renderer->scene().StillShadowDraws();
    Draw();
    Draw();
    EXPECT_EQ(renderer->scene().StillShadowDraws(), draws) << "nothing moved";

    ball->transform().localPosition.x = 1.5f;
    EXPECT_LT(shadow(0, 560), 50) << "the ball's old shadow is gone";
    EXPECT_GT(shadow(720, 1280), leftBefore / 2);
    // Now known to move, it moves every frame without the still casters being drawn again.
    const std::uint64_t moved = renderer->scene().StillShadowDraws();
    for (float x : {1.4f, 1.3f, 1.2f}) {
        ball->transform().localPosition.x = x;
        Draw();
    }
    EXPECT_EQ(renderer->scene().StillShadowDraws(), moved);
    EXPECT_GT(shadow(720, 1280), leftBefore / 2);

    // The kept depth was drawn along the old direction and is of no use for a new one, even though
    // no caster moved.
    renderer->scene().keyLightDirection = glm::normalize(glm::vec3(0.3f, -1.0f, 0.0f));
    Draw();
    EXPECT_GT(renderer->scene().StillShadowDraws(), moved) << "a new light casts anew";
}

TEST_F(EffectsDrawTest, AnAuraLightTintsTheRoomAroundIt) {
    MakeCamera({0.0f, 3.0f, 5.0f});
    Place("Wall", Quad(6.0f, 4.0f, true), {0.0f, -2.0f, 0.0f}, {0.8f, 0.8f, 0.8f, 1.0f});
    Draw();
    const Pixel before = At(640, 360);
    auto* light = GameObject::Create("AuraLight")->AddComponent<AuraLight>();
    // Placed in front of the wall, on the side its surface faces, and level with the centre pixel
    // that is measured.
    light->transform().localPosition = {0.0f, 0.0f, 0.8f};
    light->color = {0.0f, 0.2f, 1.0f, 1.0f};
    Draw();
    const Pixel lit = At(640, 360);
    EXPECT_GT(lit.b, before.b + 30);
    // Blue has to rise while red hardly may, which tells a tint from a light that just makes the
    // wall brighter.
    EXPECT_LT(lit.r, before.r + 5);
    light->SetEnabled(false);
    Draw();
    EXPECT_NEAR(At(640, 360).b, before.b, 2);
}

TEST_F(EffectsDrawTest, AMeshMarkedToSwayBendsWithTheWindFromItsRoot) {
    MakeCamera({0.0f, 1.0f, 5.0f});
    auto* stalk = Place("Plant", Quad(0.2f, 2.0f, true), {0.0f, 0.0f, 0.0f}, {0.1f, 0.5f, 0.1f, 1.0f});
    auto* wind = GameObject::Create("Wind")->AddComponent<Wind>();
    wind->transform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));  // towards +X
    wind->windMain = 4.0f;
    // Without turbulence the bend is steady, so one picture is enough to measure it.
    wind->windTurbulence = 0.0f;
    auto green = [](Pixel p) { return p.g > 80 && p.g > 2 * p.r; };
    Draw();
    const Ink still = Find(green);
    stalk->windSway = 0.1f;
    Draw();
    // Ten rows at the top and eleven at the foot, taken from where the straight stalk was. The
    // whole stalk would give an average that hides the difference between a bend and a shift.
    const Ink top = Find(green, 0, still.minY, 1280, still.minY + 10);
    const Ink foot = Find(green, 0, still.maxY - 10, 1280, still.maxY + 1);
    EXPECT_GT(top.centreX(), still.centreX() + 40) << "the top bends downwind";
    EXPECT_NEAR(foot.centreX(), still.centreX(), 3.0) << "the root stays";
}

TEST_F(EffectsDrawTest, ParticlesAreDrawnWhereTheyAre) {
    renderer->clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    MakeCamera();
    auto* sparks = GameObject::Create("Sparks")->AddComponent<ParticleEmitter>();
    sparks->transform().localPosition = {1.5f, 0.0f, 0.0f};  // right of the centre
    // No particles of its own and no speed, so the five that are emitted by hand stay at the
    // emitter and the count is exact.
    sparks->rate = 0.0f;
    sparks->speed = 0.0f;
    sparks->startSize = sparks->endSize = 0.3f;
    sparks->startColor = sparks->endColor = {1.0f, 0.8f, 0.2f, 1.0f};
    sparks->Emit(5);
    Draw();
    EXPECT_EQ(renderer->scene().DrawnParticles(), 5u);
    const Ink ink = Find([](Pixel p) { return p.r > 60; });
    ASSERT_GT(ink.count, 100);
    // The leftmost lit pixel is already right of the centre, so the whole group was moved with its
    // emitter and nothing was drawn at the origin.
    EXPECT_GT(ink.minX, 640);
    EXPECT_NEAR(ink.centreY(), 360, 6);
}

}  // namespace
