/*
 * Follows morph values from AvatarCharacter, where they are stored, to the weights the skinned
 * mesh renderer gets. Emotes and ears are stored in percent and arrive divided by 100, while the
 * lip sync's mouth values arrive unchanged. The tests compare GetMorph with Weight after stepping
 * frames.
 */
#include "app/LumiPerformer.h"
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarFixture.h"
#include "avatar/AvatarParalangController.h"
#include "engine/SkinnedMeshRenderer.h"
#include "script/ResponseToken.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumi::testing {
namespace {

// Has no behaviour of its own; it is there to run the reply's routine.
struct ReplyRunner : engine::Component {};

class MorphWeightTest : public AvatarFixture {
protected:
    MorphWeightTest() {
        character = lumi->GetComponent<AvatarCharacter>();
        // ASSERT macros cannot be used in a constructor, so a missing Body leaves the pointer null
        // for the first test to report.
        if (auto* object = lumi->transform().Find("Body")) body = object->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    }

    // What the renderer is given for `morph` this frame.
    float Weight(const std::string& morph) const {
        const int index = body->mesh->MorphIndex(morph);
        EXPECT_GE(index, 0) << morph;
        // An unknown morph gives -1, which no expected weight equals, and a negative index never
        // reaches at().
        return index < 0 ? -1.0f : body->morphWeights.at(static_cast<std::size_t>(index));
    }

    void Perform(const std::string& reply) {
        // Kept in a member because the routine goes on in later frames, after this function has
        // returned.
        tree = ResponseToken::Build(reply);
        ASSERT_TRUE(tree);
        tree->SetSimpleMode(false);
        auto* runner = engine::GameObject::Create("ReplyRunner")->AddComponent<ReplyRunner>();
        runner->StartRoutine(tree->DoAction(performer));
    }

    AvatarCharacter* character = nullptr;
    engine::SkinnedMeshRenderer* body = nullptr;
    LumiPerformer performer;
    std::unique_ptr<ResponseToken> tree;
};

TEST_F(MorphWeightTest, HerBodyIsTheModelsSkinnedMeshWithHerMorphs) {
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->mesh);
    EXPECT_EQ(body->bones.size(), body->inverseBindMatrices.size());
    EXPECT_GE(body->mesh->MorphIndex("smile"), 0);
    // One hair style shows; the others wait to be swapped in.
    int shown = 0, styles = 0;
    for (auto* child : lumi->transform().children())
        if (child->gameObject()->name.starts_with("Hair_")) {
            ++styles;
            shown += child->gameObject()->activeSelf();
        }
    EXPECT_GE(styles, 2);
    EXPECT_EQ(shown, 1);
}

TEST_F(MorphWeightTest, AnEmoteInPercentReachesTheMeshAsAFraction) {
    Perform("EEE: smile 80 3 :EEE");
    // The wait is for the stored value. One more frame then carries it to the renderer, where 80
    // becomes 0.8.
    ASSERT_TRUE(StepUntil([&] { return character->GetMorph("smile") == 80.0f; }, 1.0));
    Frames(1);
    EXPECT_FLOAT_EQ(Weight("smile"), 0.8f);
    EXPECT_FLOAT_EQ(character->GetMorph("smile"), 80.0f) << "the stored value stays as set";

    // Out of range values pass through unclamped: the renderer clamps when it draws.
    Perform("EEE: smile 5000 3 :EEE");
    ASSERT_TRUE(StepUntil([&] { return character->GetMorph("smile") == 5000.0f; }, 1.0));
    Frames(1);
    EXPECT_FLOAT_EQ(Weight("smile"), 50.0f);
}

TEST_F(MorphWeightTest, EarsGetTheirPercentAsAFraction) {
    Frames(30);  // the ears are set shortly after she starts
    EXPECT_NEAR(Weight("PHMEarsElf"), 0.37f, 1e-5f);
    EXPECT_NEAR(Weight("G2F_ElfElfln"), 0.528f, 1e-5f);
}

TEST_F(MorphWeightTest, TheLipSyncsWeightsStayZeroToOne) {
    speech->PlayClip(AvatarParalangController::Instance()->LoadPharesSound("bonjour"));
    float widest = 0.0f;
    // Engine time also limits the loop, so a speaking flag that never drops cannot hang the test.
    while (speech->isAvatarSpeaking && engine->Time().time < 5.0) {
        engine->Step(1.0f / 60.0f);
        for (const char* mouth : {"mouth_open", "mouth_wide", "mouth_round", "mouth_closed", "mouth_fv"}) {
            const float w = Weight(mouth);
            ASSERT_GE(w, 0.0f) << mouth;
            ASSERT_LE(w, 1.0f) << mouth;
            // Equality with the stored value shows that the mouth skips the division by 100 that
            // emotes and ears go through.
            ASSERT_FLOAT_EQ(w, character->GetMorph(mouth)) << mouth << " is not rescaled";
        }
        widest = std::max(widest, Weight("mouth_open"));
    }
    EXPECT_GT(widest, 0.1f) << "her mouth opens";
}

}  // namespace
}  // namespace lumi::testing
