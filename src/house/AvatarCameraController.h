#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <string>
#include <vector>

namespace lumi {

class RealCamera;
class ScreenFader;

// Moves the house camera between its views behind a fade, lighting the ring of the view it is
// at. One move at a time: a new request during a move redirects it.
class AvatarCameraController : public engine::Component {
public:
    static AvatarCameraController* Instance();
    static constexpr float kFadeSeconds = 1.0f;

    struct View {
        std::string name;                  // as /camera names it
        engine::Ref<engine::GameObject> target;  // the view's object (ring, marker)
    };

    engine::Ref<RealCamera> playerCamera;
    engine::Ref<ScreenFader> fader;
    engine::Ref<engine::GameObject> currentTarget;
    engine::Ref<engine::GameObject> homeLocation;
    std::vector<View> views;
    bool m_isTransitioning = false;

    void TransitionHome();
    // False for an unknown view.
    bool TransitionTo(const std::string& view);
    std::string CurrentView() const;
    std::string ViewNames() const;  // "home A B ..."

protected:
    void Awake() override;
    void Start() override;

private:
    void MoveTo(engine::GameObject* target);
    void SwitchOn(engine::GameObject* target, bool on);
    std::string NameOf(const engine::GameObject* target) const;
    engine::Routine Transition(engine::Ref<engine::GameObject> target);

    engine::Ref<engine::GameObject> heading_;
    engine::RoutineHandle running_;
    engine::Connection taps_, home_;
};

}  // namespace lumi
