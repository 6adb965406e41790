#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/PointerClickHandler.h"

namespace lumi {

class SnapScrollRect;

// On a paged view's content: a tap turns to the page tapped.
class ScrollViewContent : public engine::Component, public engine::PointerClickHandler {
public:
    engine::Ref<SnapScrollRect> snapScroll;
    int numItems = 1;

    // The page under a point (canvas units), along the view's axis.
    int PageAt(glm::vec2 point) const;
    void OnPointerClick(glm::vec2 point) override;
};

}  // namespace lumi
