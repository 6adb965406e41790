#pragma once

#include <string>

namespace lumi {

struct ClothingItem;

// One row of a wardrobe panel: the product it stands for and the state of its controls. Rows
// of one panel with the same exclusivity class (`toggleDetailID`) deselect each other.
class ShopItemRow {
public:
    ShopItemRow(const ClothingItem& item, int toggleDetailID);

    const std::string& productId() const { return productId_; }
    const std::string& title() const { return title_; }
    const std::string& group() const { return group_; }
    int price() const { return price_; }

    // The exclusivity class: shoes 1 (title holds "LEFT"), 2 ("RIGHT") or 0; each accessory a
    // class of its own (`nextAccessory` counts them); every other row 0.
    static int ToggleDetailFor(const ClothingItem& item, int& nextAccessory);
    int toggleDetailID() const { return toggleDetailID_; }

    bool isTried = false;
    bool selectControlShown = false;
    bool deselectControlShown = false;
    bool selectedMarkShown = false;
    bool buyButtonShown = true;

private:
    std::string productId_;
    std::string title_;
    std::string group_;
    int price_ = 0;
    int toggleDetailID_ = 0;
};

}  // namespace lumi
