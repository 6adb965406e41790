#pragma once

#include <string>

namespace lumi {

// The scene the user is in now (the menu at start, the house after the switch), raised on the
// engine's event bus.
struct SceneSwitched {
    std::string name;
};

}  // namespace lumi
