#pragma once

#include "engine/Mesh.h"
#include "engine/Resources.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::engine {

class GameObject;
class Transform;

// A glTF 2.0 model (.gltf with its buffers, or .glb) as engine data: the node tree, one Mesh per
// glTF mesh (its first triangle primitive), the skins and the animations.
// A mesh node may come with a reduced twin, "NAME_Reduced", that the lowest quality draws. Instantiating it makes
// GameObjects for its nodes, with MeshRenderer or SkinnedMeshRenderer components whose bones
// are the instantiated joint objects.
class GltfModel {
public:
    struct Node {
        std::string name;
        int parent = -1;
        std::vector<int> children;
        glm::vec3 translation{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        int mesh = -1;
        int skin = -1;
        // A mesh node "NAME_Reduced" beside a mesh node "NAME" is its reduced mesh for the lowest
        // quality: it is not made as an object of its own, but drawn in NAME's place.
        int reducedMesh = -1;
        bool reduction = false;
    };
    struct Skin {
        std::string name;
        std::vector<int> joints;  // node indices
        std::vector<glm::mat4> inverseBindMatrices;
    };
    struct Channel {
        enum class Path { Translation, Rotation, Scale, Weights };
        int node = -1;
        Path path = Path::Rotation;
        std::vector<float> times;
        std::vector<glm::vec4> values;  // xyz for translation and scale, xyzw for rotation
    };
    struct Clip {
        std::string name;
        float length = 0.0f;  // the last key time of its channels
        std::vector<Channel> channels;
    };

    // Throws ResourceError naming the file for a file that cannot be read or is not valid glTF.
    static GltfModel LoadFile(const std::filesystem::path& path);
    // Loads a model under the resources root once per engine run; later calls share it, so its
    // meshes keep their ids and are uploaded once.
    static std::shared_ptr<const GltfModel> Load(std::string_view relativePath);

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<std::shared_ptr<const Mesh>>& meshes() const { return meshes_; }
    const std::vector<Skin>& skins() const { return skins_; }
    const std::vector<Clip>& clips() const { return *clips_; }
    // The clips as a share that outlives the model (a SkeletonPose samples them).
    std::shared_ptr<const std::vector<Clip>> sharedClips() const { return clips_; }
    const std::vector<int>& roots() const { return roots_; }

    int FindNode(std::string_view name) const;
    const Clip* FindClip(std::string_view name) const;
    // The mesh on the node called `name`, or none.
    std::shared_ptr<const Mesh> MeshOf(std::string_view name) const;

    // Creates objects for `nodes` and everything below them (every root when empty) under
    // `parent`; a node's object is indexed by its node index in the result (null where not made).
    // A model with clips gets a SkeletonPose bound to the objects made, on `parent`'s object (or
    // the first object made without a parent), so an Animator there or above poses it.
    // Throws ResourceError when a skinned node's joints are not all among the objects made.
    std::vector<GameObject*> Instantiate(Transform* parent, const std::vector<int>& nodes = {}) const;
    // Puts the mesh of node `node` on `object` (a MeshRenderer; unskinned) and instantiates the
    // node's children under it: for objects placed by a layout rather than by the model.
    void AttachTo(GameObject& object, int node) const;

private:
    std::string source_;
    std::vector<Node> nodes_;
    std::vector<std::shared_ptr<const Mesh>> meshes_;
    std::vector<Skin> skins_;
    std::shared_ptr<const std::vector<Clip>> clips_ = std::make_shared<const std::vector<Clip>>();
    std::vector<int> roots_;
};

}  // namespace lumi::engine
