/*
 * Translates a ContentModel into a tinygltf model and saves it with its buffer and pictures.
 * Packer appends raw arrays to one shared buffer and returns accessor indices, while Materials
 * finds or adds materials and textures and remembers which pictures were used. Write goes through
 * meshes, nodes, skin and animations in that order, and the order of the Packer calls fixes the
 * layout of the buffer. Mesh, node and joint indices of the ContentModel are carried over
 * unchanged, so entries must be appended in the model's order. The pictures are stored last, after
 * the model itself has been written.
 */
#include "GltfWriter.h"

#include "SpriteGenerator.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <stdexcept>

namespace lumi::contentgen {

namespace {

// Owns no data: it appends to buffer 0 of the model it was given, which must outlive it. The index
// returned by its methods is the accessor's, ready to be stored in a primitive, skin or animation
// sampler.
class Packer {
public:
    explicit Packer(tinygltf::Model& model) : model_(model) { model_.buffers.resize(1); }

    // One buffer view per accessor, each starting on a 4-byte boundary.
    int Add(const void* data, std::size_t bytes, std::size_t count, int componentType, int type, int target,
            std::vector<double> min = {}, std::vector<double> max = {}) {
        // With 10 bytes in the buffer, two zeros are added and the new view starts at offset 12.
        // The padding lies between views and is not counted in a byteLength. glTF wants accessors
        // aligned to their component size, which is at most 4 bytes here.
        auto& buffer = model_.buffers[0].data;
        while (buffer.size() % 4) buffer.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        // Vertex and index data name their GPU target; matrices and animation keys pass -1, as
        // they are bound to neither.
        view.target = target;
        const auto* begin = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), begin, begin + bytes);
        model_.bufferViews.push_back(view);
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size()) - 1;
        accessor.componentType = componentType;
        accessor.count = count;
        accessor.type = type;
        accessor.minValues = std::move(min);
        accessor.maxValues = std::move(max);
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size()) - 1;
    }

    // With `bounds`, takes the smallest and largest value per axis: (1, 5, 0) and (3, 2, 0) give
    // min (1, 2, 0) and max (3, 5, 0). glTF requires these for positions. An empty list gets no
    // bounds, since there is no first value to start from.
    int Vec3(const std::vector<glm::vec3>& values, bool bounds) {
        std::vector<double> min, max;
        if (bounds && !values.empty()) {
            glm::vec3 lo = values[0], hi = values[0];
            for (const auto& v : values) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            min = {lo.x, lo.y, lo.z};
            max = {hi.x, hi.y, hi.z};
        }
        return Add(values.data(), values.size() * sizeof(glm::vec3), values.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, min, max);
    }

private:
    tinygltf::Model& model_;
};

// One material per base colour and picture, one texture and image per picture name.
class Materials {
public:
    explicit Materials(tinygltf::Model& model) : model_(model) {}

    // The material for a mesh, or -1 when it needs none (white, no picture).
    int For(const engine::Mesh& mesh) {
        const engine::MeshTexture* picture = mesh.baseColorTexture.get();
        if (!picture && mesh.baseColor == glm::vec4(1.0f)) return -1;
        // The texture is settled first because its index is part of the key searched for below; -1
        // stands for no picture.
        const int texture = picture ? Texture(*picture) : -1;
        // Exact comparison is enough: the factors were widened from floats, and equal floats widen
        // to equal doubles.
        for (std::size_t i = 0; i < model_.materials.size(); ++i) {
            const auto& pbr = model_.materials[i].pbrMetallicRoughness;
            if (pbr.baseColorTexture.index == texture &&
                pbr.baseColorFactor == std::vector<double>{mesh.baseColor.r, mesh.baseColor.g, mesh.baseColor.b,
                                                           mesh.baseColor.a})
                return static_cast<int>(i);
        }
        tinygltf::Material material;
        // The picture's name without its extension, then the material's index, so that two colours
        // of one picture get different names: "a.png" as third material becomes "a2". A name
        // without a dot is kept whole.
        material.name = picture ? picture->name.substr(0, picture->name.rfind('.')) : "Material";
        material.name += std::to_string(model_.materials.size());
        material.pbrMetallicRoughness.baseColorFactor = {mesh.baseColor.r, mesh.baseColor.g, mesh.baseColor.b,
                                                         mesh.baseColor.a};
        material.pbrMetallicRoughness.baseColorTexture.index = texture;
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = 0.9;
        model_.materials.push_back(material);
        return static_cast<int>(model_.materials.size()) - 1;
    }

    // Every picture used, by name, to be written beside the model.
    const std::vector<const engine::MeshTexture*>& pictures() const { return pictures_; }

private:
    // Pictures are told apart by name alone, so two different pictures must not share one. The
    // position in pictures_ is returned as the texture index, which holds because images, textures
    // and pictures_ grow together here.
    int Texture(const engine::MeshTexture& picture) {
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            if (pictures_[i]->name == picture.name) return static_cast<int>(i);
        // One sampler serves the textures, added with the first picture, so a model without
        // pictures has none.
        if (model_.samplers.empty()) {
            tinygltf::Sampler sampler;  // tiled, filtered, with smaller copies
            sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
            sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST;
            sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
            model_.samplers.push_back(sampler);
        }
        tinygltf::Image image;
        image.uri = picture.name;
        image.mimeType = "image/png";
        model_.images.push_back(image);
        tinygltf::Texture texture;
        texture.sampler = 0;
        texture.source = static_cast<int>(model_.images.size()) - 1;
        model_.textures.push_back(texture);
        // Keeps a pointer, not a copy: the meshes' pictures must live until Write has stored them,
        // which the model passed to Write ensures.
        pictures_.push_back(&picture);
        return static_cast<int>(model_.textures.size()) - 1;
    }

    tinygltf::Model& model_;
    std::vector<const engine::MeshTexture*> pictures_;
};

// Adds one glTF mesh with a single primitive. One call per source mesh keeps the mesh indices
// equal to those that the nodes refer to.
void AddMesh(tinygltf::Model& out, Packer& pack, Materials& materials, const engine::Mesh& mesh) {
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] = pack.Vec3(mesh.positions, true);
    if (!mesh.normals.empty()) primitive.attributes["NORMAL"] = pack.Vec3(mesh.normals, false);
    if (!mesh.uvs.empty())
        primitive.attributes["TEXCOORD_0"] =
            pack.Add(mesh.uvs.data(), mesh.uvs.size() * sizeof(glm::vec2), mesh.uvs.size(),
                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (!mesh.colors.empty())
        primitive.attributes["COLOR_0"] =
            pack.Add(mesh.colors.data(), mesh.colors.size() * sizeof(glm::vec4), mesh.colors.size(),
                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (!mesh.joints.empty()) {
        // glTF takes joint indices as bytes or 16-bit numbers, so they are narrowed here. The
        // accessor counts vertices, not numbers: 3 vertices give 12 numbers, 24 bytes and a count
        // of 3.
        std::vector<std::uint16_t> joints;
        for (const auto& j : mesh.joints)
            for (int k = 0; k < 4; ++k) joints.push_back(static_cast<std::uint16_t>(j[k]));
        primitive.attributes["JOINTS_0"] =
            pack.Add(joints.data(), joints.size() * 2, mesh.joints.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                     TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
        primitive.attributes["WEIGHTS_0"] =
            pack.Add(mesh.weights.data(), mesh.weights.size() * sizeof(glm::vec4), mesh.weights.size(),
                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    // The byte count assumes 32-bit indices, matching the component type given.
    primitive.indices =
        pack.Add(mesh.indices.data(), mesh.indices.size() * 4, mesh.indices.size(),
                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    primitive.material = materials.For(mesh);
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = mesh.name;
    tinygltf::Value::Array names;
    // Targets, names and weights are appended together, so that position i means the same morph in
    // each list. The zero weights make the undeformed shape the default.
    for (const auto& morph : mesh.morphs) {
        primitive.targets.push_back({{"POSITION", pack.Vec3(morph.positionDeltas, true)}});
        names.emplace_back(morph.name);
        gltfMesh.weights.push_back(0.0);
    }
    // The glTF core has no field for morph names; "targetNames" in the mesh's extras is the usual
    // convention that loaders look for.
    if (!names.empty()) {
        tinygltf::Value::Object extras;
        extras["targetNames"] = tinygltf::Value(names);
        gltfMesh.extras = tinygltf::Value(extras);
    }
    gltfMesh.primitives.push_back(primitive);
    out.meshes.push_back(gltfMesh);
}

}  // namespace

std::vector<std::string> GltfWriter::Write(const ContentModel& model, const std::filesystem::path& path) {
    tinygltf::Model out;
    out.asset.version = "2.0";
    out.asset.generator = "lumi-contentgen";
    // The Packer's constructor creates buffer 0, so it must run before the buffer's uri is set
    // below.
    Packer pack(out);
    Materials materials(out);
    out.buffers[0].uri = path.stem().string() + ".bin";

    // The check runs before anything is stored, so a mesh with a picture and a wrong number of
    // texture coordinates leaves no files behind.
    for (const auto& mesh : model.meshes) {
        if (mesh.baseColorTexture && mesh.uvs.size() != mesh.positions.size())
            throw std::runtime_error(path.string() + ": mesh '" + mesh.name + "' has a picture but no texture coordinates");
        AddMesh(out, pack, materials, mesh);
    }

    tinygltf::Scene scene;
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const auto& node = model.nodes[i];
        tinygltf::Node gltfNode;
        gltfNode.name = node.name;
        if (node.translation != glm::vec3(0.0f))
            gltfNode.translation = {node.translation.x, node.translation.y, node.translation.z};
        // glm's constructor takes w first, while glTF stores x, y, z, w. Identity, like a zero
        // translation, is glTF's default and is left out.
        if (node.rotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
            gltfNode.rotation = {node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w};
        gltfNode.mesh = node.mesh;
        if (node.skinned) gltfNode.skin = 0;
        out.nodes.push_back(gltfNode);
        // A parent must come before its children in model.nodes, because its output node is looked
        // up here and must already exist. Nodes with a negative parent become roots of the scene.
        if (node.parent < 0)
            scene.nodes.push_back(static_cast<int>(i));
        else
            out.nodes[static_cast<std::size_t>(node.parent)].children.push_back(static_cast<int>(i));
    }
    out.scenes.push_back(scene);
    out.defaultScene = 0;

    // The matrices must match the joints in number and order, and the first joint is named as the
    // skeleton's root. This is the one skin, hence index 0 for skinned nodes above.
    if (!model.joints.empty()) {
        tinygltf::Skin skin;
        skin.name = "Armature";
        skin.joints = model.joints;
        skin.skeleton = model.joints.front();
        skin.inverseBindMatrices =
            pack.Add(model.inverseBindMatrices.data(), model.inverseBindMatrices.size() * sizeof(glm::mat4),
                     model.inverseBindMatrices.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, -1);
        out.skins.push_back(skin);
    }

    for (const auto& animation : model.animations) {
        tinygltf::Animation gltfAnimation;
        gltfAnimation.name = animation.name;
        for (const auto& channel : animation.channels) {
            tinygltf::AnimationSampler sampler;
            sampler.interpolation = "LINEAR";
            // The first and last times serve as the min and max that glTF requires for key times,
            // so a channel needs at least one key and its times must ascend.
            sampler.input = pack.Add(channel.times.data(), channel.times.size() * 4, channel.times.size(),
                                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, -1, {channel.times.front()},
                                     {channel.times.back()});
            // Channel values are held as vec4 in both cases. A translation drops the fourth number
            // so that the output is packed as VEC3; a rotation goes out whole as x, y, z, w.
            if (channel.translation) {
                std::vector<glm::vec3> values;
                for (const auto& v : channel.values) values.emplace_back(v);
                sampler.output = pack.Add(values.data(), values.size() * sizeof(glm::vec3), values.size(),
                                          TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, -1);
            } else {
                sampler.output = pack.Add(channel.values.data(), channel.values.size() * sizeof(glm::vec4),
                                          channel.values.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, -1);
            }
            gltfAnimation.samplers.push_back(sampler);
            tinygltf::AnimationChannel gltfChannel;
            gltfChannel.sampler = static_cast<int>(gltfAnimation.samplers.size()) - 1;
            gltfChannel.target_node = channel.node;
            gltfChannel.target_path = channel.translation ? "translation" : "rotation";
            gltfAnimation.channels.push_back(gltfChannel);
        }
        out.animations.push_back(gltfAnimation);
    }
    out.buffers[0].name = "data";

    tinygltf::TinyGLTF writer;
    // The flags keep images and buffer outside the JSON, indent it, and choose the text form
    // rather than the binary container.
    if (!writer.WriteGltfSceneToFile(&out, path.string(), false, false, true, false))
        throw std::runtime_error(path.string() + ": cannot be written");
    std::vector<std::string> written;
    for (const engine::MeshTexture* picture : materials.pictures()) {
        SpriteGenerator::WritePng(path.parent_path() / picture->name, picture->width, picture->height, picture->rgba);
        written.push_back(picture->name);
    }
    return written;
}

}  // namespace lumi::contentgen
