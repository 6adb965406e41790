#include "TextureGenerator.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>

namespace lumi::contentgen {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A fixed integer hash to 0..1: the same everywhere, unlike the standard distributions.
float Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

// Smooth value noise that tiles every `period` cells, so a repeated picture shows no seam.
float Noise(float x, float y, int period, int seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    const float top = glm::mix(at(x0, y0), at(x0 + 1, y0), sx);
    const float bottom = glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx);
    return glm::mix(top, bottom, sy);
}

std::shared_ptr<const engine::MeshTexture> Paint(const std::string& name, int size,
                                                 const std::function<glm::vec3(float u, float v)>& colour) {
    auto texture = std::make_shared<engine::MeshTexture>();
    texture->name = name;
    texture->width = texture->height = size;
    texture->rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const glm::vec3 c = colour((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                       (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
            std::uint8_t* out = &texture->rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
            out[3] = 255;
        }
    return texture;
}

}  // namespace

std::shared_ptr<const engine::MeshTexture> TextureGenerator::Wood() {
    static const auto wood = Paint("wood.png", 256, [](float u, float v) {
        // Lines across u that waver slowly along v; their phase gives early (light) and late
        // (dark) wood.
        const float waver = 0.9f * Noise(u * 4.0f, v * 3.0f, 4, 1) + 0.25f * Noise(u * 16.0f, v * 8.0f, 16, 2);
        const float ring = 0.5f + 0.5f * std::sin(kTwoPi * (u * 9.0f + waver));
        const float late = std::pow(ring, 6.0f);
        const float fibre = Noise(u * 128.0f, v * 4.0f, 128, 3);  // fine streaks along the grain
        const float shade = 1.0f - 0.28f * late - 0.1f * fibre;
        return glm::vec3(shade, shade * 0.97f, shade * 0.93f);
    });
    return wood;
}

std::shared_ptr<const engine::MeshTexture> TextureGenerator::Fabric() {
    static const auto fabric = Paint("fabric.png", 128, [](float u, float v) {
        constexpr int kThreads = 32;
        const float x = u * kThreads, y = v * kThreads;
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        // Plain weave: the warp lies over the weft where the cell's parity says so; each thread
        // is rounded across its width and a little uneven along it.
        const bool warpOver = (cx + cy) % 2 == 0;
        const float across = warpOver ? x - static_cast<float>(cx) : y - static_cast<float>(cy);
        const float round = std::sin(std::numbers::pi_v<float> * across);
        const float uneven = warpOver ? Hash(cx, 0, 4) : Hash(0, cy, 5);
        const float shade = 0.74f + 0.2f * round + 0.06f * uneven;
        return glm::vec3(shade);
    });
    return fabric;
}

std::shared_ptr<const engine::MeshTexture> TextureGenerator::HairStrands() {
    static const auto hair = Paint("hair.png", 128, [](float u, float v) {
        // Strands across u (around the head), each its own brightness, wavering a little along v.
        const float across = u * 48.0f + 0.6f * Noise(u * 8.0f, v * 2.0f, 8, 6);
        const int strand = static_cast<int>(std::floor(across));
        const float within = across - static_cast<float>(strand);
        const float edge = std::sin(std::numbers::pi_v<float> * within);
        const float bright = Hash(((strand % 48) + 48) % 48, 0, 7);
        const float crown = 1.0f - 0.12f * v;  // v runs from the crown down the hair
        const float shade = (0.68f + 0.22f * bright + 0.1f * edge) * crown;
        return glm::vec3(shade);
    });
    return hair;
}

}  // namespace lumi::contentgen
