/*
 * Copies what a shop row needs from its clothing item and works out the row's toggle detail
 * number.
 */
#include "wardrobe/ShopItemRow.h"

#include "wardrobe/ClothingItem.h"

namespace lumi {

ShopItemRow::ShopItemRow(const ClothingItem& item, int toggleDetailID)
    : productId_(item.id), title_(item.title), group_(item.group), price_(item.price), toggleDetailID_(toggleDetailID) {}

int ShopItemRow::ToggleDetailFor(const ClothingItem& item, int& nextAccessory) {
    if (item.group == "shoes") {
        if (item.title.find("LEFT") != std::string::npos) return 1;
        if (item.title.find("RIGHT") != std::string::npos) return 2;
        return 0;
    }
    // Hands out the counter and advances it for the caller: from 3, two accessories get 3 and 4.
    if (item.group == "Accessories") return nextAccessory++;
    return 0;
}

}  // namespace lumi
