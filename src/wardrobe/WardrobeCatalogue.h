#pragma once

#include "wardrobe/ClothingItem.h"
#include "wardrobe/GemPack.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// The wardrobe's data: every wearable item in catalogue order and the gem packs, read from
// wardrobe/catalogue.json. A bad entry is reported (an error line naming the file and the
// entry) and skipped while the rest loads.
class WardrobeCatalogue {
public:
    static constexpr const char* kPath = "wardrobe/catalogue.json";
    static constexpr const char* kGroups[] = {"tops", "bottoms", "shoes", "Accessories", "hair"};
    static constexpr const char* kRegions[] = {"head", "top", "hand", "bottom", "foot"};

    // Reads `text`; `source` names it in errors. Throws engine::JsonError only when the
    // document as a whole is not a catalogue (not JSON, no item list).
    static WardrobeCatalogue Parse(std::string_view text, const std::string& source);
    // Reads the resource; a missing or unreadable file gives an empty catalogue and an error line.
    static WardrobeCatalogue LoadResource();
    // The catalogue of this run: loaded on first use, then kept.
    static const WardrobeCatalogue& Current();

    const std::vector<ClothingItem>& Items() const { return items_; }
    const std::vector<GemPack>& Packs() const { return packs_; }
    const ClothingItem* FindItem(std::string_view id) const;
    const GemPack* FindPack(std::string_view id) const;
    // The items of one group, in catalogue order.
    std::vector<const ClothingItem*> ItemsOf(std::string_view group) const;
    std::size_t PieceCount() const;
    // The faults found while reading, one text per skipped entry.
    const std::vector<std::string>& Errors() const { return errors_; }

    static bool IsMorphId(std::string_view text);

private:
    std::vector<ClothingItem> items_;
    std::vector<GemPack> packs_;
    std::vector<std::string> errors_;
};

}  // namespace lumi
