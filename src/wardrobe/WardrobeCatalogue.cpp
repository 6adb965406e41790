/*
 * Turns the catalogue's JSON text into checked lists of items and gem packs and answers lookups on
 * them. Parse hands each entry to a reader that throws at the first fault; the catch around that
 * entry records the text and moves on, so one bad entry costs just itself. Accepted entries keep
 * their order in the document. Current sits on top: it loads once through LoadResource, which
 * turns a failed read into an empty catalogue, and later calls reuse that result.
 */
#include "wardrobe/WardrobeCatalogue.h"

#include "engine/Engine.h"
#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <algorithm>
#include <optional>
#include <set>

namespace lumi {

namespace {

// The kind is the part of an id between the prefix and the next dot. It is separate from the
// group: ids say "pants" where the group is "bottoms".
constexpr std::string_view kKinds[] = {"shoes", "pants", "clothes", "hair", "accessori"};

template <std::size_t N>
bool OneOf(const std::string& text, const char* const (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* name) { return text == name; });
}

// Fills an item field by field and leaves through Fail at the first fault, so an entry with
// several faults reports one of them.
ClothingItem ReadItem(const engine::JsonValue& entry) {
    entry.Object();
    ClothingItem item;
    const engine::JsonValue id = entry.At("id");
    item.id = id.NonEmptyString();
    constexpr std::string_view prefix = "elf.item.";
    bool known = false;
    // With "elf.item.shoes.red" the rest is "shoes.red" and the dot is at 5, so the kind is
    // "shoes" and a name follows. "elf.item.shoes." fails because 5 + 1 is not below the rest's
    // length of 6.
    if (item.id.starts_with(prefix)) {
        std::string_view rest = std::string_view(item.id).substr(prefix.size());
        std::size_t dot = rest.find('.');
        known = dot != std::string_view::npos && dot + 1 < rest.size() &&
                std::find(std::begin(kKinds), std::end(kKinds), rest.substr(0, dot)) != std::end(kKinds);
    }
    if (!known) id.Fail("expected \"elf.item.\" + shoes, pants, clothes, hair or accessori + \".\" + a name");
    item.title = entry.At("title").NonEmptyString();
    const engine::JsonValue group = entry.At("group");
    item.group = group.String();
    if (!OneOf(item.group, WardrobeCatalogue::kGroups))
        group.Fail("expected one of tops, bottoms, shoes, Accessories, hair");
    item.price = entry.At("price").Int(1);
    item.folder = entry.At("folder").NonEmptyString();
    // The value has to stay a single path component, so separators and the parent directory are
    // refused.
    if (item.folder.find_first_of("/\\") != std::string::npos || item.folder == "..")
        entry.At("folder").Fail("must be a plain folder name");
    const engine::JsonValue region = entry.At("region");
    item.region = region.String();
    if (!OneOf(item.region, WardrobeCatalogue::kRegions)) region.Fail("expected one of head, top, hand, bottom, foot");
    const engine::JsonValue pieces = entry.At("pieces");
    // The id's kind decides the number of pieces, not the group.
    const std::size_t wanted = item.id.starts_with("elf.item.shoes.") ? 2 : 1;
    if (pieces.Size() != wanted)
        pieces.Fail(wanted == 2 ? "a pair of shoes has two pieces, left then right" : "expected exactly one piece");
    for (const engine::JsonValue& piece : pieces.Items()) {
        ClothingItem::Piece p;
        p.objectName = piece.Object().At("object").NonEmptyString();
        const engine::JsonValue morph = piece.At("morph");
        p.morphId = morph.String();
        if (!WardrobeCatalogue::IsMorphId(p.morphId)) morph.Fail("expected a lowercase UUID (8-4-4-4-12 hex digits)");
        item.pieces.push_back(std::move(p));
    }
    return item;
}

GemPack ReadPack(const engine::JsonValue& entry) {
    entry.Object();
    GemPack pack;
    pack.id = entry.At("id").NonEmptyString();
    pack.title = entry.At("title").NonEmptyString();
    pack.gems = entry.At("gems").Int(1);
    pack.price = entry.At("price").NonEmptyString();
    return pack;
}

}  // namespace

// Dashes at 8, 13, 18 and 23 split the 36 characters into 8-4-4-4-12. Capital hex digits are
// refused, which leaves one spelling per id and lets Parse find duplicates by plain text
// comparison.
bool WardrobeCatalogue::IsMorphId(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

WardrobeCatalogue WardrobeCatalogue::Parse(std::string_view text, const std::string& source) {
    const engine::JsonValue root = engine::JsonReader::Parse(text, source).Root().Object();
    WardrobeCatalogue catalogue;
    // Items and packs share one set of ids, so a pack can't reuse the id of an accepted item.
    std::set<std::string> ids, morphs;
    auto skip = [&](const std::string& fault) {
        catalogue.errors_.push_back(fault);
        engine::Log::Error("Skipped a wardrobe entry: " + fault);
    };
    for (const engine::JsonValue& entry : root.At("items").Items()) {
        try {
            ClothingItem item = ReadItem(entry);
            // Both checks come before either insert. An entry refused for its morph id therefore
            // leaves its own id free for a later entry.
            if (ids.contains(item.id)) entry.At("id").Fail("the id " + item.id + " is listed twice");
            for (const auto& piece : item.pieces)
                if (morphs.contains(piece.morphId))
                    entry.At("pieces").Fail("the morph id " + piece.morphId + " belongs to another item");
            ids.insert(item.id);
            for (const auto& piece : item.pieces) morphs.insert(piece.morphId);
            catalogue.items_.push_back(std::move(item));
        } catch (const engine::JsonError& error) {
            skip(error.what());
        }
    }
    // The pack list is optional; without it the catalogue simply has no packs.
    if (auto packs = root.Find("packs")) {
        for (const engine::JsonValue& entry : packs->Items()) {
            try {
                GemPack pack = ReadPack(entry);
                if (ids.contains(pack.id)) entry.At("id").Fail("the id " + pack.id + " is listed twice");
                ids.insert(pack.id);
                catalogue.packs_.push_back(std::move(pack));
            } catch (const engine::JsonError& error) {
                skip(error.what());
            }
        }
    }
    return catalogue;
}

// The empty catalogue returned on failure has no Errors() either; the cause goes to the log alone.
WardrobeCatalogue WardrobeCatalogue::LoadResource() {
    try {
        return Parse(engine::Resources::LoadText(kPath), kPath);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The wardrobe has no catalogue: ") + error.what());
        return {};
    }
}

namespace {
// The optional tells "not loaded yet" from "loaded but empty", so a failed load is kept as an
// empty catalogue and not tried again on each call.
struct CatalogueOfRun {
    std::optional<WardrobeCatalogue> catalogue;
};
}  // namespace

const WardrobeCatalogue& WardrobeCatalogue::Current() {
    auto& run = engine::Engine::Current().RunState<CatalogueOfRun>();
    if (!run.catalogue) run.catalogue = LoadResource();
    return *run.catalogue;
}

// Returns a pointer into the catalogue's own list, or null for an unknown id. It must not outlive
// the catalogue it came from.
const ClothingItem* WardrobeCatalogue::FindItem(std::string_view id) const {
    for (const ClothingItem& item : items_)
        if (item.id == id) return &item;
    return nullptr;
}

const GemPack* WardrobeCatalogue::FindPack(std::string_view id) const {
    for (const GemPack& pack : packs_)
        if (pack.id == id) return &pack;
    return nullptr;
}

// The comparison is exact: "Accessories" finds its items, "accessories" finds none. The pointers
// refer to this catalogue's own items.
std::vector<const ClothingItem*> WardrobeCatalogue::ItemsOf(std::string_view group) const {
    std::vector<const ClothingItem*> found;
    for (const ClothingItem& item : items_)
        if (item.group == group) found.push_back(&item);
    return found;
}

// A pair of shoes counts as two, so one pair and three tops give 5.
std::size_t WardrobeCatalogue::PieceCount() const {
    std::size_t count = 0;
    for (const ClothingItem& item : items_) count += item.pieces.size();
    return count;
}

}  // namespace lumi
