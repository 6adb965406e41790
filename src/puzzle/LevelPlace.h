#pragma once

namespace lumi {

// A built-in level's place in the sequence, each number from 0.
struct LevelPlace {
    int world = 0;
    int subWorld = 0;
    int level = 0;

    bool operator==(const LevelPlace&) const = default;
};

}  // namespace lumi
