#pragma once

namespace lumi {

// The built-in level sequence: 10 worlds of 5 subworlds; World 0 SubWorld 0 holds 12
// levels, World 4 SubWorld 4 holds 57, every other subworld 18.
class LevelSequence {
public:
    static constexpr int WorldCount = 10;
    static constexpr int SubWorldCount = 5;

    // Levels in a subworld; 0 outside the sequence.
    static int LevelCount(int world, int subWorld);
    // Every level of the sequence.
    static int TotalLevelCount();
    // True when (world, subWorld, level) is a level of the sequence.
    static bool Contains(int world, int subWorld, int level);
};

}  // namespace lumi
