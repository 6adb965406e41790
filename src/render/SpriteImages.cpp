#include "render/SpriteImages.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace lumi::render {

SpriteImages::~SpriteImages() {
    for (auto& [name, image] : images_)
        if (image.id) gpu_.Destroy(image);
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
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
        if (!pixels) {
            why = file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        } else {
            // The file's rows run top first; the GPU's bottom first.
            std::vector<std::uint8_t> flipped(static_cast<std::size_t>(width) * height * 4);
            for (int y = 0; y < height; ++y)
                std::memcpy(&flipped[static_cast<std::size_t>(height - 1 - y) * width * 4],
                            pixels + static_cast<std::size_t>(y) * width * 4, static_cast<std::size_t>(width) * 4);
            stbi_image_free(pixels);
            image = gpu_.MakeImage({width, height, Gpu::PixelFormat::RGBA8, flipped.data(), true});
        }
    }
    if (!image.id) engine::Log::Message("Sprite '" + std::string(name) + "' is drawn flat: " + why);
    images_.emplace(std::string(name), image);
    return image;
}

}  // namespace lumi::render
