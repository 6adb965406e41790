/*
 * Keeps the avatar's clothes in step with the catalogue and the player data. BuildTables indexes
 * the catalogue, then InitSkine passes each item through Dress, which shows or hides its pieces
 * and records the result in worn_. Shop calls reach the same Dress through Change, which also
 * marks the prefs as due and may queue a server variable. Models load lazily in ShowPiece, and a
 * piece that failed to load is not tried again. Change leaves the selection in the player data
 * alone, so a caller that wants it to last must store it itself.
 */
#include "wardrobe/SkinManager.h"

#include "engine/Engine.h"
#include "engine/GltfModel.h"
#include "engine/Log.h"
#include "engine/SkinnedAttachment.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/ServerVariables.h"
#include "wardrobe/WardrobeCatalogue.h"
#include "wardrobe/WardrobeEvents.h"

#include <algorithm>

namespace lumi {

using engine::Log;

namespace {

// The parts are views into `ids`, so the caller's text must outlive them. "a|b" gives "a" and "b",
// and "a|" gives just "a" because the loop ends on the empty rest. "a||b" yields an empty part in
// the middle.
std::vector<std::string_view> SplitIds(std::string_view ids) {
    std::vector<std::string_view> parts;
    while (!ids.empty()) {
        std::size_t bar = ids.find('|');
        parts.push_back(ids.substr(0, bar));
        if (bar == std::string_view::npos) break;
        ids.remove_prefix(bar + 1);
    }
    return parts;
}

std::string JoinedMorphIds(const ClothingItem& item) {
    std::string joined;
    for (const auto& piece : item.pieces) {
        if (!joined.empty()) joined += '|';
        joined += piece.morphId;
    }
    return joined;
}

platform::PlayerDataStore& Store() { return *platform::Services::Current().store; }

}  // namespace

SkinManager* SkinManager::Instance() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().FindObjectOfType<SkinManager>() : nullptr;
}

void SkinManager::Awake() { BuildTables(); }

void SkinManager::Start() { InitSkine(); }

// Both Awake and InitSkine come through here, so InitSkine may run before Awake; the flag keeps a
// second call from appending every item again. If two items name the same morph id, emplace keeps
// the first piece.
void SkinManager::BuildTables() {
    if (tablesBuilt_) return;
    tablesBuilt_ = true;
    for (const ClothingItem& item : WardrobeCatalogue::Current().Items()) {
        itemSkinTable_.emplace_back(item.id, JoinedMorphIds(item));
        for (const auto& piece : item.pieces)
            itemLoadTable_.emplace(piece.morphId, MorphPackDesc{piece.morphId, item.folder, piece.objectName, {}, false});
    }
}

void SkinManager::InitSkine() {
    BuildTables();
    auto& store = Store();
    const auto& catalogue = WardrobeCatalogue::Current();
    if (store.GetAllPurchased(false).empty()) {
        // A new player: the defaults go in first and are worn now, not from the next start on.
        store.Commit([&] {
            store.SetPurchase(kDefaultOwned, 1);
            for (const char* id : kDefaultWorn) {
                store.SetPurchase(id, 1);
                store.SetSelected(id, false);
            }
        });
    }
    // Goes through the whole catalogue, not just the selected items, so that anything merely tried
    // on comes off as well. An item needs both a purchase and a selection to stay on.
    for (const ClothingItem& item : catalogue.Items()) {
        Dress(item, store.GetPurchase(item.id) > 0 && store.GetSelected(item.id));
    }
    FlushSelectedPrefs();
}

void SkinManager::AddMorphItem(std::string_view clothingIDs) {
    for (std::string_view morphId : SplitIds(clothingIDs)) ShowPiece(morphId, true);
}

void SkinManager::RemoveMorphItem(std::string_view clothingIDs) {
    for (std::string_view morphId : SplitIds(clothingIDs)) ShowPiece(morphId, false);
}

// An id missing from the table is ignored. Hiding a piece that was never loaded does not load it;
// only showing does, and only while loadFailed is unset.
void SkinManager::ShowPiece(std::string_view morphId, bool shown) {
    auto found = itemLoadTable_.find(std::string(morphId));
    if (found == itemLoadTable_.end()) return;
    MorphPackDesc& piece = found->second;
    engine::GameObject* object = piece.loadedContentPack.Get();
    if (!object && shown && !piece.loadFailed) object = LoadPiece(piece);
    if (object) object->SetActive(shown);
}

// Returns the new object still inactive, and ShowPiece activates it. Each ResourceError ends in
// the outer handler, which logs it, sets loadFailed and returns null, so the item simply lacks
// that piece.
engine::GameObject* SkinManager::LoadPiece(MorphPackDesc& piece) {
    const std::string path = "wardrobe/" + piece.assetBundleName + ".gltf";
    try {
        auto model = engine::GltfModel::Load(path);
        const int node = model->FindNode(piece.objectName);
        if (node < 0) throw engine::ResourceError(path + ": no piece called \"" + piece.objectName + "\"");
        const auto& description = model->nodes()[static_cast<std::size_t>(node)];
        if (description.mesh < 0) throw engine::ResourceError(path + ": \"" + piece.objectName + "\" has no mesh");
        auto mesh = model->meshes()[static_cast<std::size_t>(description.mesh)];
        // A differing mesh name is only logged; the piece is still attached and stays filed under
        // the catalogue's id.
        if (mesh->name != piece.morph_id)
            Log::Warning("Clothing piece " + piece.assetBundleName + "/" + piece.objectName + " carries morph id \"" +
                         mesh->name + "\", the catalogue says \"" + piece.morph_id + "\"");
        // Worn on her own skeleton, the piece's joints found by name among hers; a joint she
        // lacks refuses the piece (the error names both) and nothing of it is made.
        auto* object = engine::GameObject::Create(piece.objectName);
        object->SetActive(false);
        try {
            object->AddComponent<engine::SkinnedAttachment>()->Attach(*model, gameObject()->transform(), node);
        } catch (const engine::ResourceError& error) {
            // The half-made object must go before the error is passed on, since loadedContentPack
            // does not refer to it yet and nothing else would remove it. The rethrow adds the path
            // for the log line.
            engine::Object::Destroy(object);
            throw engine::ResourceError(path + ": " + error.what());
        }
        object->transform().SetParent(&gameObject()->transform(), false);
        piece.loadedContentPack = object;
        ++piecesLoaded_;
        Log::Message("Loaded clothing piece " + piece.assetBundleName + "/" + piece.objectName);
        return object;
    } catch (const engine::ResourceError& error) {
        piece.loadFailed = true;
        Log::Warning(std::string("Clothing piece not worn: ") + error.what());
        return nullptr;
    }
}

void SkinManager::Dress(const ClothingItem& item, bool on) {
    for (const auto& piece : item.pieces) ShowPiece(piece.morphId, on);
    SetWorn(item.id, on);
}

// Acts only on a real change: insert reports whether the id was new, erase how many ids it
// removed. Running InitSkine again over an unchanged outfit therefore raises no OutfitChanged. The
// id is recorded even if a piece failed to load.
void SkinManager::SetWorn(const std::string& id, bool on) {
    const bool changed = on ? worn_.insert(id).second : worn_.erase(id) > 0;
    if (!changed) return;
    if (id.starts_with("elf.item.hair.")) ShowOwnHair();
    engine::Engine::Current().Events().Raise(OutfitChanged{id, on});
}

void SkinManager::ShowOwnHair() {
    // Her model's own hair styles ("Hair_…") give way to a worn hair item and come back after.
    const bool hairWorn = std::any_of(worn_.begin(), worn_.end(),
                                      [](const std::string& id) { return id.starts_with("elf.item.hair."); });
    // The styles are noted only for the first hair item. Going from one hair item to another with
    // both briefly in worn_ enters neither branch, so the saved flags are not overwritten with the
    // hidden state.
    if (hairWorn && ownHair_.empty()) {
        for (engine::Transform* child : transform().children()) {
            engine::GameObject* object = child->gameObject();
            if (object->name.starts_with("Hair_")) ownHair_.emplace_back(object, object->activeSelf());
        }
        for (auto& [object, shown] : ownHair_)
            if (auto* hair = object.Get()) hair->SetActive(false);
    } else if (!hairWorn) {
        for (auto& [object, shown] : ownHair_)
            if (auto* hair = object.Get()) hair->SetActive(shown);
        ownHair_.clear();
    }
}

// Data the server receives is built here: "clothes_try_" and an item of group "tops" give the
// variable "clothes_try_tops" with the item's title as value. A null prefix keeps the change
// silent.
void SkinManager::Change(std::string_view productId, bool on, const char* variablePrefix) {
    const ClothingItem* item = WardrobeCatalogue::Current().FindItem(productId);
    if (!item) return;
    Dress(*item, on);
    WriteSelectedPrefs();
    if (variablePrefix) ServerVariables::Queue(variablePrefix + item->group, item->title);
}

void SkinManager::TryItem(std::string_view productId) { Change(productId, true, "clothes_try_"); }
void SkinManager::UnSelectItemForTry(std::string_view productId) { Change(productId, false, nullptr); }
void SkinManager::OnItemSelected(std::string_view productId) { Change(productId, true, "clothes_sel_"); }
void SkinManager::OnItemDeselected(std::string_view productId) { Change(productId, false, "clothes_unsel_"); }

// Hides loaded jacket pieces directly, without Dress, so worn_ is untouched and no OutfitChanged
// is raised.
void SkinManager::ChangeTopSkin(std::string_view /*skinName*/) {
    const ClothingItem* jacket = WardrobeCatalogue::Current().FindItem("elf.item.clothes.jacket");
    if (!jacket) return;
    for (const auto& piece : jacket->pieces) {
        auto found = itemLoadTable_.find(piece.morphId);
        if (found != itemLoadTable_.end())
            if (auto* object = found->second.loadedContentPack.Get()) object->SetActive(false);
    }
}

// Walks the table instead of worn_, because the set is sorted by id and would lose the catalogue
// order.
std::vector<std::string> SkinManager::WornItems() const {
    std::vector<std::string> worn;
    for (const auto& [id, morphs] : itemSkinTable_)
        if (worn_.contains(id)) worn.push_back(id);
    return worn;
}

void SkinManager::WriteSelectedPrefs() { selectedPrefsDue_ = true; }

void SkinManager::LateUpdate() {
    if (selectedPrefsDue_) FlushSelectedPrefs();
}

// Covers a change made in the last frame, whose LateUpdate may not come. The services can already
// be gone at this point, hence the check.
void SkinManager::OnDestroy() {
    if (selectedPrefsDue_ && platform::Services::HasCurrent()) FlushSelectedPrefs();
}

void SkinManager::FlushSelectedPrefs() {
    selectedPrefsDue_ = false;
    const auto& catalogue = WardrobeCatalogue::Current();
    auto& prefs = *platform::Services::Current().prefs;
    // The first worn item of the group in catalogue order wins, so the result does not depend on
    // the order in which items were put on. With none worn the key is removed, not left empty.
    for (const auto& [group, key] : {std::pair{"tops", "selectedTop"}, std::pair{"bottoms", "selectedBot"}}) {
        std::string wornId;
        for (const auto& [id, morphs] : itemSkinTable_) {
            const ClothingItem* item = catalogue.FindItem(id);
            if (item && item->group == group && worn_.contains(id)) {
                wornId = id;
                break;
            }
        }
        // Written only when it changes: each write is a durable commit.
        if (wornId.empty()) {
            if (prefs.HasKey(key)) prefs.DeleteKey(key);
        } else if (prefs.GetString(key) != wornId) {
            prefs.SetString(key, wornId);
        }
    }
}

}  // namespace lumi
