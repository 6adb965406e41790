#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/Gem3DAddController.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/UIBalanceController.h"
#include "wardrobe/WardrobeAppFixture.h"

using namespace lumi;

namespace {

class GemDisplayTest : public WardrobeAppFixture {};

TEST_F(GemDisplayTest, TheBalanceDisplayShowsTheStoredGemsWhileShown) {
    Launch();
    auto* object = engine::GameObject::Create("Balance");
    auto* label = object->AddComponent<engine::Text>();
    auto* display = object->AddComponent<UIBalanceController>();
    display->totalGemCount = label;
    Frames(1);
    EXPECT_EQ(label->text, "0");  // the gems, not a counter that starts at 10
    StorePurchases::Current().AwardGems(40);
    EXPECT_EQ(label->text, "40");
    object->SetActive(false);
    StorePurchases::Current().AwardGems(5);
    EXPECT_EQ(label->text, "40");
    object->SetActive(true);
    EXPECT_EQ(label->text, "45");
    EXPECT_FALSE(StorePurchases::Current().SpendGems(46));
    EXPECT_TRUE(StorePurchases::Current().SpendGems(45));
    EXPECT_EQ(label->text, "0");
    EXPECT_EQ(StorePurchases::Current().AwardGems(-10), 0);  // an award clamps at 0
}

TEST_F(GemDisplayTest, TheFloatingAwardPaysOnceWhetherItEndsOrIsDestroyedEarly) {
    Launch();
    auto* rising = engine::GameObject::Create("Gem3DAdd")->AddComponent<Gem3DAddController>();
    Frames(1);
    EXPECT_EQ(rising->text(), "+ 3 Gems");
    Frames(120);  // its 1.5 s rise ends and the object goes
    EXPECT_EQ(Balance(), 3);
    EXPECT_EQ(Lines("[gems] +3 -> 3").size(), 1u);

    auto* early = engine::GameObject::Create("Gem3DAdd")->AddComponent<Gem3DAddController>();
    early->GemCount = 7;
    Frames(2);
    engine::Object::Destroy(early->gameObject());
    Frames(2);
    EXPECT_EQ(Balance(), 10);
    // A scene switch or quit at any moment leaves what was paid, and no more.
    Launch();
    EXPECT_EQ(Balance(), 10);
}

}  // namespace
