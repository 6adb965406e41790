#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/PointerClickHandler.h"

namespace lumi {

class MainController;

// One box of the drawn grid: a tap on it is the pick box's choice of box.
class GridCellView : public engine::Component, public engine::PointerClickHandler {
public:
    engine::Ref<MainController> controller;
    int line = 0;
    int index = 0;

    void OnPointerClick(glm::vec2 point) override;
};

}  // namespace lumi
