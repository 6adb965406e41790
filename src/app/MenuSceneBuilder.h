#pragma once

#include "engine/SceneBuildSteps.h"

namespace lumi {

// The menu scene "Menu": the app-wide manager, the first scene's controller, and the
// menu's user-interface root.
struct MenuSceneBuilder {
    static void Build(engine::SceneBuildSteps& steps);
};

}  // namespace lumi
