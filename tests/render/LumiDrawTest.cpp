#include "RenderFixture.h"

#include "avatar/AvatarCharacter.h"
#include "engine/GltfModel.h"

using namespace lumi;
using namespace lumi::engine;

namespace {

// Lumi in her bind pose (no animator), her face filling the middle of the screen.
struct LumiDrawTest : RenderFixture {
    AvatarCharacter* character = nullptr;

    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        auto* camera = MakeCamera({0.0f, 1.49f, 0.8f});
        camera->LookAt({0.0f, 1.49f, 0.0f});
        auto* lumi = GameObject::Create("Lumi");
        character = lumi->AddComponent<AvatarCharacter>();
        character->WearModel(*GltfModel::Load("models/lumi.gltf"));
    }

    // Pixels of a screen rectangle that differ from the picture before by more than a shade.
    Ink Changed(int x0 = 0, int x1 = 1280) const {
        Ink ink;
        for (int y = 0; y < Renderer::kHeight; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = (static_cast<std::size_t>(Renderer::kHeight - 1 - y) * Renderer::kWidth + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(pixels[i + c]) - int(before[i + c])));
                if (d <= 24) continue;
                ++ink.count;
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            }
        return ink;
    }
    Ink Morphed(const char* morph, float value) {
        Draw();
        before = pixels;
        character->SetMorph(morph, value);
        Draw();
        return Changed();
    }
    using Renderer = lumi::render::Renderer;
    std::vector<std::uint8_t> before;
};

TEST_F(LumiDrawTest, MouthOpenChangesHerMouthAndNothingFarFromIt) {
    Draw();
    const Ink head = Find(NotWhite);
    ASSERT_GT(head.count, 20000);
    const Ink mouth = Morphed("mouth_open", 1.0f);  // the lip sync's 0..1
    EXPECT_GT(mouth.count, 150);
    // Below the eyes, in the middle of her face, no wider than her chin.
    EXPECT_NEAR(mouth.centreX(), head.centreX(), 25);
    EXPECT_GT(mouth.minY, 360) << "the mouth is below the screen's centre, where her eyes are";
    EXPECT_LT(mouth.width(), head.width() / 3);
}

TEST_F(LumiDrawTest, EarMorphsChangeHerEarsOnly) {
    Draw();
    const Ink head = Find(NotWhite);
    const Ink ears = Morphed("PHMEarsElf", 100.0f);  // ear values are percent
    ASSERT_GT(ears.count, 150);
    // Both ears, at the sides of her head, above her mouth.
    EXPECT_LT(ears.minX, head.centreX() - 80);
    EXPECT_GT(ears.maxX, head.centreX() + 80);
    EXPECT_LT(ears.maxY, 430);
    // Nothing in the middle of her face moves.
    const int centre = static_cast<int>(head.centreX());
    EXPECT_EQ(Changed(centre - 60, centre + 60).count, 0);
}

}  // namespace
