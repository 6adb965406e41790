#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <vector>

namespace lumi {

class BonusController;

// What the daily bonus panel draws: seven day slots ("Day N", "+ NGems", and received, the
// claim button or the countdown), a background that claims or closes when tapped, and a close
// button. Shown while the bonus panel is.
class BonusPanelView : public engine::Component {
public:
    struct SlotView {
        engine::Ref<engine::Text> state;
        engine::Ref<engine::Button> claim;
    };

    engine::Ref<BonusController> controller;
    engine::Ref<engine::GameObject> screen;
    std::vector<SlotView> slots;

    // Builds the panel's canvas (hidden) and puts the view on the controller's object.
    static BonusPanelView* Build(BonusController& bonus);

protected:
    void LateUpdate() override;
};

}  // namespace lumi
