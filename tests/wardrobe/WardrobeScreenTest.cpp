/*
 * Drives the wardrobe in the launched app through typed commands, then judges the result by the
 * printed lines, the stored player data and, in places, the controller and view objects. The tests
 * share a fixture whose helper launches, enters the house and opens the shop in that order,
 * because the wardrobe cannot be opened before the house is entered. Trying an item changes what
 * Lumi wears for the moment, buying or selecting changes the store, and closing returns her to
 * what the store holds. Camera moves and drawn controls are checked after Frames has let the app
 * advance.
 */
#include "avatar/AvatarReferenceController.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/UIWardrobeController.h"
#include "wardrobe/WardrobeAppFixture.h"
#include "wardrobe/WardrobeCatalogue.h"
#include "wardrobe/WardrobeScreenView.h"

#include <algorithm>

#include <glm/geometric.hpp>

using namespace lumi;

namespace {

// The exact /outfit reply for a player who has changed nothing. Tests compare the whole string, so
// the item order and the closing newline count.
constexpr const char* kDefaults =
    "[outfit] wearing elf.item.pants.Betty_Capris_Grace elf.item.hair.ShortPonytailHair_Red "
    "elf.item.clothes.Ailmer_Outfit_Top\n";

class WardrobeScreenTest : public WardrobeAppFixture {
protected:
    // With 0 gems no award is made. A failed ASSERT here leaves this helper but not the test that
    // called it, so the test's later checks still run.
    void OpenWardrobe(int gems = 0) {
        Launch();
        EnterHouse();
        if (gems) StorePurchases::Current().AwardGems(gems);
        ASSERT_NE(Run("/wardrobe").find("[wardrobe] open tops"), std::string::npos);
    }
    platform::PlayerDataStore& Store() { return *app->Services().store; }
};

// The Hoodie costs 150: 1000 gems become 850, and the same 150 must show up in gems_spent.
TEST_F(WardrobeScreenTest, TryThenBuyPaysThePriceWearsTheTopAndKeepsItOverARestart) {
    OpenWardrobe(1000);
    EXPECT_NE(output.str().find("[wardrobe] item elf.item.clothes.Ailmer_Outfit_Top 220 worn \"Ailmer Outfit Top\""),
              std::string::npos);
    const std::string tried = Run("/try elf.item.clothes.Hoodie");
    EXPECT_NE(tried.find("[wardrobe] try elf.item.clothes.Hoodie"), std::string::npos);
    // One top at a time: the worn one comes off for the try.
    EXPECT_NE(tried.find("[outfit] off elf.item.clothes.Ailmer_Outfit_Top"), std::string::npos);
    const std::string bought = Run("/buy elf.item.clothes.Hoodie");
    EXPECT_NE(bought.find("[wardrobe] bought elf.item.clothes.Hoodie -> 850"), std::string::npos) << bought;
    EXPECT_NE(bought.find("[client] clothes_purchase_tops Hoodie"), std::string::npos);
    EXPECT_NE(bought.find("[client] clothes_try_tops Hoodie"), std::string::npos);
    EXPECT_EQ(Balance(), 850);
    EXPECT_EQ(Store().GetPlayerDataInt("gems_spent"), 150);
    // The purchase also has to unselect the stored default top, otherwise two tops would be
    // selected at the next start.
    EXPECT_FALSE(Store().GetSelected("elf.item.clothes.Ailmer_Outfit_Top"));
    Run("/wardrobe close");
    EXPECT_NE(Run("/outfit").find("elf.item.clothes.Hoodie"), std::string::npos);

    // A second Launch stands for the restart. The outfit and the balance must now come from saved
    // data, since the shop is not opened again.
    Launch();
    EnterHouse();
    EXPECT_EQ(Run("/outfit"),
              "[outfit] wearing elf.item.pants.Betty_Capris_Grace elf.item.hair.ShortPonytailHair_Red "
              "elf.item.clothes.Hoodie\n");
    EXPECT_EQ(Balance(), 850);
}

TEST_F(WardrobeScreenTest, ARefusedPurchaseChangesNothingAndTheRowStaysTried) {
    OpenWardrobe(100);
    // Taken after the gem award, so the later comparison covers just the try and the refused
    // purchase. Equal strings mean that neither left a trace in the saved data.
    const std::string before = app->Services().prefs->GetString("data");
    Run("/try elf.item.clothes.Dragoh_Shirt_glim");
    const std::string refused = Run("/buy elf.item.clothes.Dragoh_Shirt_glim");
    EXPECT_NE(refused.find("[wardrobe] refused elf.item.clothes.Dragoh_Shirt_glim: Insufficient funds."),
              std::string::npos)
        << refused;
    auto* wardrobe = UIWardrobeController::Instance();
    EXPECT_EQ(wardrobe->Message(), "Insufficient funds.");
    EXPECT_TRUE(wardrobe->Row("elf.item.clothes.Dragoh_Shirt_glim")->isTried);
    EXPECT_EQ(Balance(), 100);
    EXPECT_EQ(Store().GetPurchase("elf.item.clothes.Dragoh_Shirt_glim"), 0);
    EXPECT_EQ(app->Services().prefs->GetString("data"), before);
    // The top costs 220 and the balance is 100, so this purchase could fail for two reasons. The
    // expected message shows that ownership is checked before funds.
    EXPECT_NE(Run("/buy elf.item.clothes.Ailmer_Outfit_Top").find("refused elf.item.clothes.Ailmer_Outfit_Top: Product already owned."),
              std::string::npos);
    EXPECT_EQ(Balance(), 100);
}

TEST_F(WardrobeScreenTest, ClosingTakesOffWhatWasOnlyTried) {
    OpenWardrobe();
    for (const char* id : {"elf.item.hair.BritHair_Blonde", "elf.item.shoes.Sneakers", "elf.item.accessori.SunGlasses",
                           "elf.item.pants.TS_Pants_Rose"})
        Run(std::string("/try ") + id);
    // Proves that the tries changed the outfit. Without it, the comparison after closing would
    // also pass if /try did nothing.
    EXPECT_NE(Run("/outfit"), kDefaults);
    EXPECT_NE(Run("/wardrobe close").find("[wardrobe] closed"), std::string::npos);
    EXPECT_EQ(Run("/outfit"), kDefaults);
    EXPECT_EQ(Lines("[client] user_open_shop").size(), 1u);
    EXPECT_EQ(Lines("[client] user_close_shop").size(), 1u);
}

// Three pieces are worn at the start and eight are tried. The default top, the Hoodie, the
// Sneakers and the default hair are each displaced by a later rival, so 3 + 8 - 4 = 7 remain.
// Elven_Harness has a clothes id yet stays on beside TS_Shirt, so the id prefix alone does not
// decide what excludes what.
TEST_F(WardrobeScreenTest, AccessoriesCombineWhileTopsShoesAndHairExcludeEachOther) {
    OpenWardrobe();
    for (const char* id : {"elf.item.accessori.SunGlasses", "elf.item.accessori.Gogo_Earings_Left",
                           "elf.item.clothes.Elven_Harness", "elf.item.clothes.Hoodie", "elf.item.clothes.TS_Shirt",
                           "elf.item.shoes.Sneakers", "elf.item.shoes.Dragoh_Boots", "elf.item.hair.BritHair_Red"})
        Run(std::string("/try ") + id);
    EXPECT_EQ(Run("/outfit"),
              "[outfit] wearing elf.item.shoes.Dragoh_Boots elf.item.pants.Betty_Capris_Grace "
              "elf.item.hair.BritHair_Red elf.item.clothes.Elven_Harness elf.item.accessori.SunGlasses "
              "elf.item.accessori.Gogo_Earings_Left elf.item.clothes.TS_Shirt\n");
}

// Owned hair swaps within its slot, while deselecting the pants leaves that slot empty. Both must
// outlast closing, unlike an item that was merely tried.
TEST_F(WardrobeScreenTest, OwnedRowsAreSelectedAndDeselected) {
    OpenWardrobe();
    EXPECT_NE(Run("/select elf.item.hair.ShortPonytailHair_Black").find("[outfit] off elf.item.hair.ShortPonytailHair_Red"),
              std::string::npos);
    EXPECT_TRUE(Store().GetSelected("elf.item.hair.ShortPonytailHair_Black"));
    EXPECT_FALSE(Store().GetSelected("elf.item.hair.ShortPonytailHair_Red"));
    EXPECT_NE(Run("/deselect elf.item.pants.Betty_Capris_Grace").find("[client] clothes_unsel_bottoms Betty_Capris_Grace"),
              std::string::npos);
    Run("/wardrobe close");
    EXPECT_EQ(Run("/outfit"),
              "[outfit] wearing elf.item.hair.ShortPonytailHair_Black elf.item.clothes.Ailmer_Outfit_Top\n");
    // One frame runs before the saved preferences are read. The emptied bottoms slot must then
    // have no key at all.
    Frames(1);
    EXPECT_FALSE(app->Services().prefs->HasKey("selectedBot"));
}

// The zoom target changes as soon as the command is given, not when the camera arrives: home and
// then foot are accepted with no frames between them.
TEST_F(WardrobeScreenTest, TheSameRegionZoomsBackOutAndAnotherWhileZoomedGoesHome) {
    OpenWardrobe();
    auto* references = AvatarReferenceController::Instance();
    ASSERT_NE(references, nullptr);
    auto* camera = references->BodyCameraObject.Get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Run("/region head"), "[camera] zoom head\n");
    Frames(60);  // 0.8 s of zoom and some
    EXPECT_LT(glm::distance(camera->transform().position(), references->BodyCamera_HeadPos->transform().position()),
              1e-3f);
    EXPECT_EQ(Run("/region head"), "[camera] zoom home\n");
    EXPECT_EQ(Run("/region foot"), "[camera] zoom foot\n");
    // Hand is asked for while zoomed on the foot, so the camera goes home first. Reaching the hand
    // would take a second command.
    EXPECT_EQ(Run("/region hand"), "[camera] zoom home\n");
    Frames(60);
    EXPECT_LT(
        glm::distance(camera->transform().position(), references->BodyCamera_OriginalPos->transform().position()),
        1e-3f);
    EXPECT_NE(Run("/region knee").find("[notice]"), std::string::npos);
}

// The first swipe is the longer one, 200 across against 100, so it is its starting point and not
// its length that keeps Lumi still. The second turns her by 20 for its 100.
TEST_F(WardrobeScreenTest, ASwipeThatStartsBehindLumiTurnsHerAndOneElsewhereDoesNot) {
    OpenWardrobe();
    Run("/swipe 1000 360 1200 360");  // on the shop panel
    Frames(40);
    EXPECT_TRUE(Lines("[camera] turn").empty());
    Run("/swipe 300 360 400 360");
    Frames(40);
    EXPECT_EQ(Lines("[camera] turn"), (std::vector<std::string>{"[camera] turn 20"}));
}

// Walks through the refusals in the order a player would meet them: no house, no open shop,
// unknown panel, unknown item, item not owned. The final /outfit check covers the whole series.
TEST_F(WardrobeScreenTest, UnknownNamesGetANoticeAndChangeNothing) {
    Launch();
    EXPECT_NE(Run("/wardrobe").find("[notice]"), std::string::npos);  // not in the house yet
    EnterHouse();
    EXPECT_NE(Run("/try elf.item.clothes.Hoodie").find("[notice] the wardrobe is not open"), std::string::npos);
    EXPECT_NE(Run("/wardrobe sandals").find("[notice] no wardrobe panel \"sandals\""), std::string::npos);
    Run("/wardrobe shoes");
    EXPECT_NE(Run("/try elf.item.shoes.Flipflops").find("[notice] no item elf.item.shoes.Flipflops"), std::string::npos);
    EXPECT_NE(Run("/select elf.item.shoes.Sneakers").find("[notice]"), std::string::npos);  // not owned
    EXPECT_EQ(Run("/outfit"), kDefaults);
}

}  // namespace

namespace {

// Opened without gems, so the try by the first tap succeeds and the purchase by the second is
// bound to be refused.
TEST_F(WardrobeScreenTest, TheDrawnScreenShowsWhileOpenAndItsControlsWorkTheRows) {
    OpenWardrobe();
    Frames(1);
    auto* wardrobe = UIWardrobeController::Instance();
    auto* view = wardrobe->gameObject()->GetComponent<WardrobeScreenView>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->screen->activeInHierarchy());
    ASSERT_EQ(view->Rows().size(), WardrobeCatalogue::Current().ItemsOf("tops").size());
    // This reference is kept over the following frames, so the test relies on the view updating
    // its rows in place and not rebuilding the list.
    const auto& hoodie = *std::find_if(view->Rows().begin(), view->Rows().end(),
                                       [](const auto& row) { return row.productId == "elf.item.clothes.Hoodie"; });
    ASSERT_TRUE(hoodie.buy->Click());
    Frames(1);
    EXPECT_TRUE(wardrobe->Row("elf.item.clothes.Hoodie")->isTried);
    EXPECT_NE(hoodie.label->text.find("trying"), std::string::npos);
    ASSERT_TRUE(hoodie.buy->Click());  // the second tap buys: too few gems
    Frames(1);
    EXPECT_EQ(view->message->text, "Insufficient funds.");
    wardrobe->Close();
    // The view follows the controller on the next frame, so the screen is checked after one has
    // run.
    Frames(1);
    EXPECT_FALSE(view->screen->activeSelf());
}

}  // namespace
