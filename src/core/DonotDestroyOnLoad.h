#pragma once

#include "engine/Component.h"

namespace lumi {

// The persistent holder of the word-puzzle screens: the first one is kept across scene
// loads, any later duplicate object is destroyed.
class DonotDestroyOnLoad : public engine::Component {
public:
    // The kept holder of this run, or null.
    static DonotDestroyOnLoad* Instance();

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace lumi
