/*
 * Builds the layout greedily: Generate sorts the words, then keeps taking a candidate from
 * GetNewWord and giving it to InsertWordToBoard, and a placed word is never moved. Possible starts
 * come from GetIntersections, are filtered by CheckValidPosition and ranked by GetScore, and Place
 * records the winner. boardWords, crossedWords and boardLetters describe the same board in three
 * forms, so Generate clears them together and Place extends them together. Coordinates can be
 * negative, because the board grows in any direction around the first word.
 */
#include "puzzle/CrosswordGenerator.h"

#include "puzzle/Utf16.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace lumi {

void CrosswordGenerator::SetWords(std::vector<std::u16string> input) { words = std::move(input); }

void CrosswordGenerator::SetWords(const std::vector<std::string>& utf8Words) {
    std::vector<std::u16string> converted;
    converted.reserve(utf8Words.size());
    for (const std::string& word : utf8Words) {
        converted.push_back(Utf16::FromUtf8(word));
    }
    // The list is replaced only after every word has converted, so malformed text that throws
    // midway leaves the old words in place.
    words = std::move(converted);
}

std::vector<CrossedWord> CrosswordGenerator::Generate() {
    boardWords.clear();
    crossedWords.clear();
    boardLetters.clear();
    getIndex = 0;

    // One allocation for the whole board instead of rehashing as it grows.
    std::size_t letters = 0;
    for (const std::u16string& word : words) {
        letters += word.size();
    }
    boardLetters.reserve(letters);

    // Stability matters: words of equal length keep their input order, and that order decides
    // which is tried first and so the layout.
    std::stable_sort(words.begin(), words.end(),
                     [](const std::u16string& a, const std::u16string& b) { return a.size() > b.size(); });

    // The loop ends because each success puts one more word on the board and each failure moves
    // the start past the word that failed. After a full pass without a success, GetNewWord finds
    // nothing.
    while (std::optional<std::u16string> newWord = GetNewWord()) {
        if (InsertWordToBoard(*newWord)) {
            // The board grew: words that failed earlier may cross the new word.
            getIndex = 0;
        } else {
            getIndex = foundIndex_ + 1;
        }
    }
    return crossedWords;
}

std::optional<std::u16string> CrosswordGenerator::GetNewWord() {
    for (int i = std::max(getIndex, 0); i < static_cast<int>(words.size()); ++i) {
        // Words are compared by text, so a word listed twice is placed at most once.
        if (std::find(boardWords.begin(), boardWords.end(), words[i]) == boardWords.end()) {
            // The word found may lie beyond getIndex, so its real index is kept for Generate to
            // step past it after a failure.
            foundIndex_ = i;
            return words[i];
        }
    }
    return std::nullopt;
}

bool CrosswordGenerator::InsertWordToBoard(const std::u16string& newWord) {
    if (boardWords.empty()) {
        Place(newWord, true, Position{0, 0});
        return true;
    }

    const int dir = VerticalStep();
    int bestScore = INT_MAX;
    std::optional<Position> bestStart;
    bool bestHorizontal = false;

    for (const CrossedWord& board : crossedWords) {
        for (const PairInt& pair : GetIntersections(newWord, board.word)) {
            // Value1 is the shared letter's index in the placed word and Value2 its index in the
            // new one. With PLANET across from (0, 0), LAMP and downward words, the shared A gives
            // 2 and 1: the crossing is (2, 0), and stepping back one letter puts the start at (2,
            // 1).
            const Position crossing = board.horizontal
                                          ? Position{board.position.x + pair.Value1, board.position.y}
                                          : Position{board.position.x, board.position.y + dir * pair.Value1};
            const bool horizontal = !board.horizontal;
            const Position start = horizontal ? Position{crossing.x - pair.Value2, crossing.y}
                                              : Position{crossing.x, crossing.y - dir * pair.Value2};
            if (!CheckValidPosition(newWord, horizontal, start)) {
                continue;
            }
            const int score = GetScore(newWord, horizontal, start);
            if (score < bestScore) {
                bestScore = score;
                bestStart = start;
                bestHorizontal = horizontal;
            }
        }
    }

    if (!bestStart) {
        return false;
    }
    Place(newWord, bestHorizontal, *bestStart);
    return true;
}

std::vector<PairInt> CrosswordGenerator::GetIntersections(const std::u16string& newWord,
                                                          const std::u16string& boardWord) const {
    std::vector<PairInt> pairs;
    for (std::size_t i = 0; i < newWord.size(); ++i) {
        for (std::size_t j = 0; j < boardWord.size(); ++j) {
            if (newWord[i] == boardWord[j]) {
                // Repeated letters give a pair for each combination, so a letter found twice in
                // both words yields four candidates.
                pairs.push_back(PairInt{static_cast<int32_t>(j), static_cast<int32_t>(i)});
            }
        }
    }
    return pairs;
}

bool CrosswordGenerator::CheckValidPosition(const std::u16string& word, bool horizontal, Position position) const {
    const int dir = VerticalStep();
    const int last = static_cast<int>(word.size()) - 1;
    for (int k = 0; k <= last; ++k) {
        const Position cell =
            horizontal ? Position{position.x + k, position.y} : Position{position.x, position.y + dir * k};
        const auto occupied = boardLetters.find(cell);
        if (occupied != boardLetters.end() && occupied->second != word[k]) {
            return false;
        }
        if (k == 0) {
            // A letter just before the start, or just after the end below, would run on into this
            // word and make a longer, unintended one.
            const Position before =
                horizontal ? Position{position.x - 1, position.y} : Position{position.x, position.y - dir};
            if (!IsEmpty(before)) {
                return false;
            }
        }
        if (k == last) {
            const Position after = horizontal ? Position{cell.x + 1, cell.y} : Position{cell.x, cell.y + dir};
            if (!IsEmpty(after)) {
                return false;
            }
        }
        // A crossing letter is exempt: the word may run through several board words.
        if (occupied == boardLetters.end()) {
            // A new letter beside an occupied cell would form a stray sequence across the word's
            // direction, as when two parallel words lie in adjacent rows.
            const Position sideA = horizontal ? Position{cell.x, cell.y + 1} : Position{cell.x - 1, cell.y};
            const Position sideB = horizontal ? Position{cell.x, cell.y - 1} : Position{cell.x + 1, cell.y};
            if (!IsEmpty(sideA) || !IsEmpty(sideB)) {
                return false;
            }
        }
    }
    return true;
}

int CrosswordGenerator::GetScore(const std::u16string& word, bool horizontal, Position position) const {
    int minX = INT_MAX;
    int maxX = INT_MIN;
    int minY = INT_MAX;
    int maxY = INT_MIN;
    const int length = static_cast<int>(word.size());
    // 32-bit wrap-around arithmetic: the sentinels overflow if a caller scores a candidate on a
    // board that lacks one direction, and that must not be undefined behaviour.
    const auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu); };

    // Ranges are half-open, so a length is added or subtracted whole. A vertical word widens only
    // the y range, since its column already lies within the horizontal word it crosses. PLANET
    // across from (0, 0) with LAMP down from (2, 1) spans x 0 to 6 and y -3 to 1: width 6, height
    // 4, score 10.
    if (horizontal) {
        minX = position.x;
        maxX = wrap(int64_t{position.x} + length);
    } else if (RTL) {
        minY = position.y;
        maxY = wrap(int64_t{position.y} + length);
    } else {
        minY = wrap(int64_t{position.y} - length);
        maxY = position.y;
    }

    for (const CrossedWord& board : crossedWords) {
        const int boardLength = static_cast<int>(board.word.size());
        const Position& p = board.position;
        if (board.horizontal) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, wrap(int64_t{p.x} + boardLength));
        } else if (RTL) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, wrap(int64_t{p.y} + boardLength));
        } else {
            maxY = std::max(maxY, p.y);
            minY = std::min(minY, wrap(int64_t{p.y} - boardLength));
        }
    }

    const int32_t width = wrap(int64_t{maxX} - minX);
    const int32_t height = wrap(int64_t{maxY} - minY);
    int32_t score = wrap(int64_t{width} + height);
    // A tall board pays its excess height plus 5: width 5 and height 7 score 12 + 2 + 5 = 19.
    if (height > width) {
        score = wrap(int64_t{score} + wrap(wrap(int64_t{height} - width) + int64_t{5}));
    }
    // A wide board pays only from an excess of 5: 9 by 4 scores 13 + 5 + 1 = 19, while 8 by 4
    // stays at 12.
    if (wrap(int64_t{width} - height) >= 5) {
        score = wrap(int64_t{score} + wrap(wrap(int64_t{width} - height) + int64_t{1}));
    }
    return score;
}

bool CrosswordGenerator::IsEmpty(Position cell) const { return boardLetters.find(cell) == boardLetters.end(); }

// Checks nothing itself, so a start other than the first word's must have passed
// CheckValidPosition.
void CrosswordGenerator::Place(const std::u16string& word, bool horizontal, Position start) {
    const int dir = VerticalStep();
    boardWords.push_back(word);
    crossedWords.push_back(CrossedWord{start, word, horizontal});
    for (int k = 0; k < static_cast<int>(word.size()); ++k) {
        const Position cell = horizontal ? Position{start.x + k, start.y} : Position{start.x, start.y + dir * k};
        // A crossing cell keeps the letter it already has.
        boardLetters.emplace(cell, word[k]);
    }
}

}  // namespace lumi
