#pragma once

#include "engine/Component.h"
#include "engine/Easing.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <vector>

namespace lumi::engine {

class GameObject;

// A move, scale, rotate, value or path animation over engine time. Each tween is a component
// on the object it animates, so it ends with that object; it removes itself when done or
// killed. Create one through the static helpers and set it up in the same frame:
//   Tween::MoveTo(t, target, 0.5f)->SetEase(EaseType::OutQuad)->OnComplete([] { ... });
// Time is the engine's scaled frame time; the last frame lands exactly on the target.
class Tween : public Component {
public:
    enum class Kind { Move, MoveLocal, Scale, Rotate, Value, Path };

    // Every helper throws std::invalid_argument for non-finite or negative seconds and for
    // non-finite targets; 0 seconds lands on the target in the next frame.

    // World position to `target`.
    static Tween* MoveTo(Transform& transform, const glm::vec3& target, float seconds);
    // Local position to `target`.
    static Tween* MoveLocal(Transform& transform, const glm::vec3& target, float seconds);
    // Local scale to `target`.
    static Tween* ScaleTo(Transform& transform, const glm::vec3& target, float seconds);
    // World rotation to `target`, the short way round.
    static Tween* RotateTo(Transform& transform, const glm::quat& target, float seconds);
    // Calls setter with values from `from` to `to`. The tween lives on `owner` and ends with
    // it; without an owner it lives on an object of its own in the active scene.
    static Tween* Value(GameObject& owner, float from, float to, float seconds, std::function<void(float)> setter);
    static Tween* Value(float from, float to, float seconds, std::function<void(float)> setter);
    // World position through every point in order (a Catmull-Rom curve), starting at the first;
    // the curve passes through each point. Needs at least two points.
    static Tween* MovePath(Transform& transform, std::vector<glm::vec3> points, float seconds);

    // In 2D mode paths lie in the plane of the screen: every point takes the first point's z.
    // The mode holds for the current engine's run.
    static void Init2D(bool enabled = true);
    static bool Is2D();

    // Kills every tween on `object` without their completion calls; returns how many.
    static int KillAll(GameObject& object);

    Tween* SetEase(EaseType ease);
    // Seconds of engine time before the tween starts; its start value is read when it starts.
    Tween* SetDelay(float seconds);
    // Called once, after the last value is set. Not called for a killed tween.
    Tween* OnComplete(std::function<void()> callback);
    // Stops where it is, without the completion call.
    void Kill();

    Kind kind() const { return kind_; }
    bool isDone() const { return done_; }
    // Fraction of the duration passed, 0..1 (before easing).
    float progress() const;

    // Made by the helpers; public for AddComponent.
    Tween(Kind kind, float seconds);

protected:
    void Update() override;

private:
    static Tween* Make(Transform& transform, Kind kind, float seconds);
    // The checked start of a move or scale tween towards a vector.
    static Tween* VectorTo(Transform& transform, Kind kind, const glm::vec3& target, float seconds, const char* name);
    void Capture();
    void Apply(float eased);
    void Land();
    glm::vec3 PathPoint(float t) const;

    Kind kind_;
    float duration_;
    float delay_ = 0.0f;
    float elapsed_ = 0.0f;
    EaseType ease_ = EaseType::Linear;
    bool started_ = false;
    bool done_ = false;
    bool ownsObject_ = false;  // a value tween's own host object goes with it
    std::function<void()> onComplete_;
    std::function<void(float)> setter_;

    glm::vec3 fromVector_{0.0f};
    glm::vec3 toVector_{0.0f};
    glm::quat fromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat toRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float fromValue_ = 0.0f;
    float toValue_ = 0.0f;
    std::vector<glm::vec3> path_;
};

}  // namespace lumi::engine
