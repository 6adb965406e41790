/*
 * Computes the matrices that bend a mesh to the current positions of its bones, expressed in the
 * renderer's own object space.
 */
#include "engine/SkinnedMeshRenderer.h"

#include "engine/GameObject.h"

#include <algorithm>

namespace lumi::engine {

void SkinnedMeshRenderer::JointMatrices(std::vector<glm::mat4>& out, std::size_t maxJoints) const {
    out.assign(maxJoints, glm::mat4(1.0f));
    const glm::mat4 toObject = glm::inverse(transform().LocalToWorld());
    const std::size_t count = std::min(bones.size(), maxJoints);
    for (std::size_t b = 0; b < count; ++b) {
        GameObject* bone = bones[b].Get();
        if (!bone) continue;
        const glm::mat4 inverseBind = b < inverseBindMatrices.size() ? inverseBindMatrices[b] : glm::mat4(1.0f);
        // Read right to left: from the bind pose into the bone's space, out to the world, then
        // into this object's space.
        out[b] = toObject * bone->transform().LocalToWorld() * inverseBind;
    }
}

}  // namespace lumi::engine
