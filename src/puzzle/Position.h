#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lumi {

// A grid cell: x is the column (growing to the right), y the row (growing upward).
struct Position {
    int32_t x = 0;
    int32_t y = 0;

    void Set(int32_t newX, int32_t newY);
    // "(x, y)"
    std::string ToString() const;

    bool operator==(const Position&) const = default;
};

}  // namespace lumi

template <>
struct std::hash<lumi::Position> {
    std::size_t operator()(const lumi::Position& p) const noexcept {
        // Board coordinates are small; mixing both halves keeps neighbouring cells apart.
        uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y);
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(key ^ (key >> 29));
    }
};
