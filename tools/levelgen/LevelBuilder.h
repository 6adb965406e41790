#pragma once

#include "BuiltLevel.h"
#include "Dictionary.h"

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

// Makes the levels of the built-in sequence in order, deterministically from a seed. Each
// wheel holds the letters of one common word; its answers are that word and the most common
// other words spelled from the wheel, as many as the level's difficulty asks, all placeable on
// the word-link board; validWords lists every dictionary word spelled from the wheel.
class LevelBuilder {
public:
    static constexpr uint64_t DefaultSeed = 20261223;

    LevelBuilder(const Dictionary& dictionary, uint64_t seed);

    // Difficulty along the sequence (index 0 is World 0, SubWorld 0, Level 0).
    static int WheelLetters(int index);
    static int AnswerCount(int index);

    // The first `count` levels of the sequence (all of them when count < 0). Throws
    // std::runtime_error when the word list cannot fill a level.
    std::vector<BuiltLevel> Build(int count = -1);

    // True when the crossword generator places every answer, in either vertical direction.
    static bool AllPlaced(const std::vector<std::string>& answers);

private:
    BuiltLevel MakeLevel(int index);
    // Answers for the wheel of `seedWord`, or empty when too few of them fit on one board.
    std::vector<std::string> PickAnswers(const DictionaryWord& seedWord, int wanted) const;
    std::string ShuffledLetters(const std::string& word, const std::vector<std::string>& answers);

    const Dictionary& dictionary_;
    std::mt19937_64 random_;
    // Candidate wheel words per letter count, in a seeded order; the next unused one is tried.
    std::vector<std::vector<const DictionaryWord*>> pools_;
    std::vector<std::size_t> nextInPool_;
    // Letter sets already given to a wheel, so no two levels share one.
    std::set<std::string> usedWheels_;
};
