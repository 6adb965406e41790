#pragma once

#include "engine/PlayableDirector.h"
#include "engine/Ref.h"
#include "house/InteractableBase.h"

namespace lumi {

// A house event that plays the timeline on its own object: at the first idle animation end
// after it begins acting, Lumi's animator holds still and the timeline plays; when it is over
// her animator goes on. A stop ends the whole run at once: timeline stopped, animator going,
// stage none, and one end for its one start.
class InteractivePlayable : public InteractableBase {
public:
    bool waitingIdle = false;
    // The timeline player on this object (found at start when unset).
    engine::Ref<engine::PlayableDirector> director;

    void IdleAnimationEnd() override { waitingIdle = true; }
    void StopInteractiveAction() override;

protected:
    void Start() override;
    engine::Routine DoAction() override;
};

}  // namespace lumi
