/*
 * Drives a ParticleEmitter inside a real Engine and checks how many particles live, where they fly
 * and how they look. Run turns seconds into fixed steps of 1/60 s, while Emit adds its burst at
 * once, without a step. Expected values are worked out by hand from rate, lifetime and speed, with
 * a tolerance of about a frame's worth of births or motion.
 */
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ParticleEmitter.h"
#include "engine/QualitySettings.h"
#include "engine/Wind.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <limits>

using namespace lumi::engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ParticleEmitterTest : testing::Test {
    // Declared before emitter so that it is constructed first; the emitter's initializer already
    // creates a game object.
    Engine engine;
    ParticleEmitter* emitter = GameObject::Create("Sparks")->AddComponent<ParticleEmitter>();

    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest whole step: 0.4 s gives 24 steps even if the float
        // quotient lands just under 24.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) engine.Step(kFrame);
    }
};

TEST_F(ParticleEmitterTest, ARateSpawnsSteadilyAndParticlesDieAtTheEndOfTheirLife) {
    emitter->rate = 30.0f;
    emitter->lifetime = 0.5f;
    emitter->lifetimeVariation = 0.0f;
    Run(0.4f);
    EXPECT_NEAR(static_cast<int>(emitter->particles().size()), 12, 1);
    Run(1.6f);  // as many born as die
    // 30 births a second times a life of 0.5 s settles at 15.
    EXPECT_NEAR(static_cast<int>(emitter->particles().size()), 15, 1);
    emitter->emitting = false;
    Run(0.55f);
    EXPECT_TRUE(emitter->particles().empty());
}

TEST_F(ParticleEmitterTest, BurstsSpawnAtOnceUpToTheCapAndFlyAlongTheirDirection) {
    emitter->rate = 0.0f;
    emitter->speed = 2.0f;
    emitter->spread = 0.0f;
    emitter->direction = {1.0f, 0.0f, 0.0f};
    emitter->maxParticles = 25;
    emitter->Emit(20);
    EXPECT_EQ(emitter->particles().size(), 20u);
    emitter->Emit(20);
    // Only 5 of the second 20 fit under the cap.
    EXPECT_EQ(emitter->particles().size(), 25u);
    Run(0.5f);
    for (const auto& p : emitter->particles()) {
        EXPECT_NEAR(p.position.x, 1.0f, 0.05f);
        EXPECT_NEAR(p.position.y, 0.0f, 1e-4f);
    }
    // A negative burst changes nothing, and the full count shows that none died during the half
    // second.
    emitter->Emit(-3);
    EXPECT_EQ(emitter->particles().size(), 25u);
}

TEST_F(ParticleEmitterTest, ColourAndSizeChangeOverTheirLife) {
    emitter->rate = 0.0f;
    emitter->lifetime = 1.0f;
    emitter->lifetimeVariation = 0.0f;
    emitter->startColor = {1.0f, 0.0f, 0.0f, 1.0f};
    emitter->endColor = {0.0f, 0.0f, 1.0f, 0.0f};
    emitter->startSize = 0.2f;
    emitter->endSize = 0.0f;
    emitter->Emit(1);
    Run(0.5f);
    const auto& p = emitter->particles().at(0);
    const glm::vec4 c = emitter->ColorOf(p);
    EXPECT_NEAR(c.r, 0.5f, 0.02f);
    EXPECT_NEAR(c.b, 0.5f, 0.02f);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
    // Half of the life has passed, so the size is halfway from 0.2 to 0.
    EXPECT_NEAR(emitter->SizeOf(p), 0.1f, 0.005f);
}

TEST_F(ParticleEmitterTest, TheQualityThinsThemUnlessTheyMustShow) {
    emitter->rate = 60.0f;
    emitter->lifetime = 10.0f;
    engine.RunState<QualitySettings>() = QualitySettings::ForLevel(0);
    Run(1.0f);
    emitter->Emit(50);
    EXPECT_TRUE(emitter->particles().empty());
    engine.RunState<QualitySettings>() = QualitySettings::ForLevel(1);
    Run(1.0f);
    // An unthinned rate of 60 would give 60 in this second; level 1 lets about half through.
    EXPECT_NEAR(static_cast<int>(emitter->particles().size()), 30, 2);
    emitter->Clear();
    emitter->scalesWithQuality = false;
    engine.RunState<QualitySettings>() = QualitySettings::ForLevel(0);
    emitter->Emit(50);
    EXPECT_EQ(emitter->particles().size(), 50u);
}

TEST_F(ParticleEmitterTest, TheWindCarriesThemAndBadNumbersSpawnNothingWild) {
    auto* wind = GameObject::Create("Wind")->AddComponent<Wind>();
    // Blowing towards +X.
    wind->transform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    wind->windMain = 2.0f;
    wind->windTurbulence = 0.0f;
    emitter->rate = 0.0f;
    emitter->speed = 0.0f;
    emitter->lifetime = 5.0f;
    emitter->Emit(5);
    Run(1.0f);
    // With no speed of their own, particles move at the wind's 2 units a second, so 1 s carries
    // them 2 units.
    for (const auto& p : emitter->particles()) EXPECT_NEAR(p.position.x, 2.0f, 0.05f);

    emitter->Clear();
    emitter->rate = std::numeric_limits<float>::quiet_NaN();
    emitter->speed = std::numeric_limits<float>::infinity();
    Run(0.5f);
    EXPECT_TRUE(emitter->particles().empty());
    emitter->Emit(3);
    for (const auto& p : emitter->particles()) EXPECT_TRUE(std::isfinite(p.velocity.x));
}

}  // namespace
