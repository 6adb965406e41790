#pragma once

#include "render/Gpu.h"

#include <map>
#include <string>
#include <string_view>

namespace lumi::render {

// The pictures UI images name as their sprite, read once from the resources' sprites folder
// (sprites/NAME.png) and kept on the GPU. A name with no readable picture is remembered as
// missing, with one warning, and its images are drawn in their flat colour.
class SpriteImages {
public:
    explicit SpriteImages(Gpu& gpu) : gpu_(gpu) {}
    ~SpriteImages();
    SpriteImages(const SpriteImages&) = delete;
    SpriteImages& operator=(const SpriteImages&) = delete;

    // The picture for a sprite name; id 0 when there is none.
    Gpu::Image Find(std::string_view name);

private:
    Gpu& gpu_;
    std::map<std::string, Gpu::Image, std::less<>> images_;
};

}  // namespace lumi::render
