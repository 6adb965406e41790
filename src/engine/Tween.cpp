/*
 * Animates a transform or a number over scaled frame time. A helper checks its arguments, adds the
 * tween as a component and stores the target. Update then counts down the delay, reads the start
 * value through Capture, sets eased values through Apply and ends in Land, which writes the exact
 * target, requests destruction and runs the completion call. Kill is the other way out and drops
 * that call. Both set done_, which stops further updates and a second ending.
 */
#include "engine/Tween.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumi::engine {
namespace {

// The engine run that switched to 2D mode; a new run starts in 3D like a fresh process would.
// Set by the puzzle screens for the rest of their run.
struct PlanarTweens {
    bool enabled = false;
};

void CheckSeconds(float seconds, const char* helper) {
    if (!std::isfinite(seconds) || seconds < 0.0f)
        throw std::invalid_argument(std::string("Tween::") + helper + ": seconds must be a finite number >= 0, got " +
                                    std::to_string(seconds));
}

void CheckFinite(const glm::vec3& v, const char* helper) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw std::invalid_argument(std::string("Tween::") + helper + ": target is not a finite point");
}

// Gives p1 at u = 0 and p2 at u = 1, while p0 and p3 only shape the curve between them. At u = 1
// the terms in p0, p1 and p3 cancel and 0.5 * 2 * p2 remains.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

}  // namespace

Tween::Tween(Kind kind, float seconds) : kind_(kind), duration_(seconds) {}

void Tween::Init2D(bool enabled) {
    // Without a current engine there is no run to hold the mode, so the call does nothing and Is2D
    // answers false.
    if (Engine::HasCurrent()) Engine::Current().RunState<PlanarTweens>().enabled = enabled;
}

bool Tween::Is2D() { return Engine::HasCurrent() && Engine::Current().RunState<PlanarTweens>().enabled; }

Tween* Tween::Make(Transform& transform, Kind kind, float seconds) {
    GameObject* host = transform.gameObject();
    if (!host) throw std::invalid_argument("Tween: the transform belongs to no object");
    return host->AddComponent<Tween>(kind, seconds);
}

Tween* Tween::VectorTo(Transform& transform, Kind kind, const glm::vec3& target, float seconds, const char* name) {
    // Checked before Make, so a rejected call leaves no component behind on the object.
    CheckSeconds(seconds, name);
    CheckFinite(target, name);
    Tween* tween = Make(transform, kind, seconds);
    tween->toVector_ = target;
    return tween;
}

Tween* Tween::MoveTo(Transform& transform, const glm::vec3& target, float seconds) {
    return VectorTo(transform, Kind::Move, target, seconds, "MoveTo");
}

Tween* Tween::MoveLocal(Transform& transform, const glm::vec3& target, float seconds) {
    return VectorTo(transform, Kind::MoveLocal, target, seconds, "MoveLocal");
}

Tween* Tween::ScaleTo(Transform& transform, const glm::vec3& target, float seconds) {
    return VectorTo(transform, Kind::Scale, target, seconds, "ScaleTo");
}

Tween* Tween::RotateTo(Transform& transform, const glm::quat& target, float seconds) {
    CheckSeconds(seconds, "RotateTo");
    // The target need not have unit length, as it is normalized below: a w of 2 with zero x, y and
    // z becomes a w of 1. A length near 0 gives no direction to normalize.
    const float length = glm::length(glm::vec4(target.x, target.y, target.z, target.w));
    if (!std::isfinite(length) || length < 1e-6f)
        throw std::invalid_argument("Tween::RotateTo: target is not a rotation");
    Tween* tween = Make(transform, Kind::Rotate, seconds);
    tween->toRotation_ = glm::normalize(target);
    return tween;
}

Tween* Tween::Value(GameObject& owner, float from, float to, float seconds, std::function<void(float)> setter) {
    CheckSeconds(seconds, "Value");
    if (!std::isfinite(from) || !std::isfinite(to))
        throw std::invalid_argument("Tween::Value: from and to must be finite");
    if (!setter) throw std::invalid_argument("Tween::Value: no setter");
    Tween* tween = owner.AddComponent<Tween>(Kind::Value, seconds);
    tween->fromValue_ = from;
    tween->toValue_ = to;
    tween->setter_ = std::move(setter);
    return tween;
}

Tween* Tween::Value(float from, float to, float seconds, std::function<void(float)> setter) {
    // The overload called below makes the same checks, but they have to come first here: a throw
    // after Create would leave an empty object in the scene.
    CheckSeconds(seconds, "Value");
    if (!std::isfinite(from) || !std::isfinite(to))
        throw std::invalid_argument("Tween::Value: from and to must be finite");
    if (!setter) throw std::invalid_argument("Tween::Value: no setter");
    Tween* tween = Value(*GameObject::Create("Tween"), from, to, seconds, std::move(setter));
    tween->ownsObject_ = true;
    return tween;
}

Tween* Tween::MovePath(Transform& transform, std::vector<glm::vec3> points, float seconds) {
    CheckSeconds(seconds, "MovePath");
    if (points.size() < 2)
        throw std::invalid_argument("Tween::MovePath: a path needs at least two points, got " +
                                    std::to_string(points.size()));
    for (const glm::vec3& p : points) CheckFinite(p, "MovePath");
    // The mode is read once, here, so a later Init2D does not alter this path. Points with z 5, 7
    // and 9 all get 5.
    if (Is2D())
        for (glm::vec3& p : points) p.z = points.front().z;
    Tween* tween = Make(transform, Kind::Path, seconds);
    tween->path_ = std::move(points);
    // Land sets this point directly instead of evaluating the curve, so rounding cannot shift the
    // end.
    tween->toVector_ = tween->path_.back();
    return tween;
}

int Tween::KillAll(GameObject& object) {
    int killed = 0;
    // A finished tween can still be attached while its destruction is pending; it is skipped and
    // not counted.
    for (Tween* tween : object.GetComponents<Tween>())
        if (!tween->done_) {
            tween->Kill();
            ++killed;
        }
    return killed;
}

Tween* Tween::SetEase(EaseType ease) {
    Easing::Evaluate(ease, 0.0f);  // throws for a value that is not a curve, here rather than mid-flight
    ease_ = ease;
    return this;
}

Tween* Tween::SetDelay(float seconds) {
    CheckSeconds(seconds, "SetDelay");
    // Read until the tween starts; a delay set after that has no effect.
    delay_ = seconds;
    return this;
}

Tween* Tween::OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return this;
}

void Tween::Kill() {
    if (done_) return;
    done_ = true;
    // Releases what the callback captured now, not when the component goes.
    onComplete_ = nullptr;
    Object::Destroy(ownsObject_ ? static_cast<Object*>(gameObject()) : this);
}

float Tween::progress() const {
    // A tween that has started and ended reads 1, even if it was killed midway. One killed during
    // its delay falls through and reads 0.
    if (done_ && started_) return 1.0f;
    if (duration_ <= 0.0f) return started_ ? 1.0f : 0.0f;
    return std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
}

// Runs once, when the delay is over, so the motion begins from wherever the object is by then.
// Each kind reads the same space that Apply writes: world for Move and Rotate, local for MoveLocal
// and Scale. Value and Path got their start from the helper.
void Tween::Capture() {
    Transform& t = transform();
    switch (kind_) {
        case Kind::Move:
            fromVector_ = t.position();
            break;
        case Kind::MoveLocal:
            fromVector_ = t.localPosition;
            break;
        case Kind::Scale:
            fromVector_ = t.localScale;
            break;
        case Kind::Rotate:
            fromRotation_ = t.rotation();
            break;
        case Kind::Value:
        case Kind::Path:
            break;
    }
}

glm::vec3 Tween::PathPoint(float t) const {
    const int segments = static_cast<int>(path_.size()) - 1;
    // Legs get equal shares of the time, whatever their length. With 4 points there are 3 legs: t
    // = 0.5 gives s = 1.5, so i = 1 and u = 0.5, halfway along the middle leg.
    const float s = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(segments);
    // At t = 1 with 3 legs s is 3, one past the last leg; the limit makes i = 2 and u = 1, which
    // is the last point.
    const int i = std::min(static_cast<int>(s), segments - 1);
    const float u = s - static_cast<float>(i);
    const glm::vec3& p1 = path_[static_cast<std::size_t>(i)];
    const glm::vec3& p2 = path_[static_cast<std::size_t>(i + 1)];
    // Ends mirror their neighbour so the curve leaves and arrives along its first and last leg.
    const glm::vec3 p0 = i > 0 ? path_[static_cast<std::size_t>(i - 1)] : 2.0f * p1 - p2;
    // For a last leg from x = 1 to x = 3 the mirrored point lies at x = 5.
    const glm::vec3 p3 = i + 2 <= segments ? path_[static_cast<std::size_t>(i + 2)] : 2.0f * p2 - p1;
    return CatmullRom(p0, p1, p2, p3, u);
}

void Tween::Apply(float eased) {
    Transform& t = transform();
    switch (kind_) {
        case Kind::Move:
            // Both ends are world points and the result is set anew each frame, so a moving parent
            // does not shift the motion. An eased value outside 0..1 would overshoot here, while
            // PathPoint clamps it.
            t.SetPosition(fromVector_ + (toVector_ - fromVector_) * eased);
            break;
        case Kind::MoveLocal:
            t.localPosition = fromVector_ + (toVector_ - fromVector_) * eased;
            break;
        case Kind::Scale:
            t.localScale = fromVector_ + (toVector_ - fromVector_) * eased;
            break;
        case Kind::Rotate:
            t.SetRotation(glm::normalize(glm::slerp(fromRotation_, toRotation_, eased)));
            break;
        case Kind::Value:
            setter_(fromValue_ + (toValue_ - fromValue_) * eased);
            break;
        case Kind::Path:
            t.SetPosition(PathPoint(eased));
            break;
    }
}

void Tween::Land() {
    // Set before the setter and the callback run, so a Kill from inside either returns at once and
    // cannot request a second destruction.
    done_ = true;
    Transform& t = transform();
    switch (kind_) {
        case Kind::Move:
        case Kind::Path:
            t.SetPosition(toVector_);
            break;
        case Kind::MoveLocal:
            t.localPosition = toVector_;
            break;
        case Kind::Scale:
            t.localScale = toVector_;
            break;
        case Kind::Rotate:
            t.SetRotation(toRotation_);
            break;
        case Kind::Value:
            setter_(toValue_);
            break;
    }
    // Members are still used below, so this relies on Destroy not deleting the tween at once.
    Object::Destroy(ownsObject_ ? static_cast<Object*>(gameObject()) : this);
    // Moved to a local so the function stays alive while it runs, even if it calls OnComplete on
    // this same tween.
    if (auto callback = std::move(onComplete_)) {
        onComplete_ = nullptr;
        callback();
    }
}

void Tween::Update() {
    // An object on its way out takes its tweens with it from this frame on.
    if (done_ || !IsAlive() || !gameObject()->IsAlive()) return;
    float dt = Engine::Current().Time().deltaTime;
    if (!started_) {
        // With a delay of 0.1 s and frames of 0.04 s, the delay goes to 0.06, 0.02 and then -0.02,
        // so the third frame starts the tween with 0.02 s already passed. With no delay the whole
        // first frame counts.
        delay_ -= dt;
        if (delay_ > 1e-6f) return;
        dt = -delay_;  // the part of this frame after the delay ran out
        delay_ = 0.0f;
        started_ = true;
        Capture();
    }
    elapsed_ += dt;
    // Summed frame times fall a hair short of the total they make.
    if (elapsed_ >= duration_ - 1e-5f * std::max(1.0f, duration_)) {
        Land();
        return;
    }
    Apply(Easing::Evaluate(ease_, elapsed_ / duration_));
}

}  // namespace lumi::engine
