#include "RenderFixture.h"

#include "engine/Animator.h"
#include "engine/GltfModel.h"
#include "engine/SkinnedAttachment.h"

using namespace lumi::engine;

namespace {

TEST_F(RenderFixture, AClothingPieceIsDrawnOnHerAndHiddenWithItsObject) {
    // Close on her neck, from the front.
    auto* camera = MakeCamera({0.0f, 1.33f, 1.2f});
    camera->LookAt({0.0f, 1.33f, 0.0f});
    auto* lumi = GameObject::Create("Lumi");
    lumi->AddComponent<Animator>();
    GltfModel::Load("models/lumi.gltf")->Instantiate(&lumi->transform());
    auto* scarf = GameObject::Create("Scarf");
    scarf->transform().SetParent(&lumi->transform(), false);
    scarf->AddComponent<SkinnedAttachment>()->Attach(*GltfModel::Load("models/lumi_test_piece.gltf"), lumi->transform());

    // The scarf's red wool, below her chin and above her chest: nothing else of her there is red.
    auto wool = [](Pixel p) { return p.r > 100 && p.r > 2 * p.g && p.r > 2 * p.b; };
    constexpr int x0 = 540, y0 = 325, x1 = 740, y1 = 430;
    Draw();
    const Ink worn = Find(wool, x0, y0, x1, y1);
    EXPECT_GT(worn.count, 300);
    EXPECT_NEAR(worn.centreX(), 640, 40) << "round her neck, in the middle of the picture";
    scarf->SetActive(false);
    Draw();
    EXPECT_LT(Find(wool, x0, y0, x1, y1).count, worn.count / 20);
}

}  // namespace
