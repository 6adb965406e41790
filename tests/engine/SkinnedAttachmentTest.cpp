/*
 * Attaches a separately modelled skinned piece to a character's skeleton and checks the bone
 * binding, the resulting joint matrices and the cleanup. The piece has its own node list, so its
 * joints are matched to the character's bones by name. Matrices are compared after the animation
 * has run for a while, since in the bind pose a wrong binding could go unnoticed. The failure
 * cases check that a refused attach leaves no renderers or child objects behind.
 */
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/Resources.h"
#include "engine/SkeletonPose.h"
#include "engine/SkinnedAttachment.h"

#include <gtest/gtest.h>

using namespace lumi::engine;

namespace {

// Member order matters: the engine must exist before the initializer of `lumi` creates an object.
// The constructor body runs last and can use both.
struct SkinnedAttachmentTest : testing::Test {
    Engine engine;
    GameObject* lumi = GameObject::Create("Lumi");
    std::shared_ptr<const GltfModel> piece = GltfModel::Load("models/lumi_test_piece.gltf");

    SkinnedAttachmentTest() {
        lumi->AddComponent<Animator>();
        GltfModel::Load("models/lumi.gltf")->Instantiate(&lumi->transform());
    }
    // Puts the piece on an object of its own under the character, so it can be hidden or detached
    // without touching her body.
    SkinnedAttachment* Wear() {
        auto* object = GameObject::Create("Scarf");
        object->transform().SetParent(&lumi->transform(), false);
        auto* attachment = object->AddComponent<SkinnedAttachment>();
        attachment->Attach(*piece, lumi->transform());
        return attachment;
    }
};

TEST_F(SkinnedAttachmentTest, APieceIsBoundToHerBonesByNameAndMovesWithHer) {
    auto* scarf = Wear();
    ASSERT_EQ(scarf->renderers().size(), 1u);
    SkinnedMeshRenderer* renderer = scarf->renderers()[0].Get();
    const auto* pose = lumi->GetComponent<SkeletonPose>();
    ASSERT_NE(pose, nullptr);
    const auto& skin = piece->skins()[0];
    ASSERT_EQ(renderer->bones.size(), skin.joints.size());
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        // A joint is an index into the piece's own nodes and means nothing in her model, so the
        // name is the link between the two.
        const std::string& name = piece->nodes()[static_cast<std::size_t>(skin.joints[j])].name;
        EXPECT_EQ(renderer->bones[j].Get(), pose->FindBone(name)) << name;
    }
    // Her idle turns her neck and chest: the scarf's matrices turn with them, as her body's do.
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);
    std::vector<glm::mat4> worn;
    renderer->JointMatrices(worn, 64);
    // The position of the neck within the skin's joint list, not its node index, because the
    // matrices follow the order of that list.
    const std::size_t neck = static_cast<std::size_t>(std::find(skin.joints.begin(), skin.joints.end(),
                                                                piece->FindNode("Neck")) -
                                                      skin.joints.begin());
    EXPECT_NE(worn[neck], glm::mat4(1.0f)) << "the neck has moved from its bind pose";
    // Read from right to left: the inverse bind matrix takes a vertex into the neck's space, the
    // neck's current transform takes that to the world, and the renderer's inverse brings it into
    // the renderer's own space.
    const glm::mat4 expected = glm::inverse(renderer->transform().LocalToWorld()) *
                               pose->FindBone("Neck")->transform().LocalToWorld() * skin.inverseBindMatrices[neck];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(worn[neck][c][r], expected[c][r], 1e-5f);

    scarf->gameObject()->SetActive(false);
    EXPECT_FALSE(renderer->gameObject()->activeInHierarchy()) << "hidden with its object";
    scarf->Detach();
    // The frame runs before the children are counted, so the check covers the state once the
    // detach has settled.
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(scarf->renderers().empty());
    EXPECT_EQ(scarf->transform().children().size(), 0u);
}

TEST_F(SkinnedAttachmentTest, ASkeletonWithoutItsBonesIsRefusedAndNothingIsMade) {
    auto* stranger = GameObject::Create("Stranger");
    // One matching name is not enough: this skeleton has hips but no neck.
    GameObject::Create("Hips")->transform().SetParent(&stranger->transform(), false);
    auto* object = GameObject::Create("Scarf");
    auto* attachment = object->AddComponent<SkinnedAttachment>();
    try {
        attachment->Attach(*piece, stranger->transform());
        ADD_FAILURE() << "a skeleton without a neck was accepted";
    } catch (const ResourceError& e) {
        // The message must name the object whose skeleton was refused, so that the log points to
        // the culprit.
        EXPECT_NE(std::string(e.what()).find("Stranger"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(attachment->renderers().empty());
    EXPECT_TRUE(object->transform().children().empty());

    // A model with no skinned mesh has nothing to wear.
    const GltfModel house = GltfModel::LoadFile(Resources::Root() / "models/menu_backdrop.gltf");
    // The character's skeleton is complete here, so only the model can be the reason for the
    // throw.
    EXPECT_THROW(attachment->Attach(house, lumi->transform()), ResourceError);
}

}  // namespace
