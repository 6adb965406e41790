/*
 * Builds canvas objects and lists the root canvases in drawing order, which hit testing relies on
 * too.
 */
#include "engine/ui/Canvas.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <utility>

namespace lumi::engine {

Canvas* Canvas::Create(std::string name, glm::vec2 size, int sortingOrder) {
    RectTransform* root = RectTransform::Create(std::move(name));
    root->sizeDelta = size;
    auto* canvas = root->gameObject()->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : Engine::Current().FindObjectsOfType<Canvas>()) {
        if (!canvas->enabled()) continue;
        Transform* parent = canvas->transform().parent();
        // Starting at the parent keeps the canvas from finding itself; a nested canvas is reached
        // through its root's tree.
        if (parent && parent->gameObject()->GetComponentInParent<Canvas>()) continue;
        roots.push_back(canvas);
    }
    // A stable sort keeps canvases of equal order in the sequence they were found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

}  // namespace lumi::engine
