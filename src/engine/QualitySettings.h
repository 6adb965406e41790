#pragma once

#include <algorithm>

namespace lumi::engine {

// What the picture costs, as one of three levels: the renderer reads it every frame, effects
// read it when they spawn. Per run (Engine::RunState), so two engines can differ. The level in
// force is set by whoever chooses it (the app's quality service); until then the highest.
struct QualitySettings {
    static constexpr int kLevels = 3;

    int level = 2;
    float renderScale = 1.0f;   // of the 3D picture; the UI is always drawn at full size
    int msaaSamples = 1;        // 1 = none
    bool smoothEdges = true;    // a pass over the finished 3D picture that blends stair-stepped edges
    int shadowMapSize = 1536;   // 0 = no shadows; the map covers where the shadow casters are
    bool softShadows = true;    // percentage-closer filtering over about 4x4 texels, else 2x2
    float particleDensity = 1;  // share of each emitter's particles spawned (0 = none)
    bool auraGlow = true;       // the soft halo around the aura's shell
    bool reducedMeshes = false;
    bool meshTextures = true;   // the meshes' pictures; without, each is drawn in its picture's mean colour
    bool pixelLighting = true;  // else lit per vertex, which casts no shadows

    // Levels outside 0..2 are clamped. None multisamples: on a software rasteriser (llvmpipe
    // offers only 4x, whatever is asked) that costs twice what smoothing the finished picture's
    // edges does, and the smoothing is the top level's alone.
    static QualitySettings ForLevel(int level) {
        QualitySettings q;
        q.level = std::clamp(level, 0, kLevels - 1);
        switch (q.level) {
            case 0:
                q.renderScale = 0.75f, q.msaaSamples = 1, q.smoothEdges = false, q.shadowMapSize = 0;
                q.softShadows = false, q.particleDensity = 0.0f, q.auraGlow = false, q.reducedMeshes = true;
                // A software rasteriser spends most of such a frame shading pixels: the grain of a
                // picture and light worked out per pixel cost more than they show at this size.
                q.meshTextures = false, q.pixelLighting = false;
                break;
            case 1:
                q.renderScale = 1.0f, q.msaaSamples = 1, q.smoothEdges = false, q.shadowMapSize = 1024;
                q.softShadows = false, q.particleDensity = 0.5f, q.auraGlow = false, q.reducedMeshes = false;
                break;
            default:
                break;
        }
        return q;
    }
};

}  // namespace lumi::engine
