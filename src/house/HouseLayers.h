#pragma once

#include <optional>
#include <string_view>

namespace lumi {

// The collision layers of the house, by the names its data file uses. The camera's view is
// blocked by the occluding layer only; taps see every layer but "IgnoreRaycast"; the things
// she remarks on are on the default layer (the floor and walls have their own).
struct HouseLayers {
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kPlayer = 8;
    static constexpr int kLadyBug = 9;
    static constexpr int kOcclusion = 10;
    static constexpr int kGround = 11;

    static std::optional<int> FromName(std::string_view name) {
        if (name == "Default") return kDefault;
        if (name == "IgnoreRaycast") return kIgnoreRaycast;
        if (name == "Player") return kPlayer;
        if (name == "LadyBug") return kLadyBug;
        if (name == "Occlusion") return kOcclusion;
        if (name == "Ground") return kGround;
        return std::nullopt;
    }
};

}  // namespace lumi
