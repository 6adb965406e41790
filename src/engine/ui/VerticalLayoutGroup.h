#pragma once

#include "engine/Component.h"

namespace lumi::engine {

// Stacks the active children of its object from the top down, in child order, each at its
// own height, and can grow its own height to hold them all (a message log's content).
// Children are anchored to the top-left corner; their widths follow the group when
// childControlWidth is set. Runs after every frame's updates, or on Rebuild.
class VerticalLayoutGroup : public Component {
public:
    float spacing = 0.0f;
    float paddingLeft = 0.0f;
    float paddingRight = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    bool childControlWidth = true;
    // Sets this rectangle's height to the stacked children plus padding.
    bool fitHeight = true;

    void Rebuild();

protected:
    void LateUpdate() override { Rebuild(); }
};

}  // namespace lumi::engine
