#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "wardrobe/MorphPackDesc.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumi {

struct ClothingItem;

// Knows every wearable item and dresses Lumi (the object it sits on): puts items on and takes
// them off, re-applies the bought-and-selected outfit, and tells the conversation server about
// each change through avatar variables. A piece is loaded from its folder's model the first
// time it is worn (one log line), then kept as a hidden child object of Lumi carrying its
// skinned mesh; wearing shows it, taking off hides it. Headless the same objects exist and
// nothing draws them.
//
// Ownership and selection live in the player data; after each frame with a change the DevicePrefs
// "selectedTop" and "selectedBot" hold the worn top and bottom (the avatar variables read them).
class SkinManager : public engine::Component {
public:
    static constexpr const char* kDefaultOwned = "elf.item.hair.ShortPonytailHair_Black";
    static constexpr const char* kDefaultWorn[] = {"elf.item.clothes.Ailmer_Outfit_Top",
                                                   "elf.item.pants.Betty_Capris_Grace",
                                                   "elf.item.hair.ShortPonytailHair_Red"};

    // The live one in the loaded scenes, or none.
    static SkinManager* Instance();

    // Store item id -> its pieces' morph ids joined by "|"; morph id -> its piece. In
    // catalogue order (insertion order of the catalogue).
    const std::vector<std::pair<std::string, std::string>>& ItemSkinTable() const { return itemSkinTable_; }
    const std::unordered_map<std::string, MorphPackDesc>& ItemLoadTable() const { return itemLoadTable_; }

    // Wears exactly the items bought and selected in the player data. With no purchase at
    // all, first records the defaults (one commit), which are then worn at once.
    void InitSkine();
    void AddMorphItem(std::string_view clothingIDs);
    void RemoveMorphItem(std::string_view clothingIDs);
    // Puts the item on and sends "clothes_try_" + group; an unknown id does nothing.
    void TryItem(std::string_view productId);
    // Takes the item off without telling the server.
    void UnSelectItemForTry(std::string_view productId);
    // The shop list selected or deselected an item: wear it ("clothes_sel_" + group) or take
    // it off ("clothes_unsel_" + group).
    void OnItemSelected(std::string_view productId);
    void OnItemDeselected(std::string_view productId);
    // Hides the jacket's piece (when it has been worn).
    void ChangeTopSkin(std::string_view skinName);

    bool IsWorn(std::string_view productId) const { return worn_.contains(std::string(productId)); }
    // The items on her now, in catalogue order.
    std::vector<std::string> WornItems() const;
    // Pieces loaded from their models so far (each at most once).
    int PiecesLoaded() const { return piecesLoaded_; }

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BuildTables();
    void Dress(const ClothingItem& item, bool on);
    // Puts an item on or takes it off; with `variablePrefix` tells the server (+ group).
    void Change(std::string_view productId, bool on, const char* variablePrefix);
    engine::GameObject* LoadPiece(MorphPackDesc& piece);
    void ShowPiece(std::string_view morphId, bool shown);
    void SetWorn(const std::string& id, bool on);
    void ShowOwnHair();
    // Each prefs write is a durable commit: changes within a frame are written once, after it.
    void WriteSelectedPrefs();
    void FlushSelectedPrefs();

    std::vector<std::pair<std::string, std::string>> itemSkinTable_;
    std::unordered_map<std::string, MorphPackDesc> itemLoadTable_;
    std::set<std::string> worn_;
    // Her model's hair objects, hidden while a hair item is worn, with whether each was shown.
    std::vector<std::pair<engine::Ref<engine::GameObject>, bool>> ownHair_;
    bool tablesBuilt_ = false;
    bool selectedPrefsDue_ = false;
    int piecesLoaded_ = 0;
};

}  // namespace lumi
