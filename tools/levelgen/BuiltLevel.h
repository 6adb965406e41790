#pragma once

#include "puzzle/GameLevel.h"

// One generated level and its place in the sequence.
struct BuiltLevel {
    int world = 0;
    int subWorld = 0;
    int level = 0;
    lumi::GameLevel record;
};
