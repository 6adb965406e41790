#pragma once

#include "engine/Component.h"
#include "engine/Mesh.h"

#include <glm/vec4.hpp>

#include <memory>

namespace lumi::engine {

// Draws a mesh at its object's transform. The renderer finds every enabled MeshRenderer of the
// active scene whose object is active in the hierarchy.
class MeshRenderer : public Component {
public:
    std::shared_ptr<const Mesh> mesh;
    // Drawn in its place when the quality asks for reduced meshes: the same shape with fewer
    // triangles, on the same skin, with the same morph targets in the same order.
    std::shared_ptr<const Mesh> reducedMesh;
    glm::vec4 color{1.0f};  // multiplied with the mesh's vertex colours
    bool castShadows = true;
    // How far the top of the mesh bends per metre a second of the scene's Wind (0: it stands
    // still); its lowest vertices stay rooted. For plants and curtains.
    float windSway = 0.0f;
};

}  // namespace lumi::engine
