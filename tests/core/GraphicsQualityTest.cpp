/*
 * Checks how a stored or freshly made quality choice becomes the level in force. The fixture
 * listens for QualityApplied and keeps the levels in order, so a test can compare the engine's run
 * state, the stored keys and the number of applications. A GraphicsQuality is given the renderer's
 * name and then ApplyAtLaunch; later choices reach it as QualityChosen events. The last test needs
 * no fixture, as it reads the per-level tables directly.
 */
#include "core/GraphicsQuality.h"
#include "core/QualityApplied.h"
#include "engine/Engine.h"
#include "engine/QualitySettings.h"
#include "support/MemoryDevicePrefs.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace lumi;

namespace {

struct GraphicsQualityTest : testing::Test {
    engine::Engine engine;
    platform::MemoryDevicePrefs prefs;
    std::vector<int> applied;
    // Declared last, so it is destroyed first: the callback is disconnected while `applied` and
    // the engine still exist.
    engine::Connection listening = engine.Events().Subscribe<QualityApplied>(
        [this](const QualityApplied& e) { applied.push_back(e.level); });

    // Reads the engine's own state rather than GraphicsQuality::level(), so a level that is
    // remembered but not applied is noticed.
    int InForce() { return engine.RunState<engine::QualitySettings>().level; }
};

TEST_F(GraphicsQualityTest, TheStoredChoiceIsAppliedAtLaunch) {
    struct Case {
        std::optional<int> autoQuality, manualQuality;
        int expected;
    } cases[] = {
        {std::nullopt, std::nullopt, 0},  // automatic by default; a software renderer rates level 0
        {1, 2, 0},                        // automatic: the manual level waits
        {0, std::nullopt, 0},             // manual with no level stored: 0
        {0, 1, 1},
        {0, 2, 2},
        {0, 7, 2},  // a level that does not exist is brought into range
    };
    // Each case has its own prefs and GraphicsQuality but shares the engine, so `applied` is
    // emptied first and the level left by the previous case must be replaced.
    for (const Case& c : cases) {
        platform::MemoryDevicePrefs stored;
        if (c.autoQuality) stored.SetInt(GraphicsQuality::kAutoKey, *c.autoQuality);
        if (c.manualQuality) stored.SetInt(GraphicsQuality::kManualKey, *c.manualQuality);
        applied.clear();
        GraphicsQuality quality(engine, stored);
        // The name has to be known before the launch step, because automatic quality rates the
        // renderer by it.
        quality.SetRendererName("llvmpipe (LLVM 15.0.6, 256 bits)");
        quality.ApplyAtLaunch();
        EXPECT_EQ(quality.level(), c.expected);
        EXPECT_EQ(InForce(), c.expected);
        // Comparing a second field shows that the whole set for the level was installed, not just
        // its number.
        EXPECT_EQ(engine.RunState<engine::QualitySettings>().msaaSamples,
                  engine::QualitySettings::ForLevel(c.expected).msaaSamples);
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(stored.GetInt(GraphicsQuality::kInForceKey, -1), c.expected);
        // Exactly one entry: a launch announces its level once, even when that level is already in
        // force.
        EXPECT_EQ(applied, std::vector<int>{c.expected});
    }
}

TEST_F(GraphicsQualityTest, AChoiceIsStoredAndAppliedInTheSameFrame) {
    GraphicsQuality quality(engine, prefs);
    quality.SetRendererName("llvmpipe");
    quality.ApplyAtLaunch();
    // No frame is stepped between the event and the checks, so applying and storing must both
    // finish inside Raise.
    engine.Events().Raise(QualityChosen{2});
    EXPECT_EQ(InForce(), 2);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kAutoKey, -1), 0);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kManualKey, -1), 2);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kInForceKey, -1), 2);

    // An empty level means automatic. The software renderer then brings 2 back to 0, while the
    // manual key keeps its 2.
    engine.Events().Raise(QualityChosen{std::nullopt});
    EXPECT_TRUE(quality.automatic());
    EXPECT_EQ(InForce(), 0);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kAutoKey, -1), 1);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kManualKey, -1), 2) << "the manual level waits for the next manual turn";
    EXPECT_EQ(applied, (std::vector<int>{0, 2, 0}));
}

TEST_F(GraphicsQualityTest, ALevelThatDoesNotExistChangesNothing) {
    GraphicsQuality quality(engine, prefs);
    // Written after the constructor ran, yet level 1 is expected: the stored choice is read in
    // ApplyAtLaunch.
    prefs.SetInt(GraphicsQuality::kAutoKey, 0);
    prefs.SetInt(GraphicsQuality::kManualKey, 1);
    quality.ApplyAtLaunch();
    // -1 and 3 are the nearest values outside 0 to 2. A new choice out of range is refused, unlike
    // a stored one, which is clamped (7 becomes 2).
    for (int bad : {-1, 3, 99}) {
        EXPECT_FALSE(quality.Choose(QualityChosen{bad}));
        engine.Events().Raise(QualityChosen{bad});
    }
    EXPECT_EQ(InForce(), 1);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kManualKey, -1), 1);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kAutoKey, -1), 0);
    // Six refused attempts, two for each value, add nothing after the launch's own entry.
    EXPECT_EQ(applied, std::vector<int>{1});
}

TEST_F(GraphicsQualityTest, AChoiceForOneRunIsAppliedButNotStored) {
    prefs.SetInt(GraphicsQuality::kAutoKey, 0);
    prefs.SetInt(GraphicsQuality::kManualKey, 2);
    GraphicsQuality quality(engine, prefs);
    quality.SetRendererName("llvmpipe");
    // The argument outranks the stored manual 2 for this run, and the keys must keep their old
    // values so the next launch returns to 2.
    quality.ApplyAtLaunch(QualityChosen{1});
    EXPECT_EQ(InForce(), 1);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kManualKey, -1), 2);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kAutoKey, -1), 0);

    // The same rule the other way round: stored manual, automatic for this run. The auto key stays
    // 0 although automatic() is true.
    GraphicsQuality automatic(engine, prefs);
    automatic.SetRendererName("llvmpipe");
    automatic.ApplyAtLaunch(QualityChosen{std::nullopt});
    EXPECT_TRUE(automatic.automatic());
    EXPECT_EQ(InForce(), 0);
    EXPECT_EQ(prefs.GetInt(GraphicsQuality::kAutoKey, -1), 0);
}

TEST(QualitySettingsTest, LevelsCostLessDownwards) {
    const auto low = engine::QualitySettings::ForLevel(0), mid = engine::QualitySettings::ForLevel(1),
               high = engine::QualitySettings::ForLevel(2);
    EXPECT_EQ(low.renderScale, 0.75f);
    EXPECT_EQ(low.msaaSamples, 1);
    EXPECT_EQ(low.shadowMapSize, 0);
    EXPECT_TRUE(low.reducedMeshes);
    EXPECT_EQ(low.particleDensity, 0.0f);
    EXPECT_FALSE(low.smoothEdges);
    EXPECT_FALSE(low.meshTextures || low.pixelLighting);
    EXPECT_TRUE(mid.meshTextures && mid.pixelLighting && high.meshTextures && high.pixelLighting);
    EXPECT_FALSE(mid.smoothEdges);
    EXPECT_EQ(mid.shadowMapSize, 1024);
    EXPECT_FALSE(mid.softShadows);
    EXPECT_GT(mid.particleDensity, 0.0f);
    EXPECT_TRUE(high.smoothEdges);
    EXPECT_GT(high.shadowMapSize, mid.shadowMapSize);
    EXPECT_GT(high.particleDensity, mid.particleDensity);
    EXPECT_TRUE(high.softShadows && high.auraGlow);
    // ForLevel clamps instead of failing: -4 gives level 0 and 9 gives level 2.
    EXPECT_EQ(engine::QualitySettings::ForLevel(-4).level, 0);
    EXPECT_EQ(engine::QualitySettings::ForLevel(9).level, 2);
}

}  // namespace
