/*
 * Turns sprite files and run-time pictures into GPU images and hands the same image out on later
 * requests. Both caches fill through Upload, which reorders the rows for the GPU. Named sprites
 * stay until destruction, while run-time pictures are keyed by address and watched through a weak
 * pointer, so holding a copy here does not prolong the picture's life and ReleaseUnshared can tell
 * when to drop it.
 */
#include "render/SpriteImages.h"

#include "engine/Log.h"
#include "engine/PixelImage.h"
#include "engine/Resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace lumi::render {

SpriteImages::~SpriteImages() {
    // A missing sprite is stored with id 0 and has nothing to destroy.
    for (auto& [name, image] : images_)
        if (image.id) gpu_.Destroy(image);
    for (auto& [key, held] : pictures_) gpu_.Destroy(held.image);
}

Gpu::Image SpriteImages::Upload(const engine::PixelImage& picture) {
    const int width = picture.width(), height = picture.height();
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // The picture's rows run top first; the GPU's bottom first.
    std::vector<std::uint8_t> flipped(row * height);
    // With 3 rows, source row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(height - 1 - y) * row],
                    picture.pixels().data() + static_cast<std::size_t>(y) * row, row);
    return gpu_.MakeImage({width, height, Gpu::PixelFormat::RGBA8, flipped.data(), true});
}

Gpu::Image SpriteImages::Find(std::string_view name) {
    if (name.empty()) return {};
    if (auto found = images_.find(name); found != images_.end()) return found->second;
    Gpu::Image image;
    std::string why;
    if (!engine::Resources::IsSafeName(name)) {
        why = "the name leaves the sprites folder";
    } else {
        const std::filesystem::path file = engine::Resources::Root() / "sprites" / (std::string(name) + ".png");
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            why = file.string() + ": unreadable";
        } else if (const auto picture = engine::PixelImage::FromPng(bytes.str(), why)) {
            image = Upload(*picture);
        } else {
            why = file.string() + ": " + why;
        }
    }
    if (!image.id) engine::Log::Message("Sprite '" + std::string(name) + "' is drawn flat: " + why);
    // Stored even with id 0, so a failed name is neither read nor logged again; a file added later
    // is not picked up.
    images_.emplace(std::string(name), image);
    return image;
}

Gpu::Image SpriteImages::Find(const std::shared_ptr<const engine::PixelImage>& picture) {
    if (!picture) return {};
    auto found = pictures_.find(picture.get());
    // A picture gone and another made at its address is a different picture.
    if (found != pictures_.end() && found->second.source.lock() != picture) {
        gpu_.Destroy(found->second.image);
        pictures_.erase(found);
        found = pictures_.end();
    }
    if (found == pictures_.end()) found = pictures_.emplace(picture.get(), Held{picture, Upload(*picture)}).first;
    return found->second.image;
}

void SpriteImages::ReleaseUnshared() {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.source.expired()) {
            gpu_.Destroy(it->second.image);
            // erase returns the next entry, so only the other branch advances.
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lumi::render
