/*
 * Runs a timeline as a house event, with Lumi's idle animation held while it plays. DoAction() is
 * the normal course; StopInteractiveAction() cuts it short and does the rest of its work itself.
 */
#include "house/InteractivePlayable.h"

#include "avatar/AvatarActionController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "house/HouseSceneSearch.h"
#include "house/HouseTimelineBinder.h"

namespace lumi {

namespace {
AvatarActionController* Action() { return HouseSceneSearch::Existing<AvatarActionController>(); }
}  // namespace

void InteractivePlayable::Start() {
    InteractableBase::Start();
    if (!director) director = gameObject()->GetComponent<engine::PlayableDirector>();
    if (auto* player = director.Get()) HouseTimelineBinder::Bind(*player);
    if (!director) engine::Log::Warning("House event " + EventName + " has no timeline; it acts without one");
}

engine::Routine InteractivePlayable::DoAction() {
    // IdleAnimationEnd() may have set this before the run; left set, the wait would end at once,
    // in the middle of an idle animation.
    waitingIdle = false;
    co_await engine::WaitUntil([this] { return waitingIdle; });
    engine::PlayableDirector* player = director.Get();
    if (!player) co_return;
    if (auto* action = Action()) action->StopIdleAnimation();
    player->Play();
    while (director && director->IsPlaying()) co_await engine::NextFrame();
    if (auto* action = Action()) action->PlayIdleAnimation();
}

void InteractivePlayable::StopInteractiveAction() {
    // With nothing running, the timeline and her animator are left alone.
    const bool wasRunning = isInteractiveDoing != InteractiveStage::none;
    if (wasRunning) {
        // The run ends here; its sequence must not go on to a second end.
        StopAllRoutines();
        if (auto* player = director.Get()) player->Stop();
        // The ended routine never reaches its own PlayIdleAnimation(), so her idle is resumed
        // here.
        if (auto* action = Action()) action->PlayIdleAnimation();
    }
    EndStopped(wasRunning);
}

}  // namespace lumi
