/*
 * Runs the wardrobe screen: it turns taps on rows into trying, buying, selecting and deselecting,
 * and moves the body camera and the avatar. Open resets the rows from the player data, and Close
 * drops whatever was only tried by having SkinManager dress her from that data again. SelectRow
 * and DeselectRow carry a `forTrying` flag that decides whether a change is stored or just shown.
 * Purchases go through StorePurchases, whose refusals come back as events and fill message_ while
 * the screen is open.
 */
#include "wardrobe/UIWardrobeController.h"

#include "avatar/AvatarReferenceController.h"
#include "core/ApplicationManager.h"
#include "core/ScreenRegistry.h"
#include "core/UIController.h"
#include "engine/Easing.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "platform/device/LocalDateTime.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/ServerVariables.h"
#include "wardrobe/SkinManager.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/WardrobeCatalogue.h"
#include "wardrobe/WardrobeEvents.h"

#include <glm/gtc/quaternion.hpp>

namespace lumi {

namespace {

platform::PlayerDataStore& Store() { return *platform::Services::Current().store; }
void Raise(const auto& happening) { engine::Engine::Current().Events().Raise(happening); }

// The accessory rows are numbered once per run, across every build of the screen.
struct AccessoryCount {
    int acce_count = 0;
};

std::string ShortTimeNow() {
    return platform::LocalDateTime::Now().FormatShortTime(platform::Services::Current().culture);
}

}  // namespace

UIWardrobeController* UIWardrobeController::Instance() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().FindObjectOfType<UIWardrobeController>() : nullptr;
}

void UIWardrobeController::Awake() {
    BuildRows();
    // The footer's shop button and /close reach the wardrobe by this name.
    engine::Ref<UIWardrobeController> self(this);
    // The registered commands hold a Ref and look it up on each call, so they do nothing if it no
    // longer yields a controller.
    ScreenRegistry::Current().Register(
        kScreen,
        [self] {
            if (auto* wardrobe = self.Get()) wardrobe->Open();
        },
        [self] {
            if (auto* wardrobe = self.Get()) wardrobe->Close();
        });
}

void UIWardrobeController::OnDestroy() {
    ScreenRegistry::Current().Unregister(kScreen);
    if (open_) Close();
}

// Panel names equal their catalogue groups except "accessories", whose group is capitalised.
// "packs" has no group and gives nullopt, like an unknown name.
std::optional<std::string> UIWardrobeController::GroupOfPanel(std::string_view panel) {
    if (panel == "accessories") return std::string("Accessories");
    for (const char* name : kPanels)
        if (panel == name) return std::string(name);
    return std::nullopt;
}

// Runs once, because FindRow hands out pointers into these vectors and appending rows later could
// invalidate them.
void UIWardrobeController::BuildRows() {
    if (rowsBuilt_) return;
    rowsBuilt_ = true;
    // Must stay a reference: ToggleDetailFor advances the run's counter through it.
    int& acce_count = engine::Engine::Current().RunState<AccessoryCount>().acce_count;
    for (const ClothingItem& item : WardrobeCatalogue::Current().Items())
        lists_[item.group].emplace_back(item, ShopItemRow::ToggleDetailFor(item, acce_count));
}

bool UIWardrobeController::Owned(const std::string& productId) { return Store().GetPurchase(productId) >= 1; }
bool UIWardrobeController::SelectedInData(const std::string& productId) { return Store().GetSelected(productId); }

ShopItemRow* UIWardrobeController::FindRow(std::string_view productId) {
    for (auto& [group, rows] : lists_)
        for (ShopItemRow& row : rows)
            if (row.productId() == productId) return &row;
    return nullptr;
}

// The cast only reuses the search; FindRow itself changes nothing.
const ShopItemRow* UIWardrobeController::Row(std::string_view productId) const {
    return const_cast<UIWardrobeController*>(this)->FindRow(productId);
}

std::vector<ShopItemRow>& UIWardrobeController::ListOf(const ShopItemRow& row) { return lists_[row.group()]; }

void UIWardrobeController::Open(std::string_view panel) {
    if (open_) return;
    // Opened by its own command, it still takes the front of the house's panels.
    if (auto* ui = UIController::instance()) ui->OpenedUI(kScreen);
    open_ = true;
    if (auto* manager = ApplicationManager::Instance()) manager->isAvatarShoping = true;
    message_.clear();
    // Rows come up fresh: nothing tried, deselect shown where the data says selected.
    for (auto& [group, rows] : lists_)
        for (ShopItemRow& row : rows) {
            row.isTried = false;
            const bool owned = Owned(row.productId());
            // A selection counts only for an owned item, so an unowned row shows its buy button
            // whatever the data says about selection.
            const bool selected = owned && SelectedInData(row.productId());
            row.deselectControlShown = selected;
            row.selectedMarkShown = selected;
            row.selectControlShown = owned && !selected;
            row.buyButtonShown = !owned;
        }
    // Swipes turn this same transform, so the pose is kept here for Close to restore.
    if (auto* skin = SkinManager::Instance()) rotationBeforeOpen_ = skin->transform().localRotation;
    connections_.push_back(engine::Engine::Current().Events().Subscribe<WardrobePurchaseRefused>(
        [this](const WardrobePurchaseRefused& refused) { message_ = refused.message; }));
    connections_.push_back(engine::Engine::Current().Events().Subscribe<PackPurchaseReported>(
        [this](const PackPurchaseReported& report) {
            // "failed: the credit could not be saved" becomes the message "the credit could not be
            // saved". Reports without the prefix, such as "pending" or "cancelled", leave the
            // message alone.
            constexpr std::string_view failed = "failed: ";
            if (report.text.starts_with(failed)) message_ = report.text.substr(failed.size());
        }));
    ServerVariables::Queue("user_open_shop", ShortTimeNow());
    // An unknown panel name falls back to the tops instead of leaving the screen without a panel.
    if (!ShowPanel(panel)) ShowPanel("tops");
}

void UIWardrobeController::Close() {
    if (!open_) return;
    // Cleared before anything else, so a Close reached again through the calls below returns at
    // once.
    open_ = false;
    connections_.clear();
    swipes_.clear();
    if (!ApplicationManager::applicationIsQuitting())
        if (auto* manager = ApplicationManager::Instance()) manager->isAvatarShoping = false;
    if (bodyCameraZoomMode) MoveBodyCamera(nullptr, true);
    for (auto& [group, rows] : lists_)
        for (ShopItemRow& row : rows) row.isTried = false;
    if (auto* skin = SkinManager::Instance()) {
        if (rotationBeforeOpen_) skin->transform().localRotation = *rotationBeforeOpen_;
        // Takes off tried items that were not bought and puts back the selected ones they
        // displaced, since trying leaves the stored selection alone.
        skin->InitSkine();
    }
    rotationBeforeOpen_.reset();
    ServerVariables::Queue("user_close_shop", ShortTimeNow());
    Raise(WardrobeClosed{});
    if (!ApplicationManager::applicationIsQuitting())
        if (auto* ui = UIController::instance()) ui->ClosedUI(kScreen);
}

// A rejected name leaves the current panel as it was. "packs" is accepted, but ListPanel then has
// no clothing rows to announce.
bool UIWardrobeController::ShowPanel(std::string_view panel) {
    if (panel != "packs" && !GroupOfPanel(panel)) return false;
    panel_ = std::string(panel);
    Raise(WardrobeOpened{panel_});
    ListPanel();
    return true;
}

void UIWardrobeController::ListPanel() {
    auto group = GroupOfPanel(panel_);
    if (!group) return;
    for (const ShopItemRow& row : lists_[*group])
        Raise(WardrobeRowShown{row.productId(), row.price(), RowState(row), row.title()});
}

// The order of the tests matters: "trying" needs an item that is not owned, and "worn" one that
// is. An owned item reads "owned" when it is off or when there is no SkinManager.
std::string UIWardrobeController::RowState(const ShopItemRow& row) const {
    const bool owned = Owned(row.productId());
    auto* skin = SkinManager::Instance();
    const bool worn = skin && skin->IsWorn(row.productId());
    if (row.isTried && !owned) return "trying";
    if (owned && worn) return "worn";
    if (owned) return "owned";
    return "-";
}

// The first tap tries the item on and the next one buys it, with isTried telling them apart.
// Returns false only for an unknown product; a refused purchase still counts as handled.
bool UIWardrobeController::BuyTrigger(std::string_view productId) {
    ShopItemRow* row = FindRow(productId);
    if (!row) return false;
    if (row->isTried) {
        row->buyButtonShown = false;
        auto outcome = StorePurchases::Current().BuyItem(row->productId());
        if (outcome.bought) {
            message_.clear();
            RefreshAfterPurchase(*row);
        } else {
            // The row stays tried: another tap asks to buy again.
            row->buyButtonShown = true;
        }
        return true;
    }
    // Worn through TryItem, with nothing stored. SelectRow is then called with `forTrying`, so it
    // only updates the controls and takes off conflicting items.
    if (auto* skin = SkinManager::Instance()) skin->TryItem(row->productId());
    row->isTried = true;
    Raise(WardrobeItemTried{row->productId()});
    SelectRow(*row, true);
    return true;
}

bool UIWardrobeController::SelectControl(std::string_view productId) {
    ShopItemRow* row = FindRow(productId);
    if (!row || !Owned(row->productId())) return false;
    SelectRow(*row, false);
    return true;
}

// Stores the deselection at once. For an item not owned it also clears isTried, so the next
// BuyTrigger tries it on again instead of buying it.
bool UIWardrobeController::DeselectControl(std::string_view productId) {
    ShopItemRow* row = FindRow(productId);
    if (!row) return false;
    row->deselectControlShown = false;
    row->selectedMarkShown = false;
    Store().SetDeselected(row->productId());
    if (auto* skin = SkinManager::Instance()) skin->OnItemDeselected(row->productId());
    if (Owned(row->productId()))
        row->selectControlShown = true;
    else
        row->isTried = false;
    return true;
}

void UIWardrobeController::SelectRow(ShopItemRow& row, bool forTrying) {
    auto* skin = SkinManager::Instance();
    if (!forTrying) {
        // A row already selected in the data may still be off, because trying another item takes
        // it off without storing that. It then only needs wearing again, so TryItem is enough.
        if (!SelectedInData(row.productId())) {
            Store().SetSelected(row.productId(), false);
            if (skin) skin->OnItemSelected(row.productId());
        } else if (skin) {
            skin->TryItem(row.productId());
        }
    }
    row.deselectControlShown = true;
    row.selectedMarkShown = true;
    for (ShopItemRow& other : ListOf(row)) {
        // Only rows of the same group and class exclude each other. A left shoe (class 1) leaves a
        // right one (class 2) on, and two tops, both class 0, replace each other.
        if (&other == &row || other.toggleDetailID() != row.toggleDetailID()) continue;
        if (SelectedInData(other.productId()) || other.isTried) DeselectRow(other, forTrying);
    }
    row.selectControlShown = false;
}

// With `forTrying` the item comes off but its stored selection stays, which lets InitSkine bring
// it back on closing. Otherwise the deselection is stored and the server is told.
void UIWardrobeController::DeselectRow(ShopItemRow& row, bool forTrying) {
    row.selectedMarkShown = false;
    if (Owned(row.productId())) {
        row.selectControlShown = true;
    } else {
        row.isTried = false;
    }
    auto* skin = SkinManager::Instance();
    if (forTrying) {
        if (skin) skin->UnSelectItemForTry(row.productId());
        return;
    }
    row.deselectControlShown = false;
    Store().SetDeselected(row.productId());
    if (skin) skin->OnItemDeselected(row.productId());
}

void UIWardrobeController::RefreshAfterPurchase(ShopItemRow& row) {
    const ClothingItem* item = WardrobeCatalogue::Current().FindItem(row.productId());
    if (!item) return;
    row.isTried = false;
    row.buyButtonShown = false;
    // BuyItem records the purchase but not the selection. Storing it before SelectRow sends that
    // call down its already-selected branch, so the server gets "clothes_purchase_" and no
    // "clothes_sel_". Passing false there also stores the deselection of the rows this item
    // replaces.
    Store().SetSelected(row.productId(), false);
    ServerVariables::Queue("clothes_purchase_" + item->group, item->title);
    SelectRow(row, false);
}

bool UIWardrobeController::RegionSelected(std::string_view region) {
    auto* references = AvatarReferenceController::Instance();
    engine::GameObject* target = nullptr;
    bool known = false;
    if (references) {
        struct Spot {
            std::string_view name;
            engine::GameObject* object;
        };
        const Spot spots[] = {{"head", references->BodyCamera_HeadPos.Get()},
                              {"top", references->BodyCamera_TopPos.Get()},
                              {"hand", references->BodyCamera_HandPos.Get()},
                              {"bottom", references->BodyCamera_BottomPos.Get()},
                              {"foot", references->BodyCamera_FootPos.Get()}};
        for (const Spot& spot : spots)
            if (spot.name == region) {
                known = true;
                target = spot.object;
            }
    } else {
        for (const char* name : WardrobeCatalogue::kRegions) known = known || region == name;
    }
    if (!known) return false;
    // While zoomed in, any known region leads home, not to that region. Tapping "head" and then
    // "foot" zooms in and back out; a further "foot" zooms to the foot.
    if (bodyCameraZoomMode) {
        MoveBodyCamera(nullptr, true);
        Raise(BodyCameraZoomed{"home"});
        return true;
    }
    MoveBodyCamera(target, false);
    Raise(BodyCameraZoomed{std::string(region)});
    return true;
}

void UIWardrobeController::MoveBodyCamera(const engine::GameObject* to, bool home) {
    auto* references = AvatarReferenceController::Instance();
    engine::GameObject* camera = references ? references->BodyCameraObject.Get() : nullptr;
    if (home && references) to = references->BodyCamera_OriginalPos.Get();
    // Set before the early return, so zooming in and out keeps alternating even without a camera
    // or a target to move to.
    bodyCameraZoomMode = !home;
    if (!camera || !to) return;
    // Running tweens are stopped first, or an unfinished move would compete with the new one for
    // the camera's position.
    engine::Tween::KillAll(*camera);
    engine::Tween::MoveTo(camera->transform(), to->transform().position(), kZoomSeconds)
        ->SetEase(home ? engine::EaseType::InSine : engine::EaseType::InOutQuad);
}

void UIWardrobeController::Update() {
    if (open_) TrackSwipes();
}

// Follows each finger on its own by fingerId. Only a touch that began inside bodyArea gets an
// entry, so one that started elsewhere turns nothing even if it later crosses the area.
void UIWardrobeController::TrackSwipes() {
    const engine::Input& input = engine::Engine::Current().GetInput();
    auto* skin = SkinManager::Instance();
    for (int i = 0; i < input.touchCount(); ++i) {
        const engine::Input::Touch& touch = input.GetTouch(i);
        const glm::vec2 p = touch.position;
        if (touch.phase == engine::Input::TouchPhase::Began) {
            // bodyArea holds x, y, width and height: (100, 0, 200, 400) accepts x from 100 to 300
            // and y from 0 to 400, edges included.
            const bool behindHer = p.x >= bodyArea.x && p.x <= bodyArea.x + bodyArea.z && p.y >= bodyArea.y &&
                                   p.y <= bodyArea.y + bodyArea.w;
            if (behindHer) swipes_[touch.fingerId] = {p.x, 0.0f};
            continue;
        }
        auto found = swipes_.find(touch.fingerId);
        if (found == swipes_.end()) continue;
        Swipe& swipe = found->second;
        // Measured from the last position, so the steps add up to the net movement: 40 to the
        // right and 10 back leave 30 / kSwipeDivisor degrees.
        const float step = (p.x - swipe.lastX) / kSwipeDivisor;
        swipe.lastX = p.x;
        swipe.degrees += step;
        if (skin && step != 0.0f)
            skin->transform().localRotation =
                glm::angleAxis(glm::radians(-step), glm::vec3(0.0f, 1.0f, 0.0f)) * skin->transform().localRotation;
        // Handled after the step above, so the last movement is part of the reported total. The
        // entry is erased last because `swipe` refers into it.
        if (touch.phase == engine::Input::TouchPhase::Ended) {
            Raise(BodyCameraTurned{swipe.degrees});
            swipes_.erase(found);
        }
    }
}

}  // namespace lumi
