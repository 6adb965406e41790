#pragma once

#include "engine/Component.h"

namespace lumi {

// The persistent holder of the word-puzzle screens: the first one is kept across scene
// loads, any later duplicate object is destroyed.
class DonotDestroyOnLoad : public engine::Component {
public:
    static DonotDestroyOnLoad* instance;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace lumi
