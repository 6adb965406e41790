#pragma once

#include "engine/Component.h"
#include "engine/NavMesh.h"
#include "engine/NavMeshBuildInput.h"

namespace lumi::engine {

// Holds a scene's baked walkable area, so navigation agents find it in the scene.
class NavMeshSurface : public Component {
public:
    // Bakes the mesh from the scene's floor and obstacles; throws as NavMesh::Bake does and
    // keeps the previous mesh then.
    void Bake(const NavMeshBuildInput& input) { navMesh_.Bake(input); }

    NavMesh& navMesh() { return navMesh_; }
    const NavMesh& navMesh() const { return navMesh_; }

    // The first active surface of the loaded scenes; null when there is none.
    static NavMeshSurface* Active();

private:
    NavMesh navMesh_;
};

}  // namespace lumi::engine
