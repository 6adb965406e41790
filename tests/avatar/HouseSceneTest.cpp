/*
 * Builds the house scene in three ways: loaded asynchronously through the scene manager, from
 * broken layout files, and after the app's own audio and speech wiring. HouseSceneBuilder fills a
 * list of build steps, either through its static Build or as an object that also carries a UI
 * callback. The tests then look at the resulting objects, the error text or the files written.
 */
#include "app/HouseSceneBuilder.h"
#include "app/LumiApp.h"
#include "avatar/AvatarFixture.h"
#include "avatar/AvatarParalangController.h"
#include "avatar/AvatarReferenceController.h"
#include "core/ApplicationManager.h"
#include "engine/AudioMixer.h"
#include "engine/NavMeshAgent.h"
#include "engine/NavMeshSurface.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/SceneLoadOperation.h"
#include "engine/ui/RectTransform.h"
#include "platform/speech/TextToSpeech.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumi::testing {
namespace {

using HouseSceneTest = CoreFixture;

TEST_F(HouseSceneTest, LoadsInStepsWithLumiHerPartsAndTheUiRoot) {
    engine::SceneBuildSteps steps;
    HouseSceneBuilder::Build(steps);
    EXPECT_GE(steps.Count(), 4u);

    int uiBuilt = 0;
    // Counting the calls shows that the load runs the UI callback once, and with the house scene
    // itself.
    engine->Scenes().RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder([&](engine::Scene& scene) {
                                       ++uiBuilt;
                                       EXPECT_EQ(scene.name(), ApplicationManager::kHouseScene);
                                   }));
    auto load = engine->Scenes().LoadSceneAsync(ApplicationManager::kHouseScene, true);
    int frames = 0;
    // Starting at -1 lets a first progress of 0 pass. From then on progress may stay level but
    // must not fall.
    float lastProgress = -1.0f;
    // The cap of 20 frames ends the loop if the load never finishes, and the assertion below then
    // reports it.
    while (!load->isDone && frames < 20) {
        engine->Step(1.0f / 60.0f);
        EXPECT_GE(load->progress, lastProgress);
        lastProgress = load->progress;
        ++frames;
    }
    ASSERT_TRUE(load->isDone);
    EXPECT_GE(frames, 4) << "one build step per frame";
    EXPECT_EQ(uiBuilt, 1);
    engine->Step(1.0f / 60.0f);

    auto* lumi = engine::GameObject::Find("Lumi");
    ASSERT_NE(lumi, nullptr);
    EXPECT_EQ(lumi->tag, "Player");
    // Comparing owners shows that each controller's instance sits on this very Lumi and not on
    // another object.
    EXPECT_EQ(AvatarSpeechController::Instance()->gameObject(), lumi);
    EXPECT_EQ(AvatarActionController::Instance()->gameObject(), lumi);
    EXPECT_EQ(AvatarMoodController::Instance()->gameObject(), lumi);
    EXPECT_EQ(AvatarMovementController::Instance()->gameObject(), lumi);
    EXPECT_EQ(AvatarParalangController::Instance()->gameObject(), lumi);
    auto* references = AvatarReferenceController::Instance();
    EXPECT_TRUE(references->avatarAnimator);
    EXPECT_TRUE(references->BodyCamera_HeadPos);
    EXPECT_TRUE(references->BodyCameraObject);
    EXPECT_TRUE(references->houseCamera);
    EXPECT_TRUE(AvatarMoodController::Instance()->effect1);
    EXPECT_TRUE(AvatarMoodController::Instance()->wind);

    auto* surface = engine::NavMeshSurface::Active();
    ASSERT_NE(surface, nullptr);
    EXPECT_GT(surface->navMesh().PolygonCount(), 0);
    EXPECT_TRUE(lumi->GetComponent<engine::NavMeshAgent>()->surface);
    for (const char* name : {"Floor", "WallNorth", "Table", "Sofa", "CameraTarget"})
        EXPECT_NE(engine::GameObject::Find(name), nullptr) << name;

    // Inactive objects are not found by name: look under the house's root objects.
    engine::GameObject* topRoot = nullptr;
    for (auto* object : engine->Scenes().GetSceneByName(ApplicationManager::kHouseScene)->RootObjects())
        if (object->name == "TopRoot") topRoot = object;
    ASSERT_NE(topRoot, nullptr);
    EXPECT_FALSE(topRoot->activeSelf());
    // Both the root and this panel are expected to be inactive, so the panel is reached through
    // its parent's transform.
    auto* chat = topRoot->transform().Find("ChatPanel");
    ASSERT_NE(chat, nullptr);
    EXPECT_FALSE(chat->gameObject()->activeSelf());
    EXPECT_NE(chat->gameObject()->GetComponent<engine::RectTransform>(), nullptr);
}

// Each case pairs a layout with text the error must contain. The first is not JSON, so the file is
// named. The second has a minimum x of 5 above a maximum of -5, and the third a string among the
// coordinates, so the entry is named.
TEST_F(HouseSceneTest, ABrokenLayoutFailsNamingTheFileAndTheEntry) {
    const std::filesystem::path root = engine::Resources::Root();
    std::filesystem::create_directories(dir.path() / "scenes");
    struct Case {
        const char* layout;
        const char* named;
    };
    for (Case c :
         {Case{"{ not json", "U_ElfHouse.json"},
          Case{R"({"floor": {"min": [5, 0], "max": [-5, 4]}, "lumi": {"position": [0, 0, 0]}})", "floor.min"},
          Case{R"({"floor": {"min": [0, 0], "max": [4, 4]}, "lumi": {"position": [0, "x", 0]}})", "lumi.position"}}) {
        // The temporary stream closes at the end of this statement, so the whole layout is on disk
        // before the build step reads it.
        std::ofstream(dir.path() / "scenes" / "U_ElfHouse.json") << c.layout;
        engine::Resources::SetRoot(dir.path());
        engine::SceneBuildSteps steps;
        HouseSceneBuilder::Build(steps);
        engine::Scene scene("U_ElfHouse");
        try {
            // The first step alone has to reject the layout. If it does not throw, the failure is
            // recorded without leaving the loop, so the root below is still put back.
            steps.At(0)(scene);
            ADD_FAILURE() << "accepted " << c.layout;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
        // The root is static state, so it must not stay on the temporary directory with the broken
        // layout.
        engine::Resources::SetRoot(root);
    }
}

TEST_F(HouseSceneTest, AppWiringInstallsSpeechAndWritesWhatWasPlayed) {
    AppOptions options;
    options.headless = true;
    options.speechOut = dir.path() / "speech-out";
    {
        LumiApp::ChooseAudioAndSpeech(options, *services, *engine);
        ASSERT_NE(services->tts, nullptr);
        ASSERT_NE(engine::AudioMixer::Current(), nullptr);
        ASSERT_TRUE(services->audioSink);
        EXPECT_EQ(engine::AudioMixer::Current()->sink(), services->audioSink);
        EXPECT_TRUE(services->audioTap);

        engine->Scenes().RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder::Build);
        engine->Scenes().LoadScene(ApplicationManager::kHouseScene);
        engine->Step(1.0f / 60.0f);
        auto* speech = AvatarSpeechController::Instance();
        speech->PlayClip(AvatarParalangController::Instance()->LoadPharesSound("bonjour"));
        // At most 600 frames, or 10 s of engine time. The check after the loop catches a clip that
        // never ends.
        for (int i = 0; i < 600 && speech->isAvatarSpeaking; ++i) engine->Step(1.0f / 60.0f);
        EXPECT_FALSE(speech->isAvatarSpeaking);
        engine->Step(1.0f / 60.0f);
    }
    // The tap has to go before the directory is read, or the last file might not be complete yet.
    services->audioTap.reset();  // closes the last file
    // One match means the clip was neither lost nor written twice. Only part of the name is
    // compared, so the rest of it may vary.
    int wavs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(options.speechOut))
        if (entry.path().filename().string().find("clip-bonjour") != std::string::npos) ++wavs;
    EXPECT_EQ(wavs, 1);
}

}  // namespace
}  // namespace lumi::testing
