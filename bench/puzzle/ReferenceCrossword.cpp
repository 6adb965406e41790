/*
 * Lays out words as a crossword by trying every crossing and keeping the best one. Generate takes
 * the words longest first and, for each, pairs its letters with equal letters of the words already
 * placed. Valid rejects positions that clash with or touch other words, and Score rates the rest
 * by the size and shape of the whole layout, lower being better. The board and the placed list
 * grow together, and Score reads the direction set at the start of Generate, so the helpers depend
 * on that call's state.
 */
#include "ReferenceCrossword.h"

#include <algorithm>
#include <climits>

using lumi::CrossedWord;
using lumi::Position;

std::vector<CrossedWord> ReferenceCrossword::Generate(std::vector<std::u16string> words, bool rtl) {
    rtl_ = rtl;
    // The y step from one letter of a vertical word to the next: down to -1, -2 and so on
    // normally, up when rtl is set.
    dir_ = rtl ? 1 : -1;
    board_.clear();
    placed_.clear();
    // Stable, so words of equal length keep the caller's order and the layout is repeatable.
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });

    // Compares by text, so a word listed twice is placed once.
    const auto onBoard = [&](const std::u16string& w) {
        return std::any_of(placed_.begin(), placed_.end(), [&](const CrossedWord& c) { return c.word == w; });
    };
    const auto place = [&](const std::u16string& w, bool horizontal, int x, int y) {
        placed_.push_back(CrossedWord{Position{x, y}, w, horizontal});
        for (int k = 0; k < static_cast<int>(w.size()); ++k) {
            // emplace leaves an occupied cell as it is; at a crossing Valid has already made sure
            // the letter is the same.
            board_.emplace(horizontal ? std::pair{x + k, y} : std::pair{x, y + dir_ * k}, w[k]);
        }
    };

    std::size_t index = 0;
    while (true) {
        std::size_t found = index;
        while (found < words.size() && onBoard(words[found])) {
            ++found;
        }
        if (found >= words.size()) {
            break;
        }
        const std::u16string& word = words[found];
        if (placed_.empty()) {
            // The first word has nothing to cross, so it lies horizontally at the origin.
            place(word, true, 0, 0);
            index = 0;
            continue;
        }
        int best = INT_MAX;
        bool have = false, bestH = false;
        int bestX = 0, bestY = 0;
        for (std::size_t b = 0; b < placed_.size(); ++b) {
            const CrossedWord on = placed_[b];
            for (int i = 0; i < static_cast<int>(word.size()); ++i) {
                for (int j = 0; j < static_cast<int>(on.word.size()); ++j) {
                    if (word[i] != on.word[j]) {
                        continue;
                    }
                    const int cx = on.horizontal ? on.position.x + j : on.position.x;
                    const int cy = on.horizontal ? on.position.y : on.position.y + dir_ * j;
                    const bool h = !on.horizontal;
                    // Moves the start back so that letter i lands on the crossing. With "archive"
                    // at (0, 0) and rtl off, the h of "chair" (i = 1) meets the h at x = 3, so
                    // "chair" starts at (3, 1) and runs down.
                    const int sx = h ? cx - i : cx;
                    const int sy = h ? cy : cy - dir_ * i;
                    const Board copy = board_;
                    if (Valid(copy, word, h, sx, sy)) {
                        const int s = Score(word, h, sx, sy);
                        // Strictly less, so of equal scores the crossing found first stays.
                        if (s < best) {
                            best = s, have = true, bestH = h, bestX = sx, bestY = sy;
                        }
                    }
                }
            }
        }
        if (have) {
            place(word, bestH, bestX, bestY);
            // A new word offers new crossings, so the words passed over earlier are tried again
            // from the longest.
            index = 0;
        } else {
            // No valid crossing for now: go on to the next word. The loop ends when the rest of
            // the list yields no placement, and words still without a crossing are left out.
            index = found + 1;
        }
    }
    return placed_;
}

// The word may share a cell only where the letters agree. A newly filled cell must have no
// neighbour on either side across the word's direction, and the cells just before the first letter
// and after the last must be empty, or words would run together.
bool ReferenceCrossword::Valid(const Board& original, const std::u16string& word, bool horizontal, int x, int y) const {
    Board board = original;
    const auto at = [&](int cx, int cy) { return board.count({cx, cy}) > 0; };
    const int n = static_cast<int>(word.size());
    for (int k = 0; k < n; ++k) {
        const int px = horizontal ? x + k : x;
        const int py = horizontal ? y : y + dir_ * k;
        const auto it = original.find({px, py});
        if (it != original.end()) {
            if (it->second != word[k]) {
                return false;
            }
        } else {
            const bool blocked = horizontal ? (original.count({px, py + 1}) || original.count({px, py - 1}))
                                            : (original.count({px - 1, py}) || original.count({px + 1, py}));
            if (blocked) {
                return false;
            }
        }
        if (k == 0 && (horizontal ? at(x - 1, y) : at(x, y - dir_))) {
            return false;
        }
        if (k == n - 1 && (horizontal ? at(px + 1, py) : at(px, py + dir_))) {
            return false;
        }
        board.emplace(std::pair{px, py}, word[k]);
    }
    return true;
}

int ReferenceCrossword::Score(const std::u16string& word, bool horizontal, int x, int y) const {
    // Horizontal words set only the width and vertical words only the height. Both are always set,
    // since a candidate crosses a placed word of the other direction.
    long long minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    const int n = static_cast<int>(word.size());
    if (horizontal) {
        minX = x, maxX = x + n;
    } else if (rtl_) {
        minY = y, maxY = y + n;
    } else {
        // Vertical words run down from y here, so y is the upper bound and the length is taken off
        // below.
        minY = y - n, maxY = y;
    }
    for (const CrossedWord& c : placed_) {
        const int len = static_cast<int>(c.word.size());
        if (c.horizontal) {
            minX = std::min<long long>(minX, c.position.x), maxX = std::max<long long>(maxX, c.position.x + len);
        } else if (rtl_) {
            minY = std::min<long long>(minY, c.position.y), maxY = std::max<long long>(maxY, c.position.y + len);
        } else {
            maxY = std::max<long long>(maxY, c.position.y), minY = std::min<long long>(minY, c.position.y - len);
        }
    }
    const int w = static_cast<int>(maxX - minX), h = static_cast<int>(maxY - minY);
    // Starts from width plus height: 7 by 5 scores 12. A layout taller than wide pays at least 6
    // more, so 7 by 8 scores 15 + 6 = 21. Extra width costs only from a difference of 5: 12 by 5
    // scores 17 + 8 = 25.
    int score = w + h;
    if (h > w) {
        score += h - w + 5;
    }
    if (w - h >= 5) {
        score += w - h + 1;
    }
    return score;
}
