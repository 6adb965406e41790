#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GltfModel.h"
#include "engine/Ref.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumi::engine {

class Animator;
struct AnimationStateInfo;

// Poses an instantiated glTF skeleton from the model's clips as an Animator plays them: every
// frame (LateUpdate, after the animator has moved on) each layer's state is sampled at its clip
// time, a running cross-fade is blended from the state being left, and each layer is laid over
// the ones below by its weight. Layers above the first are gestures: they move only the bones
// from `upperBodyRoot` down, and only the bones their clip animates. Bone overrides (a head or
// eyes turned to look at something) come after the animation.
//
// GltfModel::Instantiate adds one, bound to the objects it made, for a model with clips; it uses
// the Animator on its object or above, found on the first frame that has one.
class SkeletonPose : public Component {
public:
    // `nodes` holds the object made for each node of `model`, by node index (null where none).
    // The clips are shared with the model, not copied; the model itself may go.
    void Bind(const GltfModel& model, const std::vector<GameObject*>& nodes);

    // The animator played; found on this object or above when not set.
    Ref<Animator> animator;
    // Gesture layers move this bone and the bones below it.
    std::string upperBodyRoot = "Spine";

    // Sets `bone`'s local rotation after the animation, blended over it by `weight` (0..1),
    // every frame until cleared. False for a bone this skeleton does not have.
    bool SetOverride(std::string_view bone, const glm::quat& localRotation, float weight = 1.0f);
    void ClearOverride(std::string_view bone);
    void ClearOverrides();

    // Raised after each frame's pose is set, overrides included: for whatever aims bones itself.
    Event<> onPosed;

    // Poses the bones now from the animator's current state (LateUpdate does it every frame).
    void Apply();

    // The bone object of that node name, or none. Bones are the skins' joints and every node a
    // clip moves; each frame sets all of them, so nothing else should write their transforms.
    GameObject* FindBone(std::string_view name) const;
    std::size_t BoneCount() const { return bones_.size(); }

protected:
    void LateUpdate() override;

private:
    struct Bone {
        Ref<GameObject> object;
        std::string name;
        glm::vec3 bindTranslation{0.0f};
        glm::quat bindRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 bindScale{1.0f};
        int node = -1;
        bool upperBody = false;
    };
    struct Track {
        std::size_t bone = 0;
        const GltfModel::Channel* channel = nullptr;
    };
    struct Local {
        glm::vec3 translation;
        glm::quat rotation;
        glm::vec3 scale;
    };
    struct Override {
        glm::quat rotation;
        float weight;
    };

    // A search for the animator that found none is noted (each object up the chain and its
    // live components); while all of them are still there and no other has joined, a search
    // would find none again and is skipped.
    bool SearchedInVain() const;
    void NoteSearch();
    const std::vector<Track>* TracksOf(const AnimationStateInfo& state);
    // Lays one layer's state (and the state it fades from) over `pose`.
    void Blend(int layer, bool masked);
    void MarkUpperBody();
    void Sample(const std::vector<Track>& tracks, double clipTime, std::vector<Local>& into,
                std::vector<unsigned char>& touched) const;

    std::shared_ptr<const std::vector<GltfModel::Clip>> clips_;
    std::vector<int> nodeParents_;
    std::vector<std::string> nodeNames_;
    std::string maskedFrom_;  // the upperBodyRoot the bones' flags were set for
    std::vector<Bone> bones_;
    std::map<std::string, std::vector<Track>, std::less<>> tracksByClip_;
    std::unordered_map<const AnimationStateInfo*, const std::vector<Track>*> tracksByState_;
    std::map<std::string, Override, std::less<>> overrides_;
    std::vector<Local> pose_, current_, leaving_;
    std::vector<unsigned char> touchedCurrent_, touchedLeaving_;
    std::vector<Ref<Object>> searched_;  // empty: no search noted
};

}  // namespace lumi::engine
