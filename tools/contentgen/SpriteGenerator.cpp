#include "SpriteGenerator.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumi::contentgen {

namespace {

// The ruby's outline: a crown (flat top, sloping shoulders) over a pointed pavilion, in a unit
// box centred on the origin, y down. Which facet a point lies on gives its shade.
struct Gem {
    static bool Inside(glm::vec2 p) {
        if (p.y < -0.55f || p.y > 0.85f) return false;
        if (p.y < -0.2f) return std::abs(p.x) < 0.45f + (p.y + 0.55f) / 0.35f * 0.45f;  // the crown
        return std::abs(p.x) < 0.9f * (0.85f - p.y) / 1.05f;                           // the pavilion
    }
    static float Shade(glm::vec2 p) {
        if (p.y < -0.2f) {
            if (std::abs(p.x) < 0.3f) return 1.0f;   // the table, catching the light
            return p.x < 0.0f ? 0.85f : 0.6f;        // the shoulders
        }
        const float side = p.x / std::max(0.05f, 0.9f * (0.85f - p.y) / 1.05f);
        if (side < -0.33f) return 0.75f;
        if (side > 0.33f) return 0.4f;
        return 0.55f + 0.2f * (1.0f - (p.y + 0.2f));
    }
};

}  // namespace

std::vector<std::uint8_t> SpriteGenerator::Ruby() {
    constexpr int n = kRubySize, samples = 4;
    const glm::vec3 deep(0.55f, 0.02f, 0.1f), bright(1.0f, 0.35f, 0.45f);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // 4x4 samples a pixel: the share inside smooths the edge.
            float cover = 0.0f;
            glm::vec3 colour(0.0f);
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const glm::vec2 p((x + (sx + 0.5f) / samples) / n * 2.0f - 1.0f,
                                      (y + (sy + 0.5f) / samples) / n * 2.0f - 1.0f);
                    if (!Gem::Inside(p * 1.05f)) continue;
                    cover += 1.0f;
                    colour += glm::mix(deep, bright, Gem::Shade(p * 1.05f));
                }
            if (cover <= 0.0f) continue;
            colour /= cover;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * n + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(colour[c], 0.0f, 1.0f) * 255));
            out[3] = static_cast<std::uint8_t>(std::lround(cover / (samples * samples) * 255));
        }
    return rgba;
}

void SpriteGenerator::WritePng(const std::filesystem::path& path, int width, int height,
                               const std::vector<std::uint8_t>& rgba) {
    if (!stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4))
        throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace lumi::contentgen
