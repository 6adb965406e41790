#pragma once

#include "engine/MeshTexture.h"

#include <memory>

namespace lumi::contentgen {

// The pictures on the generated meshes, painted by code and written as PNG beside their model.
// Each is near white with a pattern in it, so it multiplies the mesh's own colours into grain,
// weave or strands without changing what colour the thing is. Texture coordinates follow the
// builder's surfaces: v runs along a box face's second axis and along a grid's length, so each
// pattern's lines run in v.
class TextureGenerator {
public:
    // Wood grain: long, slightly wavering lines with a few darker late-wood bands.
    static std::shared_ptr<const engine::MeshTexture> Wood();
    // A woven fabric: crossing threads, each a little uneven.
    static std::shared_ptr<const engine::MeshTexture> Fabric();
    // Hair: fine strands of varying brightness, lighter towards the crown.
    static std::shared_ptr<const engine::MeshTexture> HairStrands();
};

}  // namespace lumi::contentgen
