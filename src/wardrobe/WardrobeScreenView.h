#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace lumi {

class UIWardrobeController;

// What the wardrobe screen draws: shown while the controller is open, it lists the current
// panel's rows (title, price, state) with the row's controls, and keeps them in step with the
// controller each frame. The controls call the controller, as the terminal's commands do.
class WardrobeScreenView : public engine::Component {
public:
    engine::Ref<UIWardrobeController> controller;
    engine::Ref<engine::GameObject> screen;         // the canvas, shown while open
    engine::Ref<engine::RectTransform> rowContent;  // where the rows go
    engine::Ref<engine::Text> message;              // the shop's message window

    // One drawn row: its product and its controls.
    struct RowView {
        std::string productId;
        engine::Ref<engine::Text> label;
        engine::Ref<engine::Button> buy;       // try, then buy
        engine::Ref<engine::Button> select;    // wear an owned item
        engine::Ref<engine::Button> deselect;  // take it off
    };
    const std::vector<RowView>& Rows() const { return rows_; }

    // Builds the screen for `wardrobe` (a canvas of its own, hidden until it opens) and puts
    // the view on the controller's object.
    static WardrobeScreenView* Build(UIWardrobeController& wardrobe);

protected:
    void LateUpdate() override;

private:
    void Rebuild();
    void Sync();

    std::string shownPanel_;
    bool wasOpen_ = false;
    std::vector<RowView> rows_;
};

}  // namespace lumi
