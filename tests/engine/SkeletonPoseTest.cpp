/*
 * Steps an Animator and the SkeletonPose beside it in fixed frames, then compares the bones' local
 * rotations with keys read straight from the model's clips. The expected values therefore come
 * from the asset, while playback, fades, layer weights and overrides are left to the engine. Frame
 * times have to land on a clip key, or the comparison would need interpolation of its own. The
 * tests without an animator build their own scene and use a hand-turned chest to see whether the
 * pose writes to the bones.
 */
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/SkeletonPose.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace lumi::engine;

namespace {

// Lumi's generated clips key every tenth of a second, so frames of 0.05 s land on keys.
constexpr float kStep = 0.05f;

// Parsed once and shared by the tests as a const library. WalkArms plays the full walk clip on the
// gesture layer, so a leg or hip that follows it shows a missing mask. Nothing refers to a clip
// that is listed here but has no animation in the model.
std::shared_ptr<const AnimationLibrary> TestSet() {
    static const auto set = std::make_shared<const AnimationLibrary>(AnimationLibrary::Parse(R"({
      "layers": [{"index": 0, "name": "Base", "defaultState": "Idle"},
                 {"index": 1, "name": "Gesture", "defaultState": "Rest"}],
      "parameters": [],
      "clips": [{"name": "idle", "length": 4.0, "events": []}, {"name": "rest", "length": 1.0, "events": []},
                {"name": "walk", "length": 1.0, "events": []}, {"name": "wave", "length": 2.5, "events": []},
                {"name": "missing", "length": 1.0, "events": []}],
      "states": [
        {"name": "Idle", "layer": 0, "clip": "idle", "loop": true},
        {"name": "Movement", "layer": 0, "clip": "walk", "loop": true},
        {"name": "Nothing", "layer": 0, "clip": "missing", "loop": true},
        {"name": "Rest", "layer": 1, "clip": "rest", "loop": true},
        {"name": "WalkArms", "layer": 1, "clip": "walk", "loop": true},
        {"name": "wave", "layer": 1, "clip": "wave", "loop": false}
      ]
    })",
                                                                                             "pose-test.json"));
    return set;
}

class SkeletonPoseTest : public testing::Test {
protected:
    // Nothing here adds a SkeletonPose by name, so the assertion stops a test before it can use a
    // null pose.
    void SetUp() override {
        model = GltfModel::Load("models/lumi.gltf");
        auto* lumi = GameObject::Create("Lumi");
        animator = lumi->AddComponent<Animator>(TestSet());
        made = model->Instantiate(&lumi->transform());
        pose = lumi->GetComponent<SkeletonPose>();
        ASSERT_NE(pose, nullptr);
    }

    // Rounds to the nearest whole number of frames, because a quotient such as 0.2 / 0.05 may fall
    // just below 4 and a plain cast would lose a frame.
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) engine.Step(kStep);
    }

    // The clip's key for `bone` at `time` (a multiple of 0.1 s), or the bind rotation when the
    // clip leaves the bone alone.
    glm::quat Key(const std::string& clip, const std::string& bone, float time) const {
        // Both the bone and the clip must exist in the model, as neither lookup is checked here.
        const int node = model->FindNode(bone);
        for (const auto& channel : model->FindClip(clip)->channels)
            if (channel.node == node && channel.path == GltfModel::Channel::Path::Rotation) {
                // Keys are a tenth of a second apart from zero, so 1.2 s gives 12.5 and the cast
                // picks key 12. The half guards against a product just under the whole number.
                const auto& v = channel.values[static_cast<std::size_t>(time * 10.0f + 0.5f)];
                // The glm constructor takes w first, while the channel value keeps it last.
                return glm::quat(v.w, v.x, v.y, v.z);
            }
        return model->nodes()[static_cast<std::size_t>(node)].rotation;
    }

    glm::quat Local(const std::string& bone) const { return pose->FindBone(bone)->transform().localRotation; }

    // The dot product of two unit quaternions is the cosine of half the angle between them, hence
    // the doubling. Its absolute value is taken because q and -q are the same rotation, and the
    // clamp keeps rounding above 1 from making acos return NaN.
    static float Angle(const glm::quat& a, const glm::quat& b) {
        return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b)))));
    }

    // Declared before the model and the object pointers, so it is constructed first and destroyed
    // last among them.
    Engine engine;
    std::shared_ptr<const GltfModel> model;
    Animator* animator = nullptr;
    SkeletonPose* pose = nullptr;
    std::vector<GameObject*> made;
};

TEST_F(SkeletonPoseTest, TheBaseLayerPlaysItsClipOnTheBonesAndLoopsIt) {
    Run(1.0f);
    EXPECT_LT(Angle(Local("Chest"), Key("idle", "Chest", 1.0f)), 1e-3f);
    // Makes sure the clip's key differs from the bind pose, since otherwise the check above would
    // also pass on bones that never moved.
    EXPECT_GT(Angle(Key("idle", "Chest", 1.0f), model->nodes()[model->FindNode("Chest")].rotation), 0.005f)
        << "the idle clip should move her chest";
    Run(4.5f);  // 5.5 s into a 4 s loop
    EXPECT_LT(Angle(Local("Chest"), Key("idle", "Chest", 1.5f)), 1e-3f);
    EXPECT_LT(Angle(Local("Head"), Key("idle", "Head", 1.5f)), 1e-3f);
}

TEST_F(SkeletonPoseTest, ACrossFadeBlendsTheStateLeftIntoTheNewOne) {
    Run(1.0f);
    ASSERT_TRUE(animator->CrossFadeInFixedTime("Movement", 0.4f, 0));
    Run(0.2f);  // half-way: idle at 1.2 s, walk at 0.2 s
    for (const char* bone : {"Chest", "UpperLeg_L", "Hips"}) {
        const glm::quat from = Key("idle", bone, 1.2f), to = Key("walk", bone, 0.2f);
        // Flipping the sign of one end keeps the rotation but makes the blend take the short way
        // round. The weight is 0.2 s of a 0.4 s fade, so 0.5.
        const glm::quat expected = glm::slerp(from, glm::dot(from, to) < 0 ? -to : to, 0.5f);
        EXPECT_LT(Angle(Local(bone), expected), 1e-3f) << bone;
    }
    Run(0.4f);  // the fade is over
    // The walk's clock started with the fade and was not restarted at its end: 0.2 s plus 0.4 s is
    // 0.6 s.
    EXPECT_LT(Angle(Local("UpperLeg_L"), Key("walk", "UpperLeg_L", 0.6f)), 1e-3f);
}

TEST_F(SkeletonPoseTest, GestureLayersMoveOnlyTheUpperBodyByTheirWeight) {
    // Idle has not advanced yet either, so after the run both layers stand at 0.2 s and one time
    // serves for both clips.
    ASSERT_TRUE(animator->Play("WalkArms", 1, 0.0f));
    Run(0.2f);
    // The walk clip swings the legs, the hips and the chest; on a gesture layer only the chest.
    EXPECT_LT(Angle(Local("Chest"), Key("walk", "Chest", 0.2f)), 1e-3f);
    EXPECT_LT(Angle(Local("UpperLeg_L"), Key("idle", "UpperLeg_L", 0.2f)), 1e-4f);
    EXPECT_LT(Angle(Local("Hips"), Key("idle", "Hips", 0.2f)), 1e-4f);
    // Bones the gesture does not animate keep the base layer's motion.
    EXPECT_LT(Angle(Local("Head"), Key("idle", "Head", 0.2f)), 1e-3f);

    animator->SetLayerWeight(1, 0.5f);
    Run(0.1f);
    // Changing the weight does not restart either clip, so both have moved on from 0.2 s to 0.3 s.
    const glm::quat base = Key("idle", "Chest", 0.3f), gesture = Key("walk", "Chest", 0.3f);
    EXPECT_LT(Angle(Local("Chest"), glm::slerp(base, gesture, 0.5f)), 1e-3f);
}

TEST_F(SkeletonPoseTest, OverridesComeAfterTheAnimationAndGoWhenCleared) {
    const glm::quat look = glm::angleAxis(0.6f, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(pose->SetOverride("Head", look));
    EXPECT_TRUE(pose->SetOverride("Eye_L", look, 0.5f));
    EXPECT_FALSE(pose->SetOverride("Tail", look));
    // An all-zero quaternion has no length to normalise and is no rotation. The refusal must leave
    // the earlier Head override in place, which is checked after the run.
    EXPECT_FALSE(pose->SetOverride("Head", glm::quat(0.0f, 0.0f, 0.0f, 0.0f)));
    int posed = 0;
    auto connection = pose->onPosed.Connect([&] { ++posed; });
    Run(0.5f);
    // Half a second is ten frames of 0.05 s, with one signal for each.
    EXPECT_EQ(posed, 10);
    EXPECT_LT(Angle(Local("Head"), look), 1e-4f);
    // Half weight on a turn of 0.6 radians leaves 0.3, measured from the identity rotation.
    EXPECT_NEAR(Angle(Local("Eye_L"), glm::quat(1, 0, 0, 0)), 0.3f, 1e-3f);
    pose->ClearOverrides();
    Run(0.5f);
    // The idle clock kept running underneath the overrides, so it stands at 0.5 s + 0.5 s.
    EXPECT_LT(Angle(Local("Head"), Key("idle", "Head", 1.0f)), 1e-3f);
}

TEST_F(SkeletonPoseTest, AStateWithoutAClipLeavesTheBindPose) {
    ASSERT_TRUE(animator->Play("Nothing", 0, 0.0f));
    Run(0.3f);
    // The far tighter tolerance is possible because the bind rotation is expected unchanged, with
    // no sampling or blending.
    EXPECT_LT(Angle(Local("Chest"), model->nodes()[model->FindNode("Chest")].rotation), 1e-5f);
}

TEST(SkeletonPoseWithoutAnimatorTest, LeavesTheBonesToWhoeverMovesThem) {
    Engine engine;
    auto model = GltfModel::Load("models/lumi.gltf");
    auto* lumi = GameObject::Create("Lumi");
    auto made = model->Instantiate(&lumi->transform());
    // Instantiate's result is indexed like the model's nodes, so a node index finds its object.
    auto* chest = made[static_cast<std::size_t>(model->FindNode("Chest"))];
    const glm::quat turned = glm::angleAxis(0.4f, glm::vec3(0.0f, 0.0f, 1.0f));
    chest->transform().localRotation = turned;
    engine.Step(kStep);
    // Compared exactly, because the pose must not write the bone at all, not even with a nearly
    // equal value.
    EXPECT_EQ(chest->transform().localRotation, turned);
}

// A pose that found no animator looks again once one could be there: the bones animate.
TEST(SkeletonPoseWithoutAnimatorTest, AnAnimatorJoiningLaterIsFound) {
    // The lambdas capture nothing, so they convert to plain function pointers.
    const struct {
        const char* how;
        void (*join)(GameObject& lumi);
    } cases[] = {
        {"added to her object", [](GameObject& lumi) { lumi.AddComponent<Animator>(TestSet()); }},
        {"her object put under one that has one",
         [](GameObject& lumi) {
             auto* rig = GameObject::Create("Rig");
             rig->AddComponent<Animator>(TestSet());
             lumi.transform().SetParent(&rig->transform());
         }},
        {"one added above her as another goes, the count unchanged",
         [](GameObject& lumi) {
             auto* rig = GameObject::Create("Rig");
             lumi.transform().SetParent(&rig->transform());
             // A placeholder that the next frame lets the pose see. Destroying it while adding the
             // Animator keeps the number of components the same, so a pose that watched only that
             // number would never look again.
             auto* other = rig->AddComponent<Component>();
             Engine::Current().Step(kStep);
             Object::Destroy(other);
             rig->AddComponent<Animator>(TestSet());
         }},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case, so no rig or animator from the case before can be found.
        Engine engine;
        auto model = GltfModel::Load("models/lumi.gltf");
        auto* lumi = GameObject::Create("Lumi");
        auto made = model->Instantiate(&lumi->transform());
        auto* chest = made[static_cast<std::size_t>(model->FindNode("Chest"))];
        const glm::quat turned = glm::angleAxis(0.4f, glm::vec3(0.0f, 0.0f, 1.0f));
        chest->transform().localRotation = turned;
        // Lets the pose search and come up empty before the animator joins, as the test is about
        // looking a second time.
        engine.Step(kStep);
        engine.Step(kStep);
        ASSERT_EQ(chest->transform().localRotation, turned) << c.how;
        c.join(*lumi);
        engine.Step(kStep);
        engine.Step(kStep);
        // Any change will do: once animated, the chest no longer keeps the rotation set by hand.
        EXPECT_NE(chest->transform().localRotation, turned) << c.how;
    }
}

}  // namespace
