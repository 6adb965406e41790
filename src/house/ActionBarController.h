#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <vector>

namespace lumi {

// The small menu of Lumi's actions. Its toggle opens and closes it; each action button also
// flips it (closing the open bar) and asks the event manager for its action.
class ActionBarController : public engine::Component {
public:
    bool isOpended = false;
    // What opening shows: the panel holding the action buttons.
    engine::Ref<engine::GameObject> actionPanel;

    void ButtonClicked();
    void YogaButton();
    void Dance1Button();
    void Dance2Button();
    void DoPlayerStretch();
    void DoPlayerHiphopDance();
    void RandomModeChanged() {}

protected:
    // Binds the buttons found by name under this object: ActionBarButton, YogaButton,
    // Dance1Button, Dance2Button, StretchButton, HiphopButton.
    void Start() override;

private:
    std::vector<engine::Connection> clicks_;
};

}  // namespace lumi
