/*
 * Checks the content of the built house, the morph weights her mesh receives, and the change from
 * menu to house. The first tests use the scene AvatarFixture loads, while the last runs a whole
 * LumiApp on a temporary data directory. There the house loads while the menu's Lumi is on show,
 * and a click on the progress button hands over to the house's Lumi and camera.
 */
#include "app/LumiApp.h"
#include "app/LumiPerformer.h"
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarFixture.h"
#include "avatar/AvatarParalangController.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/Camera.h"
#include "engine/MeshRenderer.h"
#include "engine/Scene.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/ui/Button.h"
#include "script/ResponseToken.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace lumi::testing {
namespace {

// An empty component, needed because a routine is started on a component.
struct ReplyRunner : engine::Component {};

class MorphWeightTest : public AvatarFixture {
protected:
    MorphWeightTest() {
        character = lumi->GetComponent<AvatarCharacter>();
        if (auto* object = lumi->transform().Find("Body"))
            body = object->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    }

    // What the renderer is given for `morph` this frame.
    float Weight(const std::string& morph) const {
        // The function returns a value, so it cannot use ASSERT. The failed expectation is
        // recorded and the line below handles the negative index.
        const int index = body->mesh->MorphIndex(morph);
        EXPECT_GE(index, 0) << morph;
        return index < 0 ? -1.0f : body->morphWeights.at(static_cast<std::size_t>(index));
    }

    void Perform(const std::string& reply) {
        tree = ResponseToken::Build(reply);
        // A failed ASSERT leaves only this helper, not the test that called it; the test then
        // fails again when the awaited morph value does not come.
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
            // activeSelf adds 1 for a style that is switched on and 0 for one that is not.
            shown += child->gameObject()->activeSelf();
        }
    EXPECT_GE(styles, 2);
    EXPECT_EQ(shown, 1);
}

TEST_F(MorphWeightTest, AnEmoteInPercentReachesTheMeshAsAFraction) {
    Perform("EEE: smile 80 3 :EEE");
    ASSERT_TRUE(StepUntil([&] { return character->GetMorph("smile") == 80.0f; }, 1.0));
    Frames(1);
    EXPECT_FLOAT_EQ(Weight("smile"), 0.8f);
    EXPECT_FLOAT_EQ(character->GetMorph("smile"), 80.0f) << "the stored value stays as set";

    // Out of range values pass through unclamped: the renderer clamps when it draws.
    Perform("EEE: smile 5000 3 :EEE");
    // The second emote has to replace the 80 left by the first. After one more frame the renderer
    // holds 5000 / 100 = 50.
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
    // The mouth may be closed again by the end of the clip, so the widest opening is collected
    // frame by frame.
    float widest = 0.0f;
    while (speech->isAvatarSpeaking && engine->Time().time < 5.0) {
        engine->Step(1.0f / 60.0f);
        for (const char* mouth : {"mouth_open", "mouth_wide", "mouth_round", "mouth_closed", "mouth_fv"}) {
            const float w = Weight(mouth);
            ASSERT_GE(w, 0.0f) << mouth;
            ASSERT_LE(w, 1.0f) << mouth;
            ASSERT_FLOAT_EQ(w, character->GetMorph(mouth)) << mouth << " is not rescaled";
        }
        widest = std::max(widest, Weight("mouth_open"));
    }
    EXPECT_GT(widest, 0.1f) << "her mouth opens";
}

using HouseModelTest = AvatarFixture;

TEST_F(HouseModelTest, TheLayoutsObjectsAreBuiltAndDrawnByTheModel) {
    auto* floor = engine::GameObject::Find("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->tag, "Ground");
    for (const char* name : {"Floor", "WallNorth", "Table", "Sofa", "Plant_1", "JackInTheBox", "JackInTheBoxDoll",
                             "Cat_Body", "Cat_Tail"}) {
        // The loop takes only objects that must have a mesh of their own. The markers further down
        // are merely looked up.
        auto* object = engine::GameObject::Find(name);
        ASSERT_NE(object, nullptr) << name;
        auto* renderer = object->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << name;
        EXPECT_TRUE(renderer->mesh && !renderer->mesh->indices.empty()) << name;
    }
    EXPECT_EQ(engine::GameObject::Find("JackInTheBoxDoll")->transform().parent()->gameObject()->name, "JackInTheBox");
    for (const char* name : {"FlyAwayPos", "FlyPosParent", "LandPosParent", "YogaSpot", "DanceSpot", "WalkingPoint_1",
                             "ShylyTarget", "ChatFaceCamera", "Cat"})
        EXPECT_NE(engine::GameObject::Find(name), nullptr) << name;
    auto* view = engine::GameObject::Find("CameraView_Sofa");
    ASSERT_NE(view, nullptr);
    auto* ring = view->transform().Find("Ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_NE(ring->gameObject()->GetComponent<engine::MeshRenderer>(), nullptr);

    // The orbiting house camera frames her in the middle of the screen.
    auto* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->gameObject()->name, "RealCamera");
    // Projects a point 1 above her origin for a 16:9 screen. After division by w the visible range
    // is -1 to 1 on both axes, with 0 in the middle.
    const glm::vec4 clip = camera->ProjectionMatrix(16.0f / 9.0f) * camera->ViewMatrix() *
                           glm::vec4(lumi->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f), 1.0f);
    // Has to hold before the divisions below: with w at 0 or less the point is not in front of the
    // eye, and the quotients would mean nothing.
    ASSERT_GT(clip.w, 0.0f) << "in front of the camera";
    // Of a width of 2, 0.15 is 7.5 percent of the screen to either side. The height is allowed
    // twice that, 15 percent.
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 0.15f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 0.3f);
}

// The whole app: the menu shows her on its stage until the house is entered.
TEST(MenuStageTest, TheMenuShowsLumiUntilTheHouseTakesOver) {
    // Declared before the app so that it is destroyed after it: the app's data directory lives in
    // here.
    TempDir dir;
    AppOptions options;
    options.dataDir = dir.path();
    options.headless = true;
    LumiApp app(options);
    app.Start();
    auto stepUntil = [&](const std::function<bool()>& done) {
        // The limit is 20 s of real time, however many frames that takes, and the yield in the
        // loop lets other threads run in between.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            app.Frame(1.0f / 60);
            std::this_thread::yield();
        }
        // Asked once more, so a condition met by the very last frame before the deadline still
        // counts.
        return done();
    };
    ASSERT_TRUE(stepUntil([&] {
        // The lookup can give null, so the pointer is tested before isLoaded is asked.
        auto* house = app.Engine().Scenes().GetSceneByName(ApplicationManager::kHouseScene);
        return house && house->isLoaded();
    }));
    auto* client = app.Engine().FindObjectOfType<ChatScriptManager>();
    ASSERT_TRUE(client && client->uiProgressButton);

    auto* menuLumi = engine::GameObject::Find("Lumi");
    ASSERT_NE(menuLumi, nullptr);
    // The house is loaded by now, yet the lookup by name must still find the Lumi on the menu's
    // stage. Her parent tells the two apart.
    EXPECT_EQ(menuLumi->transform().parent()->gameObject()->name, "MenuStage");
    auto* face = menuLumi->transform().Find("Body");
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->gameObject()->GetComponent<engine::SkinnedMeshRenderer>(), nullptr);
    EXPECT_NE(engine::GameObject::Find("MenuGround"), nullptr);
    ASSERT_NE(engine::Camera::Main(), nullptr);
    EXPECT_EQ(engine::Camera::Main()->gameObject()->name, "MenuCamera");

    // An ignored click ends the test here, as every check below depends on the house having been
    // entered.
    ASSERT_TRUE(client->uiProgressButton->Click());
    // A single frame must be enough for the whole change of stage, Lumi and camera.
    app.Frame(1.0f / 60);
    EXPECT_EQ(engine::GameObject::Find("MenuStage"), nullptr);
    // Looked up afresh, because menuLumi belonged to the stage that is no longer found.
    auto* lumi = engine::GameObject::Find("Lumi");
    ASSERT_NE(lumi, nullptr);
    EXPECT_EQ(lumi->tag, "Player") << "the house's Lumi";
    EXPECT_EQ(engine::Camera::Main()->gameObject()->name, "RealCamera") << "the orbiting house camera";
    app.Stop();
}

}  // namespace
}  // namespace lumi::testing
