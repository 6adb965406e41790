#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "engine/SkinnedMeshRenderer.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/WardrobeAppFixture.h"
#include "wardrobe/WardrobeCatalogue.h"

using namespace lumi;

namespace {

class OutfitTest : public WardrobeAppFixture {
protected:
    platform::PlayerDataStore& Store() { return *app->Services().store; }
    engine::GameObject* Piece(const std::string& objectName) {
        auto* skin = SkinManager::Instance();
        engine::Transform* found = skin ? skin->transform().Find(objectName) : nullptr;
        return found ? found->gameObject() : nullptr;
    }
};

TEST_F(OutfitTest, SheWearsTheDefaultsTheFirstTimeSheEntersTheHouse) {
    Launch();
    EnterHouse();
    EXPECT_EQ(Run("/outfit"),
              "[outfit] wearing elf.item.pants.Betty_Capris_Grace elf.item.hair.ShortPonytailHair_Red "
              "elf.item.clothes.Ailmer_Outfit_Top\n");
    EXPECT_EQ(Lines("[outfit] on").size(), 3u);
    EXPECT_EQ(Store().GetPurchase(SkinManager::kDefaultOwned), 1);
    EXPECT_FALSE(Store().GetSelected(SkinManager::kDefaultOwned));
    // The avatar variables read the worn top and bottom from these.
    EXPECT_EQ(app->Services().prefs->GetString("selectedTop"), "elf.item.clothes.Ailmer_Outfit_Top");
    EXPECT_EQ(app->Services().prefs->GetString("selectedBot"), "elf.item.pants.Betty_Capris_Grace");
    ASSERT_NE(Piece("Ailmer Outfit Top"), nullptr);
    EXPECT_TRUE(Piece("Ailmer Outfit Top")->activeSelf());
}

TEST_F(OutfitTest, OnlyWhatIsBoughtAndSelectedIsWornAndAnyPurchaseKeepsTheDefaultsAway) {
    Launch();
    Quit();
    {
        platform::SqliteDevicePrefs prefs(dir.path() / "prefs.sqlite3");
        platform::PlayerDataStore store(prefs);
        store.SetPurchase("elf.item.clothes.Hoodie", 1);
        store.SetSelected("elf.item.clothes.Hoodie", false);
        store.SetPurchase("elf.item.pants.ciaobella", 1);          // bought, not selected
        store.SetSelected("elf.item.hair.BritHair_Red", false);    // selected, not bought
    }
    Launch();
    EnterHouse();
    EXPECT_EQ(Run("/outfit"), "[outfit] wearing elf.item.clothes.Hoodie\n");
    EXPECT_EQ(Store().GetPurchase(SkinManager::kDefaultOwned), 0);
    EXPECT_FALSE(app->Services().prefs->HasKey("selectedBot"));
}

TEST_F(OutfitTest, APieceLoadsOnceOnFirstWearAndShoesComeOnAndOffInPairs) {
    Launch();
    EnterHouse();
    auto* skin = SkinManager::Instance();
    const ClothingItem* shoes = WardrobeCatalogue::Current().FindItem("elf.item.shoes.Errands_Shoes");
    ASSERT_NE(shoes, nullptr);
    const std::string ids = shoes->pieces[0].morphId + "|" + shoes->pieces[1].morphId;
    auto log = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(log);
    const int loadedBefore = skin->PiecesLoaded();
    // An id the table lacks is skipped; the rest of the list is still worn.
    skin->AddMorphItem("00000000-0000-4000-8000-00000000dead|" + ids);
    ASSERT_NE(Piece("Errands Shoes Left"), nullptr);
    EXPECT_TRUE(Piece("Errands Shoes Left")->activeSelf());
    EXPECT_TRUE(Piece("Errands Shoes Right")->activeSelf());
    skin->RemoveMorphItem(ids);
    EXPECT_FALSE(Piece("Errands Shoes Left")->activeSelf());
    EXPECT_FALSE(Piece("Errands Shoes Right")->activeSelf());
    skin->AddMorphItem(ids);
    engine::Log::RemoveSink(log);
    EXPECT_TRUE(Piece("Errands Shoes Right")->activeSelf());
    EXPECT_EQ(skin->PiecesLoaded(), loadedBefore + 2);
    EXPECT_EQ(log->Count("Loaded clothing piece Errands_Shoes/Errands Shoes Left"), 1);
    // Bound to her own skeleton, joint by joint.
    auto* renderer = Piece("Errands Shoes Left")->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_FALSE(renderer->bones.empty());
    for (const auto& bone : renderer->bones) {
        ASSERT_NE(bone.Get(), nullptr);
        EXPECT_NE(bone->transform().parent(), nullptr);
    }
}

TEST_F(OutfitTest, TryingTellsTheServerAndTakingOffForTryingDoesNot) {
    Launch();
    EnterHouse();
    auto* skin = SkinManager::Instance();
    const std::string from = output.str();
    skin->TryItem("elf.item.accessori.SunGlasses");
    skin->UnSelectItemForTry("elf.item.accessori.SunGlasses");
    skin->OnItemSelected("elf.item.hair.ShortPonytailHair_Black");
    skin->OnItemDeselected("elf.item.hair.ShortPonytailHair_Black");
    skin->TryItem("elf.item.nothing.Here");
    EXPECT_EQ(Lines("[client] clothes_"),
              (std::vector<std::string>{"[client] clothes_try_Accessories Sunglasses",
                                        "[client] clothes_sel_hair Short_Ponytail_Black",
                                        "[client] clothes_unsel_hair Short_Ponytail_Black"}));
    EXPECT_EQ(Lines("[outfit] off elf.item.accessori.SunGlasses").size(), 1u);
}

}  // namespace
