#pragma once

#include "engine/SceneBuildSteps.h"

#include <functional>
#include <utility>

namespace lumi {

// The house scene "U_ElfHouse", built in steps so its background load shows progress: the
// house world from its data file (resources/scenes/U_ElfHouse.json), then the house UI root.
class HouseSceneBuilder {
public:
    static constexpr const char* kLayoutPath = "scenes/U_ElfHouse.json";
    using UiBuilder = std::function<void(engine::Scene&)>;

    // `buildUi` is called in the last step, after the inactive "TopRoot" with its inactive
    // "ChatPanel" (a RectTransform) exists: the app attaches the house chat panel and the top
    // root's controller there. Unset, the UI root stays bare.
    explicit HouseSceneBuilder(UiBuilder buildUi = {}) : buildUi_(std::move(buildUi)) {}
    void operator()(engine::SceneBuildSteps& steps) const;

    // The house with a bare UI root.
    static void Build(engine::SceneBuildSteps& steps) { HouseSceneBuilder{}(steps); }

private:
    UiBuilder buildUi_;
};

}  // namespace lumi
