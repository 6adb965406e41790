#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SkinnedMeshRenderer.h"

#include <string>
#include <vector>

namespace lumi::engine {

class GltfModel;
class Transform;

// Wears a separately loaded skinned model (a clothing piece) on a skeleton already in the
// scene. The model's skinned meshes are made as children of this object, and each one's bones
// are the skeleton's objects of the same names as the model's joints, not the model's own
// joints (which are not made): the piece then moves with her as she is animated. Showing or
// hiding the piece is this object's SetActive. Typically the object is a child of the character
// whose skeleton it wears:
//
//   auto* piece = GameObject::Create("Scarf");
//   piece->transform().SetParent(&lumi->transform(), false);
//   piece->AddComponent<SkinnedAttachment>()->Attach(*GltfModel::Load("wardrobe/scarf.gltf"), lumi->transform());
class SkinnedAttachment : public Component {
public:
    // Replaces whatever an earlier Attach made. Throws ResourceError naming the model's first
    // joint that `skeleton` (searched with everything below it) lacks, or when the model has no
    // skinned mesh; nothing is made then. With `onlyNode` (a node index) only that node's mesh
    // is worn, as a wardrobe wears one piece of a model holding several.
    void Attach(const GltfModel& model, Transform& skeleton, int onlyNode = -1);
    // Removes what Attach made.
    void Detach();

    const std::vector<Ref<SkinnedMeshRenderer>>& renderers() const { return renderers_; }

private:
    std::vector<Ref<SkinnedMeshRenderer>> renderers_;
};

}  // namespace lumi::engine
