#pragma once

#include "render/Gpu.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace lumi::engine {
class PixelImage;
}

namespace lumi::render {

// The pictures UI images show, kept on the GPU. Sprites are named: read once from the
// resources' sprites folder (sprites/NAME.png); a name with no readable picture is remembered
// as missing, with one warning, and its images are drawn in their flat colour. Pictures made at
// run time are uploaded once each, and released once nobody shares them any more.
class SpriteImages {
public:
    explicit SpriteImages(Gpu& gpu) : gpu_(gpu) {}
    ~SpriteImages();
    SpriteImages(const SpriteImages&) = delete;
    SpriteImages& operator=(const SpriteImages&) = delete;

    // The picture for a sprite name; id 0 when there is none.
    Gpu::Image Find(std::string_view name);
    // The GPU copy of a run-time picture, uploaded the first time it is asked for.
    Gpu::Image Find(const std::shared_ptr<const engine::PixelImage>& picture);
    // Frees the copies of pictures that are no longer shared anywhere.
    void ReleaseUnshared();
    // How many run-time pictures are on the GPU now.
    std::size_t PicturesHeld() const { return pictures_.size(); }

private:
    struct Held {
        std::weak_ptr<const engine::PixelImage> source;
        Gpu::Image image;
    };
    Gpu::Image Upload(const engine::PixelImage& picture);

    Gpu& gpu_;
    std::map<std::string, Gpu::Image, std::less<>> images_;
    std::map<const engine::PixelImage*, Held> pictures_;
};

}  // namespace lumi::render
