#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/PlayableDirector.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

namespace lumi {

// The jack-in-the-box: a tap on its doll plays the box's timeline (the lid opens, the doll
// springs up and sinks back). A tap while it plays is let go, so each opening closes once.
class JackInTheBox : public engine::Component {
public:
    static constexpr const char* kDollName = "JackInTheBoxDoll";

    // The timeline player on the box (found on this object when unset).
    engine::Ref<engine::PlayableDirector> director;

    void InitAnimator();
    bool IsOpen() const { return director && director->state() != engine::PlayableDirector::PlayState::Stopped; }

protected:
    void Start() override;

private:
    std::vector<engine::Connection> connections_;
};

}  // namespace lumi
