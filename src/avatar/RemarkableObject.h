#pragma once

#include "engine/Component.h"

#include <string>

namespace lumi {

// An object Lumi remarks on when she comes near: it has spoken descriptions and remembers
// whether it has been remarked on. The house's interactable objects derive from it.
class RemarkableObject : public engine::Component {
public:
    virtual bool InteractiveState() const { return remarked_; }
    virtual void SetInteractiveState(bool remarked) { remarked_ = remarked; }
    // A description to say; marks the object as remarked on.
    virtual std::string SelectDesciption() = 0;

private:
    bool remarked_ = false;
};

}  // namespace lumi
