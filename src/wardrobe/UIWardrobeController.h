#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "wardrobe/ShopItemRow.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec4.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// The wardrobe screen: five category panels of item rows and the gem-pack shop. On a row the
// first tap tries the item on and the second buys it; owned rows are selected and deselected;
// rows of one exclusivity class deselect each other (one top, one bottom, one pair of shoes,
// one hair; accessories combine). Closing takes off whatever was only tried. A swipe that
// starts behind Lumi turns her by its horizontal movement divided by 5; the region buttons
// zoom the body camera onto a part of her.
//
// Open() and Close() are what the footer's shop button and `/wardrobe` call.
class UIWardrobeController : public engine::Component {
public:
    static constexpr float kZoomSeconds = 0.8f;
    static constexpr float kSwipeDivisor = 5.0f;
    static constexpr const char* kPanels[] = {"tops", "bottoms", "shoes", "accessories", "hair"};

    // The live one in the loaded scenes, or none.
    static UIWardrobeController* Instance();

    // Screen area behind Lumi that takes swipes: x, y, width, height on the 1280x720 screen.
    glm::vec4 bodyArea{130.0f, 40.0f, 500.0f, 640.0f};

    // Opens on `panel` (see ShowPanel); an unknown panel opens on "tops".
    static constexpr const char* kScreen = "shop";  // its name among the house's screens
    void Open(std::string_view panel = "tops");
    void Close();
    bool IsOpen() const { return open_; }

    // "tops", "bottoms", "shoes", "accessories" or "hair" (the group "Accessories" listed in
    // lower case), or "packs" for the gem-pack shop; false for another name.
    bool ShowPanel(std::string_view panel);
    const std::string& CurrentPanel() const { return panel_; }
    // The group whose rows a panel holds.
    static std::optional<std::string> GroupOfPanel(std::string_view panel);

    // A tap on the row's buy trigger: the first tries the item on, the next buys it. False for
    // an unknown id.
    bool BuyTrigger(std::string_view productId);
    // The row's select and deselect controls. False for an unknown id or a row that does not
    // show the control.
    bool SelectControl(std::string_view productId);
    bool DeselectControl(std::string_view productId);

    // "head", "top", "hand", "bottom" or "foot": zooms there, or home when zoomed already.
    bool RegionSelected(std::string_view region);
    bool IsZoomed() const { return bodyCameraZoomMode; }

    // What the shop's message window shows (the last failure), empty when nothing.
    const std::string& Message() const { return message_; }
    const ShopItemRow* Row(std::string_view productId) const;
    // "worn", "owned", "trying" or "-".
    std::string RowState(const ShopItemRow& row) const;
    // Shows the panel's rows again (WardrobeRowShown for each).
    void ListPanel();

    bool bodyCameraZoomMode = false;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void BuildRows();
    ShopItemRow* FindRow(std::string_view productId);
    std::vector<ShopItemRow>& ListOf(const ShopItemRow& row);
    void SelectRow(ShopItemRow& row, bool forTrying);
    void DeselectRow(ShopItemRow& row, bool forTrying);
    void RefreshAfterPurchase(ShopItemRow& row);
    void MoveBodyCamera(const engine::GameObject* to, bool home);
    void TrackSwipes();
    static bool Owned(const std::string& productId);
    static bool SelectedInData(const std::string& productId);

    bool open_ = false;
    bool rowsBuilt_ = false;
    std::string panel_ = "tops";
    std::string message_;
    std::map<std::string, std::vector<ShopItemRow>> lists_;  // by group
    // Swipes: fingers that went down behind Lumi, with their last x and the turn so far.
    struct Swipe {
        float lastX = 0.0f;
        float degrees = 0.0f;
    };
    std::map<long long, Swipe> swipes_;
    std::optional<glm::quat> rotationBeforeOpen_;  // hers, put back on close
    std::vector<engine::Connection> connections_;
};

}  // namespace lumi
