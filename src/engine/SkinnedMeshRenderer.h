#pragma once

#include "engine/MeshRenderer.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

#include <glm/mat4x4.hpp>

#include <vector>

namespace lumi::engine {

// A mesh bent by a skeleton and shaped by morph targets. Each vertex's joints index `bones`;
// a bone's skinning matrix is its world matrix times its inverse bind matrix, taken relative to
// this object's transform. `morphWeights` (0..1, one per morph target of the mesh) are set by
// whoever drives the face; the renderer clamps them when it draws.
class SkinnedMeshRenderer : public MeshRenderer {
public:
    std::vector<Ref<GameObject>> bones;
    std::vector<glm::mat4> inverseBindMatrices;  // as long as bones
    std::vector<float> morphWeights;             // as long as mesh->morphs

    // The skinning matrix of each bone (relative to this object), at most `maxJoints` of them and
    // exactly that many: the rest are identity, so a joint index past the bones reads no other
    // mesh's matrix. A lost bone leaves its vertices where they were bound.
    void JointMatrices(std::vector<glm::mat4>& out, std::size_t maxJoints) const;

    // Sets the weight of the morph called `name`; false when the mesh has none of that name.
    bool SetMorphWeight(const std::string& name, float weight) {
        if (!mesh) return false;
        const int index = mesh->MorphIndex(name);
        if (index < 0) return false;
        if (morphWeights.size() < mesh->morphs.size()) morphWeights.resize(mesh->morphs.size(), 0.0f);
        morphWeights[static_cast<std::size_t>(index)] = weight;
        return true;
    }
};

}  // namespace lumi::engine
