#pragma once

#include "avatar/RemarkableObject.h"

#include <random>
#include <string>
#include <vector>

namespace lumi {

// A house object Lumi remarks on when she comes near: one of its descriptions, once until she
// has gone away and come back.
class InteractiveObject : public RemarkableObject {
public:
    std::vector<std::string> ObjectDescription;
    bool isInteractived = false;

    // Empty (leaving the object unmarked) when it has no description.
    std::string SelectDesciption() override;
    // Also true until the house is entered: the house loads behind the menu, where she must not
    // remark on what is near her there.
    bool InteractiveState() const override;
    void SetInteractiveState(bool state) override { isInteractived = state; }

private:
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
