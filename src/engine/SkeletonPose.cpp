/*
 * Turns animator state into bone transforms. Bind reduces the model's nodes and clips to a compact
 * bone list and to per-clip tracks that refer to bones by index. Apply then resets a scratch pose
 * to the bind transforms, lets Blend lay the animator's layers over it from the bottom up, mixes
 * in the overrides and writes the result to the bone objects. The pose, sample and touched arrays
 * run parallel to the bone list and are reused from frame to frame, so Bind has to size them
 * before anything is sampled.
 */
#include "engine/SkeletonPose.h"

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <algorithm>
#include <cmath>

namespace lumi::engine {

namespace {

// The key pair around `t` and how far between them it lies; times outside the keys hold the
// first or last key.
struct KeySpan {
    std::size_t a = 0, b = 0;
    float f = 0.0f;
};

// For key times 0, 0.5 and 1, t = 0.6 gives a = 1, b = 2 and f = 0.2. Past the two early returns t
// lies strictly between the first and last key, so b - 1 and b are both valid; this needs sorted
// times and a t that is not NaN.
KeySpan Find(const std::vector<float>& times, float t) {
    if (times.empty() || t <= times.front()) return {};
    if (t >= times.back()) return {times.size() - 1, times.size() - 1, 0.0f};
    const auto upper = std::upper_bound(times.begin(), times.end(), t);
    const std::size_t b = static_cast<std::size_t>(upper - times.begin());
    const std::size_t a = b - 1;
    const float span = times[b] - times[a];
    return {a, b, span > 0.0f ? (t - times[a]) / span : 0.0f};
}

// A cubic spline keeps three values a key (in-tangent, value, out-tangent); the value is used.
glm::vec4 Value(const GltfModel::Channel& channel, std::size_t key) {
    // Key 2 of a spline is read at index 7, the middle of its three values. The tangents are
    // ignored, so a spline channel plays as a plain blend between its keys.
    const bool spline = channel.values.size() == channel.times.size() * 3;
    const std::size_t i = spline ? key * 3 + 1 : key;
    return i < channel.values.size() ? channel.values[i] : glm::vec4(0.0f);
}

// Channels hold a rotation as x, y, z, w, while the glm constructor takes w first.
glm::quat Quat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

// q and -q are the same rotation, so b is negated when the dot product is negative to blend along
// the shorter arc. At or beyond either end the input is returned exactly as given.
glm::quat Mix(const glm::quat& a, const glm::quat& b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return glm::normalize(glm::slerp(a, glm::dot(a, b) < 0.0f ? -b : b, t));
}

}  // namespace

void SkeletonPose::Bind(const GltfModel& model, const std::vector<GameObject*>& nodes) {
    // Tracks point into these clips, so the shared pointer keeps their channels alive once the
    // model is gone. Both track maps are cleared because they refer to the previous clips;
    // overrides stay, since they go by bone name.
    clips_ = model.sharedClips();
    bones_.clear();
    tracksByClip_.clear();
    tracksByState_.clear();
    const auto& modelNodes = model.nodes();
    nodeParents_.clear();
    nodeNames_.clear();
    for (const auto& node : modelNodes) {
        nodeParents_.push_back(node.parent);
        nodeNames_.push_back(node.name);
    }
    std::vector<bool> wanted(modelNodes.size(), false);
    for (const auto& skin : model.skins())
        for (int joint : skin.joints) wanted[static_cast<std::size_t>(joint)] = true;
    for (const auto& clip : *clips_)
        for (const auto& channel : clip.channels) wanted[static_cast<std::size_t>(channel.node)] = true;

    // Maps a node index to its bone index, with SIZE_MAX for no bone. If only nodes 1 and 3 of
    // four are wanted and have objects, the slots read none, 0, none, 1. Channels of nodes without
    // a bone get no track.
    std::vector<std::size_t> slot(modelNodes.size(), SIZE_MAX);
    for (std::size_t n = 0; n < modelNodes.size() && n < nodes.size(); ++n) {
        if (!wanted[n] || !nodes[n]) continue;
        const auto& node = modelNodes[n];
        slot[n] = bones_.size();
        bones_.push_back({nodes[n], node.name, node.translation, node.rotation, node.scale, static_cast<int>(n), false});
    }
    for (const auto& clip : *clips_) {
        auto& tracks = tracksByClip_[clip.name];
        for (const auto& channel : clip.channels)
            if (slot[static_cast<std::size_t>(channel.node)] != SIZE_MAX && !channel.times.empty())
                tracks.push_back({slot[static_cast<std::size_t>(channel.node)], &channel});
    }
    pose_.assign(bones_.size(), {});
    current_.assign(bones_.size(), {});
    leaving_.assign(bones_.size(), {});
    touchedCurrent_.assign(bones_.size(), 0);
    touchedLeaving_.assign(bones_.size(), 0);
    maskedFrom_.clear();
    MarkUpperBody();
}

// Climbs from each bone's own node towards the root until it meets the upper body root, which
// therefore counts as upper body too. If no node has that name, root stays -1, no bone is flagged
// and masked layers move nothing; of several nodes with the name, the last one is used.
void SkeletonPose::MarkUpperBody() {
    int root = -1;
    for (std::size_t n = 0; n < nodeNames_.size(); ++n)
        if (nodeNames_[n] == upperBodyRoot) root = static_cast<int>(n);
    for (Bone& bone : bones_) {
        bone.upperBody = false;
        for (int up = bone.node; up >= 0 && !bone.upperBody; up = nodeParents_[static_cast<std::size_t>(up)])
            bone.upperBody = up == root;
    }
    maskedFrom_ = upperBodyRoot;
}

bool SkeletonPose::SetOverride(std::string_view bone, const glm::quat& localRotation, float weight) {
    if (!FindBone(bone)) return false;
    // A near-zero quaternion cannot be normalized, and a NaN would spread into the bone's
    // transform. A refused call leaves an earlier override of the same bone in force.
    if (!std::isfinite(weight) || !std::isfinite(localRotation.w) || !std::isfinite(localRotation.x) ||
        !std::isfinite(localRotation.y) || !std::isfinite(localRotation.z) || glm::length(localRotation) < 1e-6f) {
        Log::Warning("SkeletonPose: override of '" + std::string(bone) + "' is not a usable rotation");
        return false;
    }
    overrides_[std::string(bone)] = {glm::normalize(localRotation), std::clamp(weight, 0.0f, 1.0f)};
    return true;
}

void SkeletonPose::ClearOverride(std::string_view bone) {
    if (auto it = overrides_.find(bone); it != overrides_.end()) overrides_.erase(it);
}

void SkeletonPose::ClearOverrides() { overrides_.clear(); }

GameObject* SkeletonPose::FindBone(std::string_view name) const {
    for (const Bone& bone : bones_)
        if (bone.name == name) return bone.object.Get();
    return nullptr;
}

// Caches by the state's address, null results included. The returned pointer stays good until the
// next Bind, because std::map does not move its elements when others are added.
const std::vector<SkeletonPose::Track>* SkeletonPose::TracksOf(const AnimationStateInfo& state) {
    auto cached = tracksByState_.find(&state);
    if (cached != tracksByState_.end()) return cached->second;
    const auto found = tracksByClip_.find(state.clip);
    const std::vector<Track>* tracks = found == tracksByClip_.end() ? nullptr : &found->second;
    // Once per state: a model without the clip leaves the bones as the layers below set them.
    if (!tracks) Log::Warning("SkeletonPose: the model has no clip '" + state.clip + "' for state '" + state.name + "'");
    tracksByState_.emplace(&state, tracks);
    return tracks;
}

// Writes only the bones that have a track and marks them in `touched`. The other entries of `into`
// keep values from earlier calls, so a caller must check the mark before reading one.
void SkeletonPose::Sample(const std::vector<Track>& tracks, double clipTime, std::vector<Local>& into,
                          std::vector<unsigned char>& touched) const {
    std::fill(touched.begin(), touched.end(), 0);
    const float t = static_cast<float>(clipTime);
    for (const Track& track : tracks) {
        const GltfModel::Channel& c = *track.channel;
        const KeySpan span = Find(c.times, t);
        const glm::vec4 a = Value(c, span.a), b = Value(c, span.b);
        Local& local = into[track.bone];
        // The first track of a bone seeds it from the layers below, so a clip that only rotates
        // the bone keeps its translation and scale.
        if (!touched[track.bone]) local = pose_[track.bone];
        touched[track.bone] = 1;
        switch (c.path) {
            case GltfModel::Channel::Path::Translation:
                local.translation = glm::mix(glm::vec3(a), glm::vec3(b), span.f);
                break;
            case GltfModel::Channel::Path::Rotation:
                local.rotation = Mix(Quat(a), Quat(b), span.f);
                break;
            case GltfModel::Channel::Path::Scale:
                local.scale = glm::mix(glm::vec3(a), glm::vec3(b), span.f);
                break;
            case GltfModel::Channel::Path::Weights:
                break;
        }
    }
}

namespace {
// Clip time of a state: a looping clip wraps, another holds its ends.
double ClipTime(const AnimationLibrary& library, const AnimationStateInfo& state, double stateTime) {
    const double length = library.ClipOf(state).length;
    // For a length of 2, a looping state at 5 samples at 1, and at -0.5 it samples at 1.5 because
    // fmod keeps the sign; without looping, 5 is held at 2. A zero length must return early, as
    // fmod by zero gives NaN.
    if (!std::isfinite(stateTime) || length <= 0.0) return 0.0;
    if (!state.loop) return std::clamp(stateTime, 0.0, length);
    const double wrapped = std::fmod(stateTime, length);
    return wrapped < 0.0 ? wrapped + length : wrapped;
}
}  // namespace

void SkeletonPose::Blend(int layer, bool masked) {
    const AnimatorLayerState* l = animator->LayerState(layer);
    if (!l) return;
    // The bottom layer counts in full whatever its own weight says; only the layers above fade by
    // weight.
    const float weight = layer == 0 ? 1.0f : l->weight;
    if (weight <= 0.0f) return;
    const AnimationLibrary& library = animator->Library();
    const std::vector<Track>* current = TracksOf(*l->state);
    const std::vector<Track>* leaving = l->fromState ? TracksOf(*l->fromState) : nullptr;
    if (!current && !leaving) return;
    // Both sides are sampled before the loop below changes pose_, since Sample seeds its bones
    // from it.
    if (current) Sample(*current, ClipTime(library, *l->state, l->stateTime), current_, touchedCurrent_);
    if (leaving)
        Sample(*leaving, ClipTime(library, *l->fromState, l->fromTime), leaving_, touchedLeaving_);
    else
        std::fill(touchedLeaving_.begin(), touchedLeaving_.end(), 0);
    // The marks are shared by all layers, so a side that was not sampled is cleared; otherwise the
    // marks of the layer before would let its values in.
    if (!current) std::fill(touchedCurrent_.begin(), touchedCurrent_.end(), 0);
    const float progress = l->fromState ? animator->GetTransitionProgress(layer) : 1.0f;
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        if (!touchedCurrent_[b] && !touchedLeaving_[b]) continue;
        if (masked && !bones_[b].upperBody) continue;
        // A bone one side of the fade leaves alone is held where the layers below put it.
        const Local& base = pose_[b];
        const Local& from = touchedLeaving_[b] ? leaving_[b] : base;
        const Local& to = touchedCurrent_[b] ? current_[b] : base;
        // The cross-fade comes first, then the layer weight: with base 0, from 2, to 4, progress
        // 0.25 and weight 0.5, faded is 2.5 and the bone ends at 1.25.
        Local faded{glm::mix(from.translation, to.translation, progress), Mix(from.rotation, to.rotation, progress),
                    glm::mix(from.scale, to.scale, progress)};
        pose_[b] = {glm::mix(base.translation, faded.translation, weight), Mix(base.rotation, faded.rotation, weight),
                    glm::mix(base.scale, faded.scale, weight)};
    }
}

// Walks the chain in the same order as NoteSearch and compares entry by entry, so the two must
// stay in step. The closing size check catches a chain that has become shorter, for example after
// reparenting.
bool SkeletonPose::SearchedInVain() const {
    if (searched_.empty()) return false;
    std::size_t k = 0;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const GameObject* object = t->gameObject();
        if (k >= searched_.size() || searched_[k++].Get() != object) return false;
        for (const auto& c : object->Components()) {
            if (!c->IsAlive()) continue;
            if (k >= searched_.size() || searched_[k++].Get() != c.get()) return false;
        }
    }
    return k == searched_.size();
}

void SkeletonPose::NoteSearch() {
    searched_.clear();
    for (Transform* t = &transform(); t; t = t->parent()) {
        searched_.emplace_back(t->gameObject());
        for (const auto& c : t->gameObject()->Components())
            if (c->IsAlive()) searched_.emplace_back(c.get());
    }
}

void SkeletonPose::Apply() {
    if (bones_.empty()) return;
    if (!animator && !SearchedInVain()) {
        animator = gameObject()->GetComponentInParent<Animator>();
        if (animator)
            searched_.clear();
        else
            NoteSearch();
    }
    // Without an animator the bones are left to whoever moves them.
    if (!animator) return;
    if (maskedFrom_ != upperBodyRoot) MarkUpperBody();
    // Starting from the bind pose each time keeps last frame's result, overrides included, from
    // leaking into bones or paths that no clip animates now.
    for (std::size_t b = 0; b < bones_.size(); ++b)
        pose_[b] = {bones_[b].bindTranslation, bones_[b].bindRotation, bones_[b].bindScale};
    for (int layer = 0; layer < animator->layerCount(); ++layer) Blend(layer, layer > 0);
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        GameObject* object = bones_[b].object.Get();
        if (!object) continue;
        Local local = pose_[b];
        // Weight 0 leaves the animated rotation and 1 replaces it; translation and scale stay as
        // animated.
        if (auto o = overrides_.find(bones_[b].name); o != overrides_.end())
            local.rotation = Mix(local.rotation, o->second.rotation, o->second.weight);
        object->transform().localPosition = local.translation;
        object->transform().localRotation = local.rotation;
        object->transform().localScale = local.scale;
    }
    // Raised only after every bone is written, so listeners see the complete pose.
    onPosed.Invoke();
}

void SkeletonPose::LateUpdate() { Apply(); }

}  // namespace lumi::engine
