/*
 * Checks what she wears and how each piece gets onto her. Stored purchase and selection flags
 * decide the outfit when she enters the house; the skin manager then turns item ids into morph ids
 * and those into objects below its own transform, where the tests look them up by name. EnterHouse
 * has to come before any use of the skin manager, because it waits until one exists. The
 * damaged-model tests run the same path on a resources folder with one altered file.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SkinnedAttachment.h"
#include "engine/SkinnedMeshRenderer.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/WardrobeAppFixture.h"
#include "wardrobe/WardrobeCatalogue.h"

#include <fstream>
#include <sstream>

using namespace lumi;

namespace {

class OutfitTest : public WardrobeAppFixture {
protected:
    // Launch replaces the app, so fetch the store again after each one instead of keeping the
    // reference.
    platform::PlayerDataStore& Store() { return *app->Services().store; }
    // Null means there is no skin manager or the piece was never made. A piece that was taken off
    // is still found, but inactive, so the tests can tell the two apart.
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
    // The marker is stored like a purchase but is not selected, so it never counts as something to
    // wear.
    EXPECT_EQ(Store().GetPurchase(SkinManager::kDefaultOwned), 1);
    EXPECT_FALSE(Store().GetSelected(SkinManager::kDefaultOwned));
    // The avatar variables read the worn top and bottom from these.
    EXPECT_EQ(app->Services().prefs->GetString("selectedTop"), "elf.item.clothes.Ailmer_Outfit_Top");
    EXPECT_EQ(app->Services().prefs->GetString("selectedBot"), "elf.item.pants.Betty_Capris_Grace");
    ASSERT_NE(Piece("Ailmer Outfit Top"), nullptr);
    EXPECT_TRUE(Piece("Ailmer Outfit Top")->activeSelf());
    // Her model's own hair gives way to the worn hair item, and comes back without one.
    auto ownHairShown = [&] {
        // A style that is not found adds nothing. The expected 1 therefore also proves that the
        // two styles are not shown together.
        int shown = 0;
        for (const char* style : {"Hair_Bob", "Hair_Ponytail"})
            if (auto* hair = Piece(style)) shown += hair->activeSelf() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(ownHairShown(), 0);
    SkinManager::Instance()->UnSelectItemForTry("elf.item.hair.ShortPonytailHair_Red");
    EXPECT_EQ(ownHairShown(), 1);
}

TEST_F(OutfitTest, OnlyWhatIsBoughtAndSelectedIsWornAndAnyPurchaseKeepsTheDefaultsAway) {
    Launch();
    // The app is stopped before its database is opened here, and the inner scope closes the
    // database again before the next Launch reads it.
    Quit();
    {
        platform::SqliteDevicePrefs prefs(dir.path() / "prefs.sqlite3");
        platform::PlayerDataStore store(prefs);
        store.SetPurchase("elf.item.clothes.Hoodie", 1);
        // The false does not mean unselected: the hoodie is worn after this call, and GetSelected
        // returns true for the robe stored the same way.
        store.SetSelected("elf.item.clothes.Hoodie", false);
        store.SetPurchase("elf.item.pants.ciaobella", 1);          // bought, not selected
        store.SetSelected("elf.item.hair.BritHair_Red", false);    // selected, not bought
        store.SetPurchase("elf.item.clothes.Retired_Robe", 1);     // the catalogue no longer sells it
        store.SetSelected("elf.item.clothes.Retired_Robe", false);
    }
    Launch();
    EnterHouse();
    EXPECT_EQ(Run("/outfit"), "[outfit] wearing elf.item.clothes.Hoodie\n");
    // Purchases already existed on entering the house, so the defaults were not given and their
    // marker was not written.
    EXPECT_EQ(Store().GetPurchase(SkinManager::kDefaultOwned), 0);
    Run("/wardrobe");
    Run("/try elf.item.clothes.TS_Shirt");
    Run("/wardrobe close");
    // Trying something on and closing the wardrobe must leave the flags of an item the catalogue
    // does not know as they were.
    EXPECT_EQ(Store().GetPurchase("elf.item.clothes.Retired_Robe"), 1);
    EXPECT_TRUE(Store().GetSelected("elf.item.clothes.Retired_Robe"));
    // The only bottom in the store was bought but not selected, so no worn bottom is recorded.
    EXPECT_FALSE(app->Services().prefs->HasKey("selectedBot"));
}

TEST_F(OutfitTest, APieceLoadsOnceOnFirstWearAndShoesComeOnAndOffInPairs) {
    Launch();
    EnterHouse();
    auto* skin = SkinManager::Instance();
    const ClothingItem* shoes = WardrobeCatalogue::Current().FindItem("elf.item.shoes.Errands_Shoes");
    ASSERT_NE(shoes, nullptr);
    // Several morph ids travel as one string joined by a bar; here it holds the two shoes.
    const std::string ids = shoes->pieces[0].morphId + "|" + shoes->pieces[1].morphId;
    auto log = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(log);
    // Entering the house has already loaded the default outfit, so only the difference counts: two
    // shoes worn twice must add 2, not 4.
    const int loadedBefore = skin->PiecesLoaded();
    // An id the table lacks is skipped; the rest of the list is still worn.
    skin->AddMorphItem("00000000-0000-4000-8000-00000000dead|" + ids);
    ASSERT_NE(Piece("Errands Shoes Left"), nullptr);
    EXPECT_TRUE(Piece("Errands Shoes Left")->activeSelf());
    EXPECT_TRUE(Piece("Errands Shoes Right")->activeSelf());
    skin->RemoveMorphItem(ids);
    // Taking a piece off only deactivates its object, which is why it can still be found here and
    // worn again without another load.
    EXPECT_FALSE(Piece("Errands Shoes Left")->activeSelf());
    EXPECT_FALSE(Piece("Errands Shoes Right")->activeSelf());
    skin->AddMorphItem(ids);
    engine::Log::RemoveSink(log);
    EXPECT_TRUE(Piece("Errands Shoes Right")->activeSelf());
    EXPECT_EQ(skin->PiecesLoaded(), loadedBefore + 2);
    EXPECT_EQ(log->Count("Loaded clothing piece Errands_Shoes/Errands Shoes Left"), 1);
    // Bound to her own skeleton, joint by joint.
    auto* attachment = Piece("Errands Shoes Left")->GetComponent<engine::SkinnedAttachment>();
    ASSERT_NE(attachment, nullptr);
    ASSERT_EQ(attachment->renderers().size(), 1u) << "one piece of the model, not both shoes";
    auto* renderer = attachment->renderers()[0].Get();
    ASSERT_NE(renderer, nullptr);
    ASSERT_FALSE(renderer->bones.empty());
    for (const auto& bone : renderer->bones) {
        ASSERT_NE(bone.Get(), nullptr);
        // A bone with a parent sits in a skeleton; a loose joint made just for the shoe would have
        // none.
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
    // Five calls give three messages, in this order: one each for trying, selecting and
    // deselecting. Taking off after a try sends nothing, and neither does an unknown item.
    EXPECT_EQ(Lines("[client] clothes_"),
              (std::vector<std::string>{"[client] clothes_try_Accessories Sunglasses",
                                        "[client] clothes_sel_hair Short_Ponytail_Black",
                                        "[client] clothes_unsel_hair Short_Ponytail_Black"}));
    // The server was not told, but the sunglasses did come off.
    EXPECT_EQ(Lines("[outfit] off elf.item.accessori.SunGlasses").size(), 1u);
}

// A resources folder that is the shipped one except for one clothing model, the shoes, where
// one name is changed for another of the same length.
struct Damage {
    const char* what;
    std::string from, to;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

// OutfitTest is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class DamagedPieceTest : public OutfitTest, public ::testing::WithParamInterface<Damage> {
protected:
    DamagedPieceTest() {
        namespace fs = std::filesystem;
        const fs::path shipped = fs::path(LUMI_SOURCE_DIR) / "resources";
        for (const auto& entry : fs::directory_iterator(shipped))
            if (entry.path().filename() != "wardrobe") fs::create_directory_symlink(entry.path(), root.path() / entry.path().filename());
        // The wardrobe folder is a real one filled with links, because a link to the whole folder
        // would make the write below land in the shipped resources.
        fs::create_directory(root.path() / "wardrobe");
        for (const auto& entry : fs::directory_iterator(shipped / "wardrobe"))
            if (entry.path().filename() != "Errands_Shoes.gltf")
                fs::create_symlink(entry.path(), root.path() / "wardrobe" / entry.path().filename());
        std::ifstream in(shipped / "wardrobe/Errands_Shoes.gltf");
        std::stringstream text;
        text << in.rdbuf();
        std::string gltf = text.str();
        // The quotes make the search match a whole JSON string, so Foot_R is not found inside a
        // longer name. Only the first match is replaced.
        const std::string from = "\"" + GetParam().from + "\"";
        const auto at = gltf.find(from);
        // ASSERT macros return from the function and cannot be used in a constructor, hence the
        // EXPECT and the separate guard before the replacement.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) gltf.replace(at, from.size(), "\"" + GetParam().to + "\"");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Launch reads it.
        std::ofstream(root.path() / "wardrobe/Errands_Shoes.gltf") << gltf;
    }
    // The root stays with the process: the tests after this one read the shipped resources.
    ~DamagedPieceTest() override {
        // The app must stop here: root is a member of this class and is deleted before the base
        // destructor makes its own call to Quit.
        Quit();
        engine::Resources::SetRoot(shippedRoot);
    }
    // Read while the fixture is being built, before Launch is given the other folder, so it holds
    // the root to put back.
    const std::filesystem::path shippedRoot = engine::Resources::Root();
    lumi::testing::TempDir root;
};

// A piece that cannot be worn is a warning naming it (and the joint she lacks), and nothing of
// it is made; the item's other pieces and the rest of her outfit are still worn.
TEST_P(DamagedPieceTest, APieceThatCannotBeWornIsAWarningAndTheRestIsStillWorn) {
    Launch([&](AppOptions& o) { o.resourcesDir = root.path(); });
    EnterHouse();
    const std::string before = Run("/outfit");
    auto log = std::make_shared<engine::CaptureLogSink>();
    // The sink is added after she is dressed, so the counts cover only the opening of the shoes
    // section and the try.
    engine::Log::AddSink(log);
    Run("/wardrobe shoes");
    const std::string tried = Run("/try elf.item.shoes.Errands_Shoes");
    engine::Log::RemoveSink(log);
    EXPECT_NE(tried.find("[outfit] on elf.item.shoes.Errands_Shoes"), std::string::npos) << tried;
    // Both shoes are bound to the renamed joint, so that damage loses both and warns twice. The
    // renamed node loses only the right shoe.
    const bool jointGone = GetParam().from == "Foot_R";
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "Errands Shoes Right"), 1);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "Errands Shoes Left"), jointGone ? 1 : 0);
    if (jointGone) EXPECT_EQ(log->Count(engine::LogLevel::Warning, "has no bone 'Paw__R'"), 2);
    EXPECT_EQ(Piece("Errands Shoes Right"), nullptr);
    if (jointGone) {
        EXPECT_EQ(Piece("Errands Shoes Left"), nullptr);
    } else {
        ASSERT_NE(Piece("Errands Shoes Left"), nullptr);
        EXPECT_TRUE(Piece("Errands Shoes Left")->activeSelf());
    }
    // What she wore before is still on, the shoes with it.
    const std::string after = Run("/outfit");
    EXPECT_NE(after.find("elf.item.shoes.Errands_Shoes"), std::string::npos) << after;
    // The 7 is the length of "wearing", so the stream starts just after that word and yields one
    // item id at a time.
    std::istringstream worn(before.substr(before.find("wearing") + 7));
    for (std::string id; worn >> id;) EXPECT_NE(after.find(id), std::string::npos) << id << " came off:\n" << after;
}

// The space at the end of "Errands Shoes Gone " brings it to the 19 characters of "Errands Shoes
// Right".
INSTANTIATE_TEST_SUITE_P(Damages, DamagedPieceTest,
                         ::testing::Values(Damage{"NodeRenamed", "Errands Shoes Right", "Errands Shoes Gone "},
                                           Damage{"JointRenamed", "Foot_R", "Paw__R"}),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.what; });

}  // namespace
