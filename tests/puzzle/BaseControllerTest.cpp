/*
 * Checks what a puzzle screen does when it becomes active: it makes the persistent holder if there
 * is none, loads the stored world and level into the game state and sets tweens to 2D. It also
 * checks that pausing the application is logged.
 */
#include "core/DonotDestroyOnLoad.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Tween.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/BaseController.h"
#include "puzzle/GameState.h"
#include "support/CoreFixture.h"

using namespace lumi;

namespace {

using PuzzleScreenTest = lumi::testing::CoreFixture;

TEST_F(PuzzleScreenTest, BaseControllerMakesOneHolderAndLoadsThePuzzlePosition) {
    services->store->SetPlayerData("current_world", 2);
    services->store->SetPlayerData("current_level", 7);
    auto makeHolder = [] {
        auto* holder = engine::GameObject::Create("holder");
        holder->AddComponent<DonotDestroyOnLoad>();
        return holder;
    };
    auto* a = engine::GameObject::Create("screenA")->AddComponent<BaseController>();
    (void)a;
    engine::GameObject* first = nullptr;
    auto* b = engine::GameObject::Create("screenB");
    // The screen stays inactive until its hook is set, because activation is what calls the hook.
    b->SetActive(false);
    auto* controller = b->AddComponent<BaseController>();
    controller->donotDestroyOnLoad = [&] {
        first = makeHolder();
        return first;
    };
    b->SetActive(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DonotDestroyOnLoad::Instance()->gameObject(), first);
    // A second holder must remove itself. The Ref turns false once its object is destroyed, which
    // has happened after one engine step.
    engine::Ref<engine::GameObject> duplicate(makeHolder());
    engine->Step(0.1f);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(GameState::Current().currentWorld, 2);
    EXPECT_EQ(GameState::Current().currentLevel, 7);
    EXPECT_EQ(GameState::Current().currentSubWorld, 0);
    EXPECT_EQ(GameState::Current().currentSubWorldName, "Puzzle");
    EXPECT_TRUE(engine::Tween::Is2D());
    engine->SetPaused(true);
    EXPECT_TRUE(log->Contains("On Application Pause"));
}

}  // namespace
