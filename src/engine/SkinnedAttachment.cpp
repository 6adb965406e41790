/*
 * Dresses an existing skeleton in a model's skinned meshes by matching joints to scene objects by
 * name. Attach works in two passes: the first resolves and checks every mesh without touching the
 * scene, the second removes the old piece and creates one child object with a renderer for each
 * mesh. The renderers are remembered so that Detach can destroy their objects later.
 */
#include "engine/SkinnedAttachment.h"

#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/Resources.h"

#include <map>

namespace lumi::engine {

namespace {
// The first object of each name in the skeleton, depth first.
void Collect(Transform& t, std::map<std::string, GameObject*, std::less<>>& byName) {
    // emplace keeps the entry already there, so a parent wins over a descendant of the same name,
    // and an earlier branch over a later one.
    byName.emplace(t.gameObject()->name, t.gameObject());
    for (Transform* child : t.children()) Collect(*child, byName);
}
}  // namespace

void SkinnedAttachment::Attach(const GltfModel& model, Transform& skeleton, int onlyNode) {
    const auto& nodes = model.nodes();
    if (onlyNode >= static_cast<int>(nodes.size()))
        throw ResourceError("the model has no node " + std::to_string(onlyNode));
    if (onlyNode >= 0 && (nodes[static_cast<std::size_t>(onlyNode)].mesh < 0 ||
                          nodes[static_cast<std::size_t>(onlyNode)].skin < 0))
        throw ResourceError("'" + nodes[static_cast<std::size_t>(onlyNode)].name + "' is no skinned mesh");
    std::map<std::string, GameObject*, std::less<>> bones;
    Collect(skeleton, bones);
    // Every joint is checked before anything is made, so a bad piece leaves no half of itself.
    struct Wear {
        const GltfModel::Node* node;
        std::vector<GameObject*> bones;
    };
    std::vector<Wear> worn;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const GltfModel::Node& node = nodes[n];
        if (node.mesh < 0 || node.skin < 0 || (onlyNode >= 0 && n != static_cast<std::size_t>(onlyNode))) continue;
        const auto& skin = model.skins()[static_cast<std::size_t>(node.skin)];
        Wear wear{&node, {}};
        // Bones are gathered in the skin's joint order, because the vertices' joint indices and
        // the inverse bind matrices both count in that order.
        for (int joint : skin.joints) {
            const std::string& name = model.nodes()[static_cast<std::size_t>(joint)].name;
            auto found = bones.find(name);
            if (found == bones.end())
                throw ResourceError("the skeleton of '" + skeleton.gameObject()->name + "' has no bone '" + name +
                                    "' for '" + node.name + "'");
            wear.bones.push_back(found->second);
        }
        const auto& mesh = model.meshes()[static_cast<std::size_t>(node.mesh)];
        // All four joint slots of each vertex are checked, whatever their weights: with 20 joints,
        // index 19 passes and 20 throws.
        for (const auto& joints : mesh->joints)
            for (int k = 0; k < 4; ++k)
                if (joints[k] >= skin.joints.size())
                    throw ResourceError("'" + node.name + "' uses joint " + std::to_string(joints[k]) +
                                        " of a skin with " + std::to_string(skin.joints.size()));
        worn.push_back(std::move(wear));
    }
    if (worn.empty()) throw ResourceError("the model has no skinned mesh to wear");
    // Detaching only after all checks have passed means a refused model leaves the piece worn
    // before in place.
    Detach();
    for (const Wear& wear : worn) {
        auto* object = GameObject::Create(wear.node->name);
        object->transform().SetParent(&transform(), false);
        auto* renderer = object->AddComponent<SkinnedMeshRenderer>();
        renderer->mesh = model.meshes()[static_cast<std::size_t>(wear.node->mesh)];
        renderer->inverseBindMatrices = model.skins()[static_cast<std::size_t>(wear.node->skin)].inverseBindMatrices;
        renderer->morphWeights.assign(renderer->mesh->morphs.size(), 0.0f);
        for (GameObject* bone : wear.bones) renderer->bones.emplace_back(bone);
        renderers_.emplace_back(renderer);
    }
}

void SkinnedAttachment::Detach() {
    // A renderer that is already gone yields null here and is skipped.
    for (auto& renderer : renderers_)
        if (auto* r = renderer.Get()) Object::Destroy(r->gameObject());
    renderers_.clear();
}

}  // namespace lumi::engine
