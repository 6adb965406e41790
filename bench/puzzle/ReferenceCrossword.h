#pragma once

#include "puzzle/CrossedWord.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The same layout rules written the plain way, for comparison: every candidate copies the
// board into an ordered map, writes its letters into the copy and re-checks the copy.
class ReferenceCrossword {
public:
    std::vector<lumi::CrossedWord> Generate(std::vector<std::u16string> words, bool rtl);

private:
    using Board = std::map<std::pair<int, int>, char16_t>;

    bool Valid(const Board& board, const std::u16string& word, bool horizontal, int x, int y) const;
    int Score(const std::u16string& word, bool horizontal, int x, int y) const;

    int dir_ = -1;
    bool rtl_ = false;
    Board board_;
    std::vector<lumi::CrossedWord> placed_;
};
