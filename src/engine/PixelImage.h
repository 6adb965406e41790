#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::engine {

// A picture made at run time (a profile's photo), as decoded RGBA8 pixels, top row first. A UI
// Image shows it (Image::picture); the renderer uploads it once for as long as it is shared.
class PixelImage {
public:
    // Larger pictures are refused before decoding: a UI picture never needs more, and a
    // hostile header could otherwise ask for gigabytes.
    static constexpr int kMaxSide = 2048;
    static constexpr std::size_t kMaxBytes = 16u << 20;

    // Null, with the reason in `error`, when the bytes are not a PNG, are damaged or too big.
    static std::shared_ptr<const PixelImage> FromPng(std::string_view bytes, std::string& error);

    // `rgba` holds width * height * 4 bytes, top row first; sizes must be positive.
    PixelImage(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace lumi::engine
