#pragma once

namespace lumi {

// A graphics quality level was put in force (at launch, or after a choice); the front ends
// print it as "[render] quality N".
struct QualityApplied {
    int level = 0;
    bool automatic = false;
};

}  // namespace lumi
