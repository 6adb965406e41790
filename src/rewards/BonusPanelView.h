#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <glm/vec2.hpp>

#include <vector>

namespace lumi {

class BonusController;

// What the daily bonus panel draws: seven day slots ("Day N", "+ NGems", and received, the
// claim button or the countdown), a background that claims or closes when tapped, and a close
// button. Drawn while the bonus panel is shown, except behind a full house panel (settings,
// shop, puzzles), which it waits behind.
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
    static constexpr glm::vec2 kPanelSize{490, 420};

    static BonusPanelView* Build(BonusController& bonus);
    // Whether a full house panel is open, which the bonus panel gives way to.
    static bool Yielding();
    // Drawn and taking taps now (it is then over everything but dialogs).
    bool InFront() const;

protected:
    void LateUpdate() override;
};

}  // namespace lumi
