/*
 * Defines the size of each subworld in LevelCount and derives the total and the bounds check from
 * it, so a change there carries over to both.
 */
#include "puzzle/LevelSequence.h"

namespace lumi {

int LevelSequence::LevelCount(int world, int subWorld) {
    if (world < 0 || world >= WorldCount || subWorld < 0 || subWorld >= SubWorldCount) {
        return 0;
    }
    if (world == 0 && subWorld == 0) {
        return 12;
    }
    if (world == 4 && subWorld == 4) {
        return 57;
    }
    return 18;
}

int LevelSequence::TotalLevelCount() {
    int total = 0;
    for (int world = 0; world < WorldCount; ++world) {
        for (int subWorld = 0; subWorld < SubWorldCount; ++subWorld) {
            total += LevelCount(world, subWorld);
        }
    }
    // With 50 subworlds this is 12 + 57 + 48 * 18 = 933.
    return total;
}

bool LevelSequence::Contains(int world, int subWorld, int level) {
    return level >= 0 && level < LevelCount(world, subWorld);
}

}  // namespace lumi
