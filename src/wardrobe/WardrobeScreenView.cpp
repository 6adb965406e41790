/*
 * Builds the shop's canvas in code and then keeps it matched to the controller by polling. Build
 * runs once and wires the buttons; after that LateUpdate shows or hides the canvas, calls Rebuild
 * when the screen opens or the panel changes, and calls Sync on each open frame. Clicks change
 * nothing drawn here directly: they call the controller or the store, and the next Sync picks up
 * the controller's new state. Rebuild fills the list of row views that Sync walks, so it has to
 * come first.
 */
#include "wardrobe/WardrobeScreenView.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/UIBalanceController.h"
#include "wardrobe/UIWardrobeController.h"
#include "wardrobe/WardrobeCatalogue.h"

namespace lumi {

namespace {

engine::Text* Label(const std::string& name, engine::RectTransform* parent, glm::vec2 position, glm::vec2 size,
                    const std::string& text, int fontSize) {
    auto* label = engine::UiBuild::Place(name, parent, position, size)->gameObject()->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = {0.25f, 0.13f, 0.05f, 1.0f};
    return label;
}

// The caption is a child named "Label", and Sync looks it up by that name to switch between "Try"
// and "Buy". It is 6 units smaller than the box each way, so the default 70 by 34 button gets a 64
// by 28 caption.
engine::Button* SmallButton(const std::string& name, engine::RectTransform* parent, glm::vec2 position,
                            const std::string& text, glm::vec2 size = {70, 34}) {
    auto* box = engine::UiBuild::Place(name, parent, position, size);
    box->gameObject()->AddComponent<engine::Image>()->color = {0.95f, 0.75f, 0.45f, 1.0f};
    Label("Label", box, {0, 0}, size - glm::vec2(6, 6), text, 15);
    return box->gameObject()->AddComponent<engine::Button>();
}

}  // namespace

WardrobeScreenView* WardrobeScreenView::Build(UIWardrobeController& wardrobe) {
    auto* canvas = engine::Canvas::Create("WardrobeScreen", {1280, 720}, 10);
    auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
    // The shop on the right, where the chat panel sits, with the region buttons at its left
    // edge; Lumi stays in view on the left, where swipes turn her, clear of the house's buttons.
    auto* panel = engine::UiBuild::Place("WardrobePanel", root, {410, 0}, {440, 700});
    panel->gameObject()->AddComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 0.9f};
    // The click handlers hold this reference and test it on each click, so a click after the
    // controller is gone does nothing.
    engine::Ref<UIWardrobeController> owner = &wardrobe;
    const std::pair<const char*, const char*> tabs[] = {{"tops", "Tops"},   {"bottoms", "Pants"},
                                                        {"shoes", "Shoes"}, {"accessories", "Extras"},
                                                        {"hair", "Hair"},   {"packs", "Gems"}};
    // Six tabs, 68 wide and 72 apart, run from -180 to 180 with gaps of 4.
    float x = -180;
    for (const auto& [panelName, title] : tabs) {
        const std::string name = panelName;
        SmallButton(std::string("Tab_") + panelName, panel, {x, 320}, title, {68, 40})
            ->onClick.Subscribe([owner, name] {
                if (auto* w = owner.Get()) w->ShowPanel(name);
            });
        x += 72;
    }
    Label("GemsLabel", panel, {-150, 275}, {100, 30}, "Gems", 18);
    auto* balance = panel->gameObject()->AddComponent<UIBalanceController>();
    // The balance label starts empty and is handed to the balance controller; this view doesn't
    // write to it afterwards.
    balance->totalGemCount = Label("Balance", panel, {-60, 275}, {100, 30}, "", 18);
    SmallButton("CloseWardrobe", panel, {170, 275}, "Close")->onClick.Subscribe([owner] {
        if (auto* w = owner.Get()) w->Close();
    });
    auto* viewport = engine::UiBuild::Place("Rows", panel, {0, -10}, {420, 540});
    auto* content = engine::UiBuild::Place("Content", viewport, {0, 0}, {420, 540});
    // Anchors and pivot at the top left hang the content from the viewport's upper corner, so the
    // list starts at the top.
    content->anchorMin = content->anchorMax = {0.0f, 1.0f};
    content->pivot = {0.0f, 1.0f};
    auto* layout = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    layout->spacing = 4;
    auto* scroll = viewport->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    auto* message = Label("ShopMessage", panel, {0, -310}, {420, 40}, "", 18);
    const char* regions[] = {"head", "top", "hand", "bottom", "foot"};
    float y = 200;
    for (const char* region : regions) {
        const std::string name = region;
        // These buttons hang on the root, not the panel, since they stand beside it. Their heights
        // run 200, 140, 80, 20 and -40.
        SmallButton(std::string("Region_") + region, root, {135, y}, region, {90, 40})
            ->onClick.Subscribe([owner, name] {
                if (auto* w = owner.Get()) w->RegionSelected(name);
            });
        y -= 60;
    }
    canvas->gameObject()->SetActive(false);

    // The view lives on the controller's object, not on the canvas it hides, so switching the
    // canvas off leaves alone the component that must switch it on again.
    auto* view = wardrobe.gameObject()->AddComponent<WardrobeScreenView>();
    view->controller = &wardrobe;
    view->screen = canvas->gameObject();
    view->rowContent = content;
    view->message = message;
    return view;
}

// SetActive is called just when the state differs. Clearing wasOpen_ while closed forces a rebuild
// at the next opening, even on the same panel.
void WardrobeScreenView::LateUpdate() {
    auto* wardrobe = controller.Get();
    const bool open = wardrobe && wardrobe->IsOpen();
    if (auto* canvas = screen.Get(); canvas && canvas->activeSelf() != open) canvas->SetActive(open);
    if (!open) {
        wasOpen_ = false;
        return;
    }
    if (!wasOpen_ || shownPanel_ != wardrobe->CurrentPanel()) Rebuild();
    wasOpen_ = true;
    Sync();
}

// Throws away the drawn rows and creates those of the current panel. Captions and button
// visibility are left to the Sync that follows in the same frame.
void WardrobeScreenView::Rebuild() {
    auto* content = rowContent.Get();
    auto* wardrobe = controller.Get();
    if (!content || !wardrobe) return;
    // Walks a copy of the child list, because destroying children may alter the original during
    // the loop.
    for (engine::Transform* child : std::vector<engine::Transform*>(content->transform().children()))
        engine::Object::Destroy(child->gameObject());
    rows_.clear();
    // Recorded before the early returns below, so a panel that yields no rows isn't rebuilt on
    // each frame.
    shownPanel_ = wardrobe->CurrentPanel();
    engine::Ref<UIWardrobeController> owner = wardrobe;
    // Pack rows are not added to rows_: their text is fixed once drawn and Sync passes them by.
    // Their Buy button goes to the store directly, not through the controller.
    if (shownPanel_ == "packs") {
        for (const GemPack& pack : WardrobeCatalogue::Current().Packs()) {
            auto* row = engine::UiBuild::Place("Pack_" + pack.id, content, {0, 0}, {400, 40});
            row->gameObject()->AddComponent<engine::Image>()->color = {1.0f, 0.97f, 0.92f, 1.0f};
            Label("Label", row, {-60, 0}, {270, 36}, pack.title + "  " + std::to_string(pack.gems) + "  " + pack.price,
                  15);
            const std::string id = pack.id;
            SmallButton("Buy", row, {150, 0}, "Buy")->onClick.Subscribe([id] {
                std::string error;
                StorePurchases::Current().BuyPack(id, error);
            });
        }
        if (auto* layout = content->gameObject()->GetComponent<engine::VerticalLayoutGroup>()) layout->Rebuild();
        return;
    }
    // Panel and group names can differ in case, and ItemsOf matches exactly, so the name is
    // translated first.
    auto group = UIWardrobeController::GroupOfPanel(shownPanel_);
    if (!group) return;
    for (const ClothingItem* item : WardrobeCatalogue::Current().ItemsOf(*group)) {
        auto* row = engine::UiBuild::Place("Row_" + item->id, content, {0, 0}, {400, 40});
        row->gameObject()->AddComponent<engine::Image>()->color = {1.0f, 0.97f, 0.92f, 1.0f};
        RowView view;
        view.productId = item->id;
        view.label = Label("Label", row, {-80, 0}, {230, 36}, item->title, 15);
        const std::string id = item->id;
        view.buy = SmallButton("Buy", row, {80, 0}, "Try");
        view.buy->onClick.Subscribe([owner, id] {
            if (auto* w = owner.Get()) w->BuyTrigger(id);
        });
        // Select and Deselect occupy the same spot; Sync shows at most one of them.
        view.select = SmallButton("Select", row, {160, 0}, "Wear");
        view.select->onClick.Subscribe([owner, id] {
            if (auto* w = owner.Get()) w->SelectControl(id);
        });
        view.deselect = SmallButton("Deselect", row, {160, 0}, "Off");
        view.deselect->onClick.Subscribe([owner, id] {
            if (auto* w = owner.Get()) w->DeselectControl(id);
        });
        rows_.push_back(std::move(view));
    }
    // The rows were all placed at the same position, so the layout has to run once they exist to
    // stack them.
    if (auto* layout = content->gameObject()->GetComponent<engine::VerticalLayoutGroup>()) layout->Rebuild();
}

// Relies on LateUpdate having checked that the controller exists and is open. A product the
// controller has no row for keeps its earlier look.
void WardrobeScreenView::Sync() {
    auto* wardrobe = controller.Get();
    for (RowView& view : rows_) {
        const ShopItemRow* row = wardrobe->Row(view.productId);
        if (!row) continue;
        const std::string state = wardrobe->RowState(*row);
        // The state "-" is left out of the caption. A row titled "Cap" at 120 reads "Cap  120",
        // and "Cap  120  trying" while it is tried on.
        if (auto* label = view.label.Get())
            label->text = row->title() + "  " + std::to_string(row->price()) + (state == "-" ? "" : "  " + state);
        // "worn" shows Deselect, "owned" shows Select, and "trying" or "-" shows the buy button.
        // Its caption follows isTried, because the same trigger tries first and buys second.
        const bool owned = state == "worn" || state == "owned";
        if (auto* buy = view.buy.Get()) {
            buy->gameObject()->SetActive(!owned);
            if (auto* text = buy->transform().Find("Label"))
                if (auto* t = text->gameObject()->GetComponent<engine::Text>()) t->text = row->isTried ? "Buy" : "Try";
        }
        if (auto* select = view.select.Get()) select->gameObject()->SetActive(owned && state != "worn");
        if (auto* deselect = view.deselect.Get()) deselect->gameObject()->SetActive(state == "worn");
    }
    // Copied on each open frame, also on the packs panel where the loop has no rows, so an emptied
    // message clears the window too.
    if (auto* text = message.Get()) text->text = wardrobe->Message();
}

}  // namespace lumi
