#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumi::contentgen {

// Pictures the UI draws as sprites, painted by code: RGBA rows top first.
class SpriteGenerator {
public:
    static constexpr int kRubySize = 64;

    // The gem the chat awards: a faceted red ruby on a clear ground, its edge smoothed.
    static std::vector<std::uint8_t> Ruby();
    // Throws std::runtime_error when the file cannot be written.
    static void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba);
};

}  // namespace lumi::contentgen
