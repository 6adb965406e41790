#pragma once

#include "engine/SceneBuildSteps.h"

namespace lumi {

// The house scene "U_ElfHouse", built in steps so its background load shows progress.
struct HouseSceneBuilder {
    static void Build(engine::SceneBuildSteps& steps);
};

}  // namespace lumi
