#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

#include <glm/vec4.hpp>

namespace lumi::engine {

class GameObject;

// A glow hugging the meshes of `target` and everything below it (its own object's parent when
// no target is set): the renderer draws the far side of a shell around them, pushed out along
// their normals, so it shows as a halo hugging their outline, added onto the picture in
// `color` (black shows nothing). Skinned and morphed meshes glow in their drawn shape.
class MeshGlow : public Component {
public:
    Ref<GameObject> target;
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    float thickness = 0.014f;  // metres the shell stands off the mesh
    float strength = 1.0f;

    // The object whose meshes glow, or none.
    GameObject* Target() const;
};

}  // namespace lumi::engine
