/*
 * Finds the default surface by taking the first enabled one the engine's search returns.
 */
#include "engine/NavMeshSurface.h"

#include "engine/Engine.h"

namespace lumi::engine {

NavMeshSurface* NavMeshSurface::Active() {
    for (NavMeshSurface* surface : Engine::Current().FindObjectsOfType<NavMeshSurface>())
        if (surface->enabled()) return surface;
    return nullptr;
}

}  // namespace lumi::engine
