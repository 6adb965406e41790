#pragma once

#include "ContentModel.h"

#include <nlohmann/json.hpp>

namespace lumi::contentgen {

// The house room (floor, walls, furniture, toys, the cat, plants, the view rings) with its
// layout file, and the menu's backdrop. One table of placements feeds both the model and the
// layout, so they cannot drift apart.
class RoomGenerator {
public:
    static ContentModel House();
    // resources/scenes/U_ElfHouse.json as the house scene builder reads it.
    static nlohmann::ordered_json HouseLayout();
    static ContentModel MenuBackdrop();
};

}  // namespace lumi::contentgen
