#pragma once

#include "puzzle/CrossedWord.h"
#include "puzzle/PairInt.h"
#include "puzzle/Position.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumi {

// Lays a level's answers out as a small crossword. The first (longest) word lies alone at
// (0, 0); every later word crosses a placed word at a shared letter, perpendicular to it,
// touching nothing else; among legal crossings the most compact board wins, first found on a
// tie. Words that cross nothing are left out. Deterministic: same words and RTL, same layout.
// Letters are compared as UTF-16 code units, exactly and case-sensitively.
class CrosswordGenerator {
public:
    // Input; Generate reorders it longest first (stable).
    std::vector<std::u16string> words;
    // Vertical words run upward when set, downward otherwise. Set before Generate.
    bool RTL = false;
    // Placed words and their layout, in placement order (crossedWords is the result).
    std::vector<std::u16string> boardWords;
    std::vector<CrossedWord> crossedWords;
    // The letter in each occupied cell.
    std::unordered_map<Position, char16_t> boardLetters;
    // Where the search for the next word to try begins.
    int getIndex = 0;

    // The caller removes empty entries.
    void SetWords(std::vector<std::u16string> input);
    // UTF-8 input; throws std::invalid_argument for malformed text.
    void SetWords(const std::vector<std::string>& utf8Words);

    std::vector<CrossedWord> Generate();

    // Steps of Generate.
    // First word at or after getIndex that is not on the board yet; getIndex is not moved.
    std::optional<std::u16string> GetNewWord();
    // Places the word at its best crossing (or at (0, 0) on an empty board); false leaves the
    // board unchanged.
    bool InsertWordToBoard(const std::u16string& newWord);
    // Every shared letter as (index in boardWord, index in newWord), newWord's letters outermost.
    std::vector<PairInt> GetIntersections(const std::u16string& newWord, const std::u16string& boardWord) const;
    bool CheckValidPosition(const std::u16string& word, bool horizontal, Position position) const;
    // Width plus height of the board with the candidate, with penalties for a board taller than
    // wide or much wider than tall; lower is better.
    int GetScore(const std::u16string& word, bool horizontal, Position position) const;

private:
    int VerticalStep() const { return RTL ? 1 : -1; }
    bool IsEmpty(Position cell) const;
    void Place(const std::u16string& word, bool horizontal, Position start);

    // List index at which the last GetNewWord found its word.
    int foundIndex_ = -1;
};

}  // namespace lumi
