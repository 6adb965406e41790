#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"

namespace lumi {

// Left in a house that could not be built: keeps the menu's play button shut, so the empty
// house is never entered (the menu's loader would open it once the load is over).
class HouseShut : public engine::Component {
protected:
    void Update() override;

private:
    engine::Ref<engine::Button> play_;
};

}  // namespace lumi
