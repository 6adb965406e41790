/*
 * Moves the house camera between views behind a fade and announces the departure and the arrival.
 * Requests come from marker taps, the home event or a view name, and they meet in MoveTo, which
 * starts the Transition routine or redirects the one under way. currentTarget holds the last view
 * reached and changes only at the end of a move, while heading_ holds the destination until then.
 * SwitchOn keeps a view's ring and tap marker opposite: ring on means marker off.
 */
#include "house/AvatarCameraController.h"

#include "core/MenuEvents.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Waits.h"
#include "house/HouseWorldEvents.h"
#include "house/ObjectTapped.h"
#include "house/RealCamera.h"
#include "house/RoomParticleController.h"
#include "house/ScreenFader.h"

namespace lumi {

namespace {
// Kept in the engine's run state, so Instance finds the controller whose Awake ran last.
struct CurrentController {
    engine::Ref<AvatarCameraController> controller;
};
}  // namespace

AvatarCameraController* AvatarCameraController::Instance() {
    return engine::Engine::Current().RunState<CurrentController>().controller.Get();
}

void AvatarCameraController::Awake() {
    engine::Engine::Current().RunState<CurrentController>().controller = this;
    // A tap on a view's marker takes the camera there.
    taps_ = engine::Engine::Current().Events().Subscribe<ObjectTapped>([this](const ObjectTapped& tap) {
        for (const View& view : views)
            if (engine::GameObject* target = view.target.Get(); target && target->name == tap.name) MoveTo(target);
    });
    // The footer's home button.
    home_ = engine::Engine::Current().Events().Subscribe<CameraHomeRequested>(
        [this](const CameraHomeRequested&) { TransitionHome(); });
}

void AvatarCameraController::Start() {
    // A target set beforehand wins over home. The views are switched off first, so that just the
    // starting one ends up lit.
    if (!currentTarget) currentTarget = homeLocation;
    for (const View& view : views) SwitchOn(view.target.Get(), false);
    SwitchOn(currentTarget.Get(), true);
}

std::string AvatarCameraController::NameOf(const engine::GameObject* target) const {
    // Views are matched by object, so the name given in the list comes before the object's own
    // name.
    for (const View& view : views)
        if (view.target.Get() == target) return view.name;
    return target ? target->name : "home";
}

std::string AvatarCameraController::CurrentView() const { return NameOf(currentTarget.Get()); }

std::string AvatarCameraController::ViewNames() const {
    std::string names;
    for (const View& view : views) names += (names.empty() ? "" : " ") + view.name;
    return names;
}

void AvatarCameraController::SwitchOn(engine::GameObject* target, bool on) {
    if (!target) return;
    if (auto* ring = target->GetComponentInChildren<RoomParticleController>()) ring->Toggle(on);
    // The view the camera is at takes no tap; the others do.
    if (auto* marker = target->GetComponent<engine::Collider>()) marker->SetEnabled(!on);
}

void AvatarCameraController::TransitionHome() { MoveTo(homeLocation.Get()); }

bool AvatarCameraController::TransitionTo(const std::string& name) {
    for (const View& view : views)
        if (view.name == name) {
            // The result tells only that the name is known: MoveTo may still do nothing, as when
            // the camera is already there.
            MoveTo(view.target.Get());
            return true;
        }
    return false;
}

void AvatarCameraController::MoveTo(engine::GameObject* target) {
    if (!target) return;
    if (m_isTransitioning) {
        // Asking again for the same destination must not restart the fade.
        if (heading_.Get() == target) return;
        // Redirected: the move under way ends here, and the new one starts from where the
        // camera is (its ring is already off).
        StopRoutine(running_);
        // currentTarget is not compared on this path: a move from A to B that is redirected to A
        // has to run in full, because A's ring is already off and the screen is fading.
        m_isTransitioning = false;
    } else if (currentTarget.Get() == target) {
        return;
    }
    heading_ = target;
    running_ = StartRoutine(Transition(target));
}

// The target is held as a Ref because its object may go away during the wait; it is read again
// afterwards.
engine::Routine AvatarCameraController::Transition(engine::Ref<engine::GameObject> target) {
    m_isTransitioning = true;
    SwitchOn(currentTarget.Get(), false);
    if (auto* f = fader.Get()) f->SetFadeState("in");
    engine::Engine::Current().Events().Raise(CameraMoving{NameOf(target.Get())});
    // The camera is moved only after this wait, once the fade has had its time. A redirect during
    // it stops the routine before anything below runs.
    co_await engine::WaitForSeconds(kFadeSeconds);
    engine::GameObject* arrived = target.Get();
    if (auto* camera = playerCamera.Get()) {
        // Home is the view without an orbit target.
        camera->orbitTarget = arrived == homeLocation.Get() ? nullptr : arrived;
        camera->Settle();
    }
    if (auto* f = fader.Get()) f->SetFadeState("out");
    m_isTransitioning = false;
    // The state is settled before CameraArrived is raised, so a listener that asks for another
    // move starts a fresh one.
    currentTarget = arrived;
    heading_.Reset();
    SwitchOn(arrived, true);
    engine::Engine::Current().Events().Raise(CameraArrived{NameOf(arrived)});
}

}  // namespace lumi
