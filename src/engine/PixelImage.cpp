/*
 * Turns PNG bytes into RGBA8 pixels with stb_image. FromPng checks the signature, the byte count
 * and the header's dimensions, in that order, before it decodes; a refusal at any step sets
 * `error` and gives null. The constructor then checks that the pixel count fits the size.
 */
#include "engine/PixelImage.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <stdexcept>

namespace lumi::engine {

PixelImage::PixelImage(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    // Widening `width` first makes the product a size_t, not an int. A 2x2 picture needs exactly
    // 16 bytes.
    if (width <= 0 || height <= 0 || pixels_.size() != static_cast<std::size_t>(width) * height * 4)
        throw std::invalid_argument("a picture needs width * height RGBA pixels");
}

std::shared_ptr<const PixelImage> PixelImage::FromPng(std::string_view bytes, std::string& error) {
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature ||
        bytes.compare(0, sizeof kSignature,
                      std::string_view(reinterpret_cast<const char*>(kSignature), sizeof kSignature)) != 0) {
        error = "it is not a PNG";
        return nullptr;
    }
    if (bytes.size() > kMaxBytes) {
        error = "the PNG is larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // Fits an int because kMaxBytes has already capped the size.
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Reads the header without decoding pixels, so the side limit applies before memory for them
    // is allocated.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        error = std::string("the PNG is damaged: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return nullptr;
    }
    if (width > kMaxSide || height > kMaxSide) {
        error = "the PNG is " + std::to_string(width) + "x" + std::to_string(height) + ", more than " +
                std::to_string(kMaxSide) + " on a side";
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file stores, which is why the copy below counts four
    // bytes a pixel.
    stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!decoded) {
        error = std::string("the PNG is damaged: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(decoded, decoded + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(decoded);
    error.clear();
    return std::make_shared<const PixelImage>(width, height, std::move(rgba));
}

}  // namespace lumi::engine
