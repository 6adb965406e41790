/*
 * Poses the bound object from keyed clips on a timeline. Evaluate compares each clip's time span
 * with its active_ flag: on the way in, Enter records the rest pose and may start an animator
 * state; while inside, Apply writes the transform; on the way out, Apply runs once more at the
 * clip's end. rest_ and active_ run parallel to clips, and Evaluate sizes them before Enter and
 * Apply index into rest_.
 */
#include "engine/AnimationTrack.h"

#include "engine/Animator.h"

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>

namespace lumi::engine {

namespace {

glm::quat FromEuler(const glm::vec3& degrees) { return glm::quat(glm::radians(degrees)); }

// The value at `t` of one channel: held before the first key that sets it and after the last,
// interpolated between the two around `t`.
template <typename T, typename Get, typename Mix>
T Channel(const std::vector<AnimationTrack::Key>& keys, double t, T rest, Get get, Mix mix) {
    const AnimationTrack::Key* before = nullptr;
    const AnimationTrack::Key* after = nullptr;
    for (const auto& key : keys) {
        // A key that does not set this channel is passed over, so a position set at 0 and 2 s runs
        // straight through a rotation-only key at 1 s. The scan expects the keys in time order.
        if (!get(key)) continue;
        if (key.time <= t)
            before = &key;
        else if (!after)
            after = &key;
    }
    if (!before && !after) return rest;
    if (!before) return *get(*after);
    if (!after || after->time <= before->time) return *get(*before);
    // Keys at 1 and 3 s with t at 1.5 give 0.25.
    const float f = static_cast<float>((t - before->time) / (after->time - before->time));
    return mix(*get(*before), *get(*after), f);
}

}  // namespace

double AnimationTrack::Duration() const { return LastEnd(clips); }

void AnimationTrack::Enter(std::size_t index) {
    GameObject* object = binding.Get();
    if (!object) return;
    const Clip& clip = clips[index];
    Transform& t = object->transform();
    // Taken before this clip's state or keys touch the object, as channels without keys fall back
    // to it.
    rest_[index] = {t.localPosition, t.localRotation, t.localScale};
    if (!clip.state.empty())
        if (auto* animator = object->GetComponent<Animator>()) animator->Play(clip.state, clip.layer, 0.0f);
}

void AnimationTrack::Apply(std::size_t index, double clipTime) {
    GameObject* object = binding.Get();
    const Clip& clip = clips[index];
    if (!object || clip.keys.empty()) return;
    const Rest& rest = rest_[index];
    Transform& t = object->transform();
    auto lerp = [](const glm::vec3& a, const glm::vec3& b, float f) { return glm::mix(a, b, f); };
    t.localPosition = Channel<glm::vec3>(
        clip.keys, clipTime, rest.position, [](const Key& k) { return k.position; }, lerp);
    t.localScale = Channel<glm::vec3>(
        clip.keys, clipTime, rest.scale, [](const Key& k) { return k.scale; }, lerp);
    // Turns are blended as quaternions along the shorter way: keys at 0 and 270 degrees turn 90
    // degrees backwards.
    auto rotation = [](const Key& k) -> std::optional<glm::quat> {
        if (!k.eulerDegrees) return std::nullopt;
        return FromEuler(*k.eulerDegrees);
    };
    t.localRotation =
        Channel<glm::quat>(clip.keys, clipTime, rest.rotation, rotation,
                           [](const glm::quat& a, const glm::quat& b, float f) { return glm::slerp(a, b, f); });
}

void AnimationTrack::Evaluate(PlayableDirector& /*director*/, double time) {
    active_.resize(clips.size(), false);
    rest_.resize(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const TimelineClip& timing = clips[i].timing;
        const bool inside = timing.Contains(time);
        if (inside && !active_[i]) {
            active_[i] = true;
            Enter(i);
        }
        if (inside) {
            Apply(i, time - timing.start);
        } else if (active_[i]) {
            active_[i] = false;
            // The last frame inside may fall short of the end: a clip from 1 to 3 s, seen at 2.9
            // and then 3.1, is brought to clip time 2 here.
            Apply(i, timing.duration);
        }
    }
}

void AnimationTrack::OnDirectorStop(PlayableDirector& /*director*/) {
    // A stopped timeline leaves the objects where it had them; the next Play starts afresh.
    std::fill(active_.begin(), active_.end(), false);
}

}  // namespace lumi::engine
