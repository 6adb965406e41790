/*
 * Turns a glTF file into meshes, nodes, skins and clips, and turns those into game objects on
 * request. LoadFile parses with tinygltf, copies accessor data out through Reader and Pictures,
 * and checks indices as it goes, so that later code can index the stored arrays directly. Load
 * puts a cache, kept in the engine's run state, in front of it. Instantiate walks the node tree
 * first and binds skins and clips afterwards, because both refer to nodes by index and need the
 * finished table of objects. Bad data is reported as ResourceError.
 */
#include "engine/GltfModel.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SkeletonPose.h"
#include "engine/SkinnedMeshRenderer.h"

// tinygltf's own image decoding is left out: base-colour pictures are read here with a private
// copy of stb_image, only for the images a material uses.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <map>

namespace lumi::engine {

namespace {

// The models loaded in this run, by resource path.
struct LoadedModels {
    // The transparent comparator std::less<> lets Load look up a string_view without building a
    // std::string for it.
    std::map<std::string, std::shared_ptr<const GltfModel>, std::less<>> byPath;
};

// Copies accessor data out of the parsed model as flat arrays, with type and bounds checks on the
// way. It holds references to the model and the source path, so both must outlive it and stay
// where they are; in LoadFile they are locals of the same call.
class Reader {
public:
    Reader(const tinygltf::Model& model, const std::string& source) : model_(model), source_(source) {}

    const std::string& Source() const { return source_; }
    // Being noreturn, it lets callers test an index and use it on the next line without a return
    // in between.
    [[noreturn]] void Fail(const std::string& reason) const { throw ResourceError(source_ + ": " + reason); }

    // An index of -1 is how tinygltf marks an absent reference, so it fails here together with
    // indices past the end. Sparse accessors are refused because their overrides live outside the
    // main buffer view, and reading just that view would give wrong values.
    const tinygltf::Accessor& Accessor(int index, const char* what) const {
        if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size())
            Fail(std::string(what) + ": no accessor " + std::to_string(index));
        const auto& accessor = model_.accessors[static_cast<std::size_t>(index)];
        if (accessor.sparse.isSparse) Fail(std::string(what) + ": sparse accessors are not supported");
        return accessor;
    }

    // Every element of an accessor as `components` floats, normalised integers scaled to 0..1.
    std::vector<float> Floats(int index, int components, const char* what) const {
        const auto& accessor = Accessor(index, what);
        if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type)) != components)
            Fail(std::string(what) + ": expected " + std::to_string(components) + " components");
        std::vector<float> out(accessor.count * static_cast<std::size_t>(components));
        // Visit hands over one component at a time as a raw byte pointer; this lambda decodes it.
        // Multi-byte values go through memcpy because the pointer comes from a byte buffer and
        // need not be treated as an aligned float or integer.
        Visit(accessor, components, what, [&](std::size_t element, int c, const unsigned char* p) {
            float v = 0.0f;
            switch (accessor.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    std::memcpy(&v, p, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    // A normalised byte of 51 becomes 51 / 255 = 0.2, while without the flag it
                    // stays 51.0.
                    v = static_cast<float>(*p) / (accessor.normalized ? 255.0f : 1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s;
                    std::memcpy(&s, p, 2);
                    v = static_cast<float>(s) / (accessor.normalized ? 65535.0f : 1.0f);
                    break;
                }
                // Signed bytes and shorts end up here too, as do 32-bit integers, so for instance
                // rotation keys stored as normalised shorts make the load fail.
                default:
                    Fail(std::string(what) + ": unsupported component type " + std::to_string(accessor.componentType));
            }
            // The output is flat and tightly packed whatever the stride of the source: component 1
            // of element 2 in a three-component accessor lands at 2 * 3 + 1 = 7.
            out[element * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
        });
        return out;
    }

    // The integer counterpart of Floats, used for joint numbers and vertex indices. Narrower types
    // are widened to 32 bits unscaled, and floats are refused rather than rounded.
    std::vector<std::uint32_t> UInts(int index, int components, const char* what) const {
        const auto& accessor = Accessor(index, what);
        if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type)) != components)
            Fail(std::string(what) + ": expected " + std::to_string(components) + " components");
        std::vector<std::uint32_t> out(accessor.count * static_cast<std::size_t>(components));
        Visit(accessor, components, what, [&](std::size_t element, int c, const unsigned char* p) {
            std::uint32_t v = 0;
            switch (accessor.componentType) {
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    v = *p;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s;
                    std::memcpy(&s, p, 2);
                    v = s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                    std::memcpy(&v, p, 4);
                    break;
                default:
                    Fail(std::string(what) + ": expected unsigned integers");
            }
            out[element * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
        });
        return out;
    }

private:
    // Resolves accessor, buffer view and buffer in turn, then calls `each` with the element
    // number, component number and address of the component. The range is checked once before the
    // loop, so the callbacks need no bounds checks of their own. An accessor without a buffer view
    // is an error here.
    template <typename F>
    void Visit(const tinygltf::Accessor& accessor, int components, const char* what, F&& each) const {
        if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model_.bufferViews.size())
            Fail(std::string(what) + ": accessor without a buffer view");
        const auto& view = model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
            Fail(std::string(what) + ": buffer view without a buffer");
        const auto& buffer = model_.buffers[static_cast<std::size_t>(view.buffer)].data;
        const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
        // The stride is in bytes; when the view gives none, tinygltf returns the packed element
        // size. Interleaved vertex data has a stride larger than the element.
        const int stride = accessor.ByteStride(view);
        if (componentSize <= 0 || stride <= 0) Fail(std::string(what) + ": bad component type or stride");
        const std::size_t start = view.byteOffset + accessor.byteOffset;
        const std::size_t element = static_cast<std::size_t>(componentSize) * static_cast<std::size_t>(components);
        // With a count of zero, count - 1 would wrap round to a huge unsigned number, so an empty
        // accessor skips the check and the loop below does nothing.
        if (accessor.count > 0) {
            // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes
            // with stride 16 from offset 0 end at 2 * 16 + 12 = 44, not 48. The end is held
            // against the view as well as the buffer, so an accessor cannot run on into a
            // neighbouring view's data.
            const std::size_t end = start + (accessor.count - 1) * static_cast<std::size_t>(stride) + element;
            if (end > buffer.size() || end > view.byteOffset + view.byteLength)
                Fail(std::string(what) + ": accessor runs past its buffer");
        }
        for (std::size_t i = 0; i < accessor.count; ++i)
            for (int c = 0; c < components; ++c)
                each(i, c,
                     buffer.data() + start + i * static_cast<std::size_t>(stride) +
                         static_cast<std::size_t>(c * componentSize));
    }

    const tinygltf::Model& model_;
    const std::string& source_;
};

// Packs a flat array into glm vectors, V::length() floats to a vector: 12 floats make four vec3 or
// three vec4. The component count asked of Reader must match V, otherwise values would shift from
// one vector into the next; a leftover tail would be dropped by the division.
template <typename V>
std::vector<V> Group(const std::vector<float>& flat) {
    constexpr int n = V::length();
    std::vector<V> out(flat.size() / n);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < n; ++c) out[i][c] = flat[i * n + static_cast<std::size_t>(c)];
    return out;
}

// The pictures the materials use, each read once per model from the file beside it.
class Pictures {
public:
    // Keeps references to the model and the reader, so it must not outlive them. The directory is
    // the model file's own folder, against which image names are resolved.
    Pictures(const tinygltf::Model& model, const Reader& read, std::filesystem::path directory)
        : model_(model), read_(read), directory_(std::move(directory)) {}

    // The base colour of a material: its factor and its picture (null when it has none).
    void BaseColor(int materialIndex, Mesh& mesh) {
        // A primitive without a material keeps the defaults that Mesh starts with.
        if (materialIndex < 0) return;
        if (static_cast<std::size_t>(materialIndex) >= model_.materials.size())
            read_.Fail("mesh '" + mesh.name + "': no material " + std::to_string(materialIndex));
        const auto& pbr = model_.materials[static_cast<std::size_t>(materialIndex)].pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            mesh.baseColor = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2],
                              pbr.baseColorFactor[3]};
        const int texture = pbr.baseColorTexture.index;
        if (texture < 0) return;
        if (static_cast<std::size_t>(texture) >= model_.textures.size())
            read_.Fail("mesh '" + mesh.name + "': no texture " + std::to_string(texture));
        // ReadMesh stores one set of texture coordinates, so a picture mapped through another set
        // would be drawn with the wrong ones.
        if (pbr.baseColorTexture.texCoord != 0)
            read_.Fail("mesh '" + mesh.name + "': only TEXCOORD_0 is supported for the base colour");
        mesh.baseColorTexture = Image(model_.textures[static_cast<std::size_t>(texture)].source);
    }

private:
    std::shared_ptr<const MeshTexture> Image(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= model_.images.size())
            read_.Fail("no image " + std::to_string(index));
        // The stored pointer may be null, which means an earlier attempt failed. Returning it
        // keeps the file from being tried, and the warning logged, again for the next material
        // that uses it.
        if (auto found = byIndex_.find(index); found != byIndex_.end()) return found->second;
        const auto& image = model_.images[static_cast<std::size_t>(index)];
        // An empty uri means the picture is embedded in a buffer view, and a colon marks a data:
        // URI or another scheme. Neither names a file that can be joined to the directory.
        if (image.uri.empty() || image.uri.find(':') != std::string::npos)
            read_.Fail("image " + std::to_string(index) + ": only files beside the model are supported");
        const std::filesystem::path file = directory_ / image.uri;
        int width = 0, height = 0, channels = 0;
        // The final 4 makes stb_image deliver RGBA whatever the file holds, and `channels`
        // receives the file's own count, which is not used. That is why the copy below takes width
        // * height * 4 bytes, such as 24 for a 2 by 3 picture.
        stbi_uc* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
        if (!pixels) {
            // The shape is still worth drawing: in its colours alone.
            Log::Warning(read_.Source() + ": image '" + image.uri + "' cannot be read (" + stbi_failure_reason() +
                         "): drawn without it");
            byIndex_.emplace(index, nullptr);
            return nullptr;
        }
        auto texture = std::make_shared<MeshTexture>();
        texture->name = image.uri;
        texture->width = width;
        texture->height = height;
        texture->rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
        stbi_image_free(pixels);
        byIndex_.emplace(index, texture);
        return texture;
    }

    const tinygltf::Model& model_;
    const Reader& read_;
    std::filesystem::path directory_;
    std::map<int, std::shared_ptr<const MeshTexture>> byIndex_;
};

// Converts the first triangle primitive of a glTF mesh; further primitives are ignored. Attributes
// are read first and compared with the number of positions afterwards, so that one vertex index is
// valid for every array that is not empty.
Mesh ReadMesh(const tinygltf::Mesh& gltfMesh, const Reader& read, Pictures& pictures) {
    Mesh mesh;
    mesh.name = gltfMesh.name;
    auto primitive = std::find_if(gltfMesh.primitives.begin(), gltfMesh.primitives.end(),
                                  [](const tinygltf::Primitive& p) { return p.mode == TINYGLTF_MODE_TRIANGLES; });
    if (primitive == gltfMesh.primitives.end()) read.Fail("mesh '" + mesh.name + "' has no triangles");
    // Gives -1 for an attribute the primitive lacks, so presence can be tested with a plain
    // comparison.
    auto attribute = [&](const char* name) {
        auto found = primitive->attributes.find(name);
        return found == primitive->attributes.end() ? -1 : found->second;
    };
    if (attribute("POSITION") < 0) read.Fail("mesh '" + mesh.name + "' has no positions");
    mesh.positions = Group<glm::vec3>(read.Floats(attribute("POSITION"), 3, "POSITION"));
    const std::size_t count = mesh.positions.size();
    auto same = [&](std::size_t n, const char* what) {
        if (n != count) read.Fail("mesh '" + mesh.name + "': " + what + " is not as long as POSITION");
    };
    if (attribute("NORMAL") >= 0) mesh.normals = Group<glm::vec3>(read.Floats(attribute("NORMAL"), 3, "NORMAL"));
    if (attribute("TEXCOORD_0") >= 0)
        mesh.uvs = Group<glm::vec2>(read.Floats(attribute("TEXCOORD_0"), 2, "TEXCOORD_0"));
    if (int colors = attribute("COLOR_0"); colors >= 0) {
        // COLOR_0 may be RGB or RGBA. The type has to be looked at first because Floats insists on
        // an exact component count; RGB colours get an alpha of 1.
        if (read.Accessor(colors, "COLOR_0").type == TINYGLTF_TYPE_VEC3) {
            for (const auto& c : Group<glm::vec3>(read.Floats(colors, 3, "COLOR_0"))) mesh.colors.emplace_back(c, 1.0f);
        } else {
            mesh.colors = Group<glm::vec4>(read.Floats(colors, 4, "COLOR_0"));
        }
    }
    // Weights are read only along with joints, since they mean nothing without them. Each vertex
    // takes four joint numbers, which index the skin's joint list and not the node list; their
    // range is checked in Instantiate, where mesh and skin come together.
    if (attribute("JOINTS_0") >= 0) {
        const auto flat = read.UInts(attribute("JOINTS_0"), 4, "JOINTS_0");
        for (std::size_t i = 0; i + 3 < flat.size(); i += 4)
            mesh.joints.emplace_back(flat[i], flat[i + 1], flat[i + 2], flat[i + 3]);
        if (attribute("WEIGHTS_0") < 0) read.Fail("mesh '" + mesh.name + "' has joints but no weights");
        mesh.weights = Group<glm::vec4>(read.Floats(attribute("WEIGHTS_0"), 4, "WEIGHTS_0"));
    }
    if (!mesh.normals.empty()) same(mesh.normals.size(), "NORMAL");
    if (!mesh.uvs.empty()) same(mesh.uvs.size(), "TEXCOORD_0");
    if (!mesh.colors.empty()) same(mesh.colors.size(), "COLOR_0");
    if (!mesh.joints.empty()) {
        same(mesh.joints.size(), "JOINTS_0");
        same(mesh.weights.size(), "WEIGHTS_0");
    }
    if (primitive->indices >= 0) {
        mesh.indices = read.UInts(primitive->indices, 1, "indices");
    } else {
        // Without an index accessor the vertices are taken in order, three to a triangle. Writing
        // out 0, 1, 2 and so on means users of Mesh meet one form only; 5 such vertices fail the
        // next check, as 5 % 3 is 2.
        for (std::uint32_t i = 0; i < count; ++i) mesh.indices.push_back(i);
    }
    if (mesh.indices.size() % 3) read.Fail("mesh '" + mesh.name + "': index count is not a multiple of 3");
    pictures.BaseColor(primitive->material, mesh);
    if (mesh.baseColorTexture && mesh.uvs.empty())
        read.Fail("mesh '" + mesh.name + "' has a base-colour texture but no TEXCOORD_0");
    // Checked after both ways of filling the list, so the indices of a finished mesh are known to
    // lie below the position count.
    for (auto index : mesh.indices)
        if (index >= count) read.Fail("mesh '" + mesh.name + "': index " + std::to_string(index) + " out of range");

    // Target names are a common convention in the mesh's extras, not a core glTF field, so nothing
    // about them is taken for granted. An entry that is not a string is kept as an empty name to
    // hold its place: a list of "smile" and 7 gives the targets "smile" and "morph1".
    std::vector<std::string> names;
    if (gltfMesh.extras.Has("targetNames")) {
        const auto& list = gltfMesh.extras.Get("targetNames");
        for (std::size_t i = 0; list.IsArray() && i < list.ArrayLen(); ++i)
            names.push_back(list.Get(static_cast<int>(i)).IsString() ? list.Get(static_cast<int>(i)).Get<std::string>()
                                                                     : "");
    }
    for (std::size_t t = 0; t < primitive->targets.size(); ++t) {
        Mesh::MorphTarget target;
        target.name = t < names.size() && !names[t].empty() ? names[t] : "morph" + std::to_string(t);
        const auto& attributes = primitive->targets[t];
        if (auto p = attributes.find("POSITION"); p != attributes.end()) {
            target.positionDeltas = Group<glm::vec3>(read.Floats(p->second, 3, "morph POSITION"));
            same(target.positionDeltas.size(), "a morph target");
        } else {
            // A target that moves no positions still gets one zero delta per vertex, so
            // positionDeltas has the same length as the mesh's positions. normalDeltas, in
            // contrast, stays empty when the target has none.
            target.positionDeltas.assign(count, glm::vec3(0.0f));
        }
        if (auto n = attributes.find("NORMAL"); n != attributes.end()) {
            target.normalDeltas = Group<glm::vec3>(read.Floats(n->second, 3, "morph NORMAL"));
            same(target.normalDeltas.size(), "a morph target's normals");
        }
        mesh.morphs.push_back(std::move(target));
    }
    return mesh;
}

// Stands in for tinygltf's image decoder. Returning true reports the picture as handled, so
// parsing goes on; Pictures reads the pixels later if a material asks for them.
bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

}  // namespace

// The order of the stages matters: meshes come before nodes, whose mesh indices are checked
// against them, and skins and clips come last because they name nodes. A failure at any stage
// throws, so no partly filled model is returned.
GltfModel GltfModel::LoadFile(const std::filesystem::path& path) {
    GltfModel result;
    result.source_ = path.string();
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(NoImages, nullptr);
    std::string error, warning;
    std::error_code ec;
    // The error_code overload does not throw. A path that cannot be examined yields false and is
    // reported like a missing file.
    if (!std::filesystem::is_regular_file(path, ec)) throw ResourceError(result.source_ + ": no such file");
    const bool binary = path.extension() == ".glb";
    const bool ok = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path.string())
                           : loader.LoadASCIIFromFile(&model, &error, &warning, path.string());
    if (!ok) throw ResourceError(result.source_ + ": not a readable glTF file: " + (error.empty() ? warning : error));
    const Reader read(model, result.source_);
    Pictures pictures(model, read, path.parent_path());

    // Meshes are converted one for one and in order, so a glTF mesh index is also an index into
    // meshes_. They share one Pictures, so a texture used by several meshes is a single object.
    for (const auto& gltfMesh : model.meshes)
        result.meshes_.push_back(std::make_shared<const Mesh>(ReadMesh(gltfMesh, read, pictures)));

    const int nodeCount = static_cast<int>(model.nodes.size());
    // Sized in full before the loop because a node writes the parent of its children, which may
    // come later in the file. When such a child has its turn, its `parent` must be left alone.
    result.nodes_.resize(model.nodes.size());
    for (int i = 0; i < nodeCount; ++i) {
        const auto& in = model.nodes[static_cast<std::size_t>(i)];
        Node& node = result.nodes_[static_cast<std::size_t>(i)];
        node.name = in.name.empty() ? "Node" + std::to_string(i) : in.name;
        if (in.matrix.size() == 16) read.Fail("node '" + node.name + "': matrix transforms are not supported");
        if (in.translation.size() == 3) node.translation = {in.translation[0], in.translation[1], in.translation[2]};
        // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w first. A
        // quarter turn about z, stored as (0, 0, 0.707, 0.707), becomes quat(0.707, 0, 0, 0.707).
        if (in.rotation.size() == 4)
            node.rotation =
                glm::normalize(glm::quat(static_cast<float>(in.rotation[3]), static_cast<float>(in.rotation[0]),
                                         static_cast<float>(in.rotation[1]), static_cast<float>(in.rotation[2])));
        if (in.scale.size() == 3) node.scale = {in.scale[0], in.scale[1], in.scale[2]};
        if (in.mesh >= static_cast<int>(result.meshes_.size())) read.Fail("node '" + node.name + "': no such mesh");
        if (in.skin >= static_cast<int>(model.skins.size())) read.Fail("node '" + node.name + "': no such skin");
        node.mesh = in.mesh;
        // A skin on a node without a mesh has nothing to deform and is dropped.
        node.skin = in.mesh >= 0 ? in.skin : -1;
        for (int child : in.children) {
            // A child whose parent is already set was claimed by another node or listed twice.
            // Refusing it keeps to one parent per node, which the walk up to the root below
            // depends on.
            if (child < 0 || child >= nodeCount || child == i ||
                result.nodes_[static_cast<std::size_t>(child)].parent >= 0)
                read.Fail("node '" + node.name + "': bad child " + std::to_string(child));
            node.children.push_back(child);
            result.nodes_[static_cast<std::size_t>(child)].parent = i;
        }
    }
    // Pairs "Lamp" with "Lamp_Reduced" once names, meshes and skins are known for the whole node
    // list. Both must have a mesh and the same skin index, as the reduced mesh is drawn with the
    // full node's bones. An unpaired "_Reduced" node remains an ordinary node.
    for (Node& node : result.nodes_) {
        if (node.mesh < 0) continue;
        const int twin = result.FindNode(node.name + "_Reduced");
        if (twin < 0) continue;
        Node& reduced = result.nodes_[static_cast<std::size_t>(twin)];
        if (reduced.mesh < 0 || reduced.skin != node.skin) continue;
        node.reducedMesh = reduced.mesh;
        reduced.reduction = true;
    }
    // A cycle leaves nodes with parents but no way up to a root.
    for (int i = 0; i < nodeCount; ++i) {
        // A valid way up passes at most nodeCount nodes. With three nodes in a ring, the fourth
        // step exceeds 3 and fails. Instantiate relies on this, since it follows children without
        // remembering where it has been.
        int steps = 0;
        for (int n = i; n >= 0; n = result.nodes_[static_cast<std::size_t>(n)].parent)
            if (++steps > nodeCount) read.Fail("the node tree has a cycle");
        if (result.nodes_[static_cast<std::size_t>(i)].parent < 0) result.roots_.push_back(i);
    }

    for (const auto& in : model.skins) {
        Skin skin;
        skin.name = in.name;
        for (int joint : in.joints) {
            if (joint < 0 || joint >= nodeCount)
                read.Fail("skin '" + in.name + "': bad joint " + std::to_string(joint));
            skin.joints.push_back(joint);
        }
        if (in.inverseBindMatrices >= 0) {
            const auto flat = read.Floats(in.inverseBindMatrices, 16, "inverseBindMatrices");
            // Sixteen floats make one matrix. glTF and glm both store matrices by column, so the
            // values are copied without transposing.
            for (std::size_t i = 0; i + 15 < flat.size(); i += 16)
                skin.inverseBindMatrices.push_back(glm::make_mat4(&flat[i]));
        } else {
            // glTF lets the matrices be left out, which stands for identity.
            skin.inverseBindMatrices.assign(skin.joints.size(), glm::mat4(1.0f));
        }
        // Joints and matrices are parallel lists, matched by position.
        if (skin.inverseBindMatrices.size() != skin.joints.size())
            read.Fail("skin '" + in.name + "': inverse bind matrices do not match its joints");
        result.skins_.push_back(std::move(skin));
    }
    std::vector<Clip> clips;
    for (const auto& in : model.animations) {
        Clip clip;
        clip.name = in.name;
        for (const auto& channel : in.channels) {
            if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= in.samplers.size())
                read.Fail("animation '" + in.name + "': bad sampler");
            if (channel.target_node < 0 || channel.target_node >= nodeCount)
                read.Fail("animation '" + in.name + "': bad node");
            const auto& sampler = in.samplers[static_cast<std::size_t>(channel.sampler)];
            Channel out;
            out.node = channel.target_node;
            int components = 3;
            if (channel.target_path == "rotation") {
                out.path = Channel::Path::Rotation;
                components = 4;
            } else if (channel.target_path == "translation") {
                out.path = Channel::Path::Translation;
            } else if (channel.target_path == "scale") {
                out.path = Channel::Path::Scale;
            } else {
                continue;  // morph weight tracks: the face is driven by the character, not by clips
            }
            out.times = read.Floats(sampler.input, 1, "animation input");
            const auto values = read.Floats(sampler.output, components, "animation output");
            for (std::size_t i = 0; i + static_cast<std::size_t>(components) <= values.size();
                 i += static_cast<std::size_t>(components))
                out.values.emplace_back(values[i], values[i + 1], values[i + 2],
                                        components == 4 ? values[i + 3] : 0.0f);
            // A cubic spline stores three entries per key: in-tangent, value and out-tangent. Two
            // keys therefore need 6 values, against 2 for the other modes.
            const std::size_t keys = sampler.interpolation == "CUBICSPLINE" ? out.times.size() * 3 : out.times.size();
            if (out.values.size() != keys) read.Fail("animation '" + in.name + "': keys and values differ in count");
            // The clip lasts as long as its longest stored channel: channels ending at 1.2 and 2.0
            // give 2.0. Skipped weight tracks do not count.
            for (float t : out.times) clip.length = std::max(clip.length, t);
            clip.channels.push_back(std::move(out));
        }
        clips.push_back(std::move(clip));
    }
    result.clips_ = std::make_shared<const std::vector<Clip>>(std::move(clips));
    return result;
}

// The cache key is the path exactly as given. A model is stored only after LoadFile succeeds, so a
// failed load is tried again on the next call.
std::shared_ptr<const GltfModel> GltfModel::Load(std::string_view relativePath) {
    if (!Resources::IsSafeName(relativePath))
        throw ResourceError("model path '" + std::string(relativePath) + "' leaves the resources folder");
    auto& loaded = Engine::Current().RunState<LoadedModels>();
    if (auto found = loaded.byPath.find(relativePath); found != loaded.byPath.end()) return found->second;
    const auto slash = relativePath.find_last_of('/');
    // "props/lamp.glb" splits into folder "props" and name "lamp.glb"; a path without a slash has
    // an empty folder.
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : relativePath.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    auto model = std::make_shared<const GltfModel>(LoadFile(Resources::PathInFolder(folder, name)));
    loaded.byPath.emplace(std::string(relativePath), model);
    return model;
}

// Searches in file order, so the first of several nodes with the same name wins; -1 means none.
int GltfModel::FindNode(std::string_view name) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer refers into the shared clip list and stays valid as long as that list does. Null
// means no clip has this name.
const GltfModel::Clip* GltfModel::FindClip(std::string_view name) const {
    for (const Clip& clip : *clips_)
        if (clip.name == name) return &clip;
    return nullptr;
}

std::shared_ptr<const Mesh> GltfModel::MeshOf(std::string_view name) const {
    const int node = FindNode(name);
    if (node < 0 || nodes_[static_cast<std::size_t>(node)].mesh < 0) return nullptr;
    return meshes_[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(node)].mesh)];
}

std::vector<GameObject*> GltfModel::Instantiate(Transform* parent, const std::vector<int>& nodes) const {
    std::vector<GameObject*> made(nodes_.size(), nullptr);
    std::vector<int> pending = nodes.empty() ? roots_ : nodes;
    std::vector<std::pair<int, Transform*>> stack;
    for (int n : pending) {
        // The requested indices are checked before the first object is created, so a bad one
        // leaves nothing behind in the scene.
        if (n < 0 || static_cast<std::size_t>(n) >= nodes_.size())
            throw ResourceError(source_ + ": no node " + std::to_string(n));
        stack.push_back({n, parent});
    }
    std::vector<int> skinned;
    // In file order, so objects come out the same way every time.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        auto [index, under] = stack.back();
        stack.pop_back();
        const Node& node = nodes_[static_cast<std::size_t>(index)];
        // Skipping the node also skips whatever hangs below it, and its entry in `made` stays
        // null.
        if (node.reduction) continue;  // drawn through its full twin
        auto* object = GameObject::Create(node.name);
        if (under) object->transform().SetParent(under, false);
        // Set after SetParent, so the node's own values are the ones that remain.
        object->transform().localPosition = node.translation;
        object->transform().localRotation = node.rotation;
        object->transform().localScale = node.scale;
        made[static_cast<std::size_t>(index)] = object;
        if (node.mesh >= 0) {
            if (node.skin >= 0)
                skinned.push_back(index);
            else
                object->AddComponent<MeshRenderer>()->mesh = meshes_[static_cast<std::size_t>(node.mesh)];
            if (node.reducedMesh >= 0)
                if (auto* renderer = object->GetComponent<MeshRenderer>(); renderer && node.skin < 0)
                    renderer->reducedMesh = meshes_[static_cast<std::size_t>(node.reducedMesh)];
        }
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            stack.push_back({*child, &object->transform()});
    }
    // Skinned nodes wait until the walk is over because their joints may be created after them,
    // for example mesh node 1 using joint node 4. By now `made` holds every object there will be.
    for (int index : skinned) {
        const Node& node = nodes_[static_cast<std::size_t>(index)];
        const Skin& skin = skins_[static_cast<std::size_t>(node.skin)];
        const auto& mesh = meshes_[static_cast<std::size_t>(node.mesh)];
        // All four joint slots of a vertex are checked, even those with zero weight, because the
        // numbers are used to index the bones.
        for (const auto& joints : mesh->joints)
            for (int k = 0; k < 4; ++k)
                if (joints[k] >= skin.joints.size())
                    throw ResourceError(source_ + ": mesh '" + mesh->name + "' uses joint " +
                                        std::to_string(joints[k]) + " of a skin with " +
                                        std::to_string(skin.joints.size()));
        auto* renderer = made[static_cast<std::size_t>(index)]->AddComponent<SkinnedMeshRenderer>();
        renderer->mesh = mesh;
        if (node.reducedMesh >= 0) renderer->reducedMesh = meshes_[static_cast<std::size_t>(node.reducedMesh)];
        renderer->inverseBindMatrices = skin.inverseBindMatrices;
        renderer->morphWeights.assign(renderer->mesh->morphs.size(), 0.0f);
        // Bones are added in the skin's joint order, which keeps them in step with
        // inverseBindMatrices and with the joint numbers in the vertices. A null entry means that
        // the joint lies outside the requested nodes, or was skipped as a reduction.
        for (int joint : skin.joints) {
            GameObject* bone = made[static_cast<std::size_t>(joint)];
            if (!bone)
                throw ResourceError(source_ + ": the skin of '" + node.name + "' names joint '" +
                                    nodes_[static_cast<std::size_t>(joint)].name + "', which was not instantiated");
            renderer->bones.push_back(bone);
        }
    }
    // A pose is added only if some clip moves an object made here, so instantiating a still part
    // of an animated model costs no extra component.
    bool animated = false;
    for (const Clip& clip : *clips_)
        for (const Channel& channel : clip.channels) animated = animated || made[static_cast<std::size_t>(channel.node)];
    if (animated) {
        GameObject* host = parent ? parent->gameObject() : nullptr;
        // Without a parent, the host is the lowest-numbered object that has none itself. Bind
        // receives the whole table, nulls included, as clip channels address it by node index.
        for (std::size_t i = 0; !host && i < made.size(); ++i)
            if (made[i] && !made[i]->transform().parent()) host = made[i];
        if (host) host->AddComponent<SkeletonPose>()->Bind(*this, made);
    }
    return made;
}

// The node's own translation, rotation, scale and name are not applied: `object` keeps its
// placement, and the children are placed relative to it.
void GltfModel::AttachTo(GameObject& object, int node) const {
    if (node < 0 || static_cast<std::size_t>(node) >= nodes_.size())
        throw ResourceError(source_ + ": no node " + std::to_string(node));
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    if (n.mesh >= 0) object.AddComponent<MeshRenderer>()->mesh = meshes_[static_cast<std::size_t>(n.mesh)];
    // The test for children is essential: Instantiate takes an empty list to mean every root, so a
    // leaf node would otherwise bring in the whole model.
    if (!n.children.empty()) Instantiate(&object.transform(), n.children);
}

}  // namespace lumi::engine
