#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumi::engine {

// A mesh's base-colour picture as the CPU holds it: RGBA8, rows top first as an image file
// holds them, so a glTF texture coordinate (0,0) is its top-left corner. The renderer uploads
// it once (keyed by `id`) and multiplies it with the mesh's colours.
struct MeshTexture {
    std::string name;  // the image's file name beside its model
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
    std::uint64_t id = NextId();

private:
    static std::uint64_t NextId() {
        static std::uint64_t next = 1;
        return next++;
    }
};

}  // namespace lumi::engine
