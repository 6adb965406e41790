#pragma once

#include "engine/SceneBuildSteps.h"

#include <optional>
#include <string>

namespace lumi {

// Builds the house world from its data file, in steps: floor, walls and furniture with their
// colliders and the navigation bake; the toys, the cat, the spots and the views; Lumi with her
// components; the camera, the ladybugs and the views' controller. A data file that cannot be
// read stops the build at its first step (the error names file and key) and the house stays
// shut for the run.
class HouseWorldBuilder {
public:
    static void AddSteps(engine::SceneBuildSteps& steps);
    // Why the house could not be built in this run; none when it could (or was not tried).
    static std::optional<std::string> LoadFailure();
};

}  // namespace lumi
