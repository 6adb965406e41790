#pragma once

#include "engine/Component.h"
#include "engine/Event.h"

#include <string>

namespace lumi {

// Fires once every `dayInterval` local days: on its first frame, if that many whole days
// passed since it last fired for `actionName`, it stores today and raises onActionReached.
class DayAction : public engine::Component {
public:
    int dayInterval = 1;
    std::string actionName;
    engine::Event<> onActionReached;

protected:
    void Start() override;
};

}  // namespace lumi
