/*
 * Keeps the level's word fixed and describes the wheel as a permutation of its letter positions.
 * Load comes first and sets the plain order; SetOrder and Shuffle then rearrange indexes_ alone,
 * and the letters are read through it. Because word_ never moves, an order written by OrderText
 * still fits the same word after ParseOrder.
 */
#include "puzzle/LetterWheel.h"

#include "puzzle/AnswerGrid.h"
#include "puzzle/Utf16.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <numeric>

namespace lumi {

void LetterWheel::Load(const std::u16string& word) {
    word_ = word;
    indexes_.resize(word_.size());
    std::iota(indexes_.begin(), indexes_.end(), 0);
}

void LetterWheel::SetOrder(const std::optional<std::vector<int>>& saved, std::uint32_t seed) {
    if (saved && saved->size() == word_.size()) {
        // Sorted, a valid order must read 0 to n-1: for three letters 2|0|1 passes, while 0|0|2
        // and 1|2|3 fail.
        std::vector<int> sorted = *saved;
        std::sort(sorted.begin(), sorted.end());
        bool permutation = true;
        for (std::size_t i = 0; i < sorted.size(); ++i) permutation = permutation && sorted[i] == static_cast<int>(i);
        if (permutation) {
            indexes_ = *saved;
            return;
        }
    }
    // Starting again from the plain order makes the result depend on the seed and length, not on
    // the order before.
    indexes_.resize(word_.size());
    std::iota(indexes_.begin(), indexes_.end(), 0);
    SeededShuffle(indexes_, seed);
}

void LetterWheel::Shuffle(std::mt19937& random) {
    // With fewer than two letters no different order exists, and the loop below would never end.
    if (indexes_.size() < 2) return;
    const std::vector<int> before = indexes_;
    // Words like "aab" have orders that read the same; a different slot order is enough.
    while (indexes_ == before) std::shuffle(indexes_.begin(), indexes_.end(), random);
}

void LetterWheel::SeededShuffle(std::vector<int>& values, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (std::size_t n = values.size(); n >= 2; --n) {
        std::uniform_int_distribution<std::size_t> pick(0, n - 1);
        std::swap(values[pick(random)], values[n - 1]);
    }
}

std::string LetterWheel::PanWord() const {
    std::u16string letters;
    for (int index : indexes_) letters += word_[static_cast<std::size_t>(index)];
    return Utf16::ToUtf8(AnswerGrid::Upper(letters));
}

char16_t LetterWheel::SlotLetter(int slot) const {
    return AnswerGrid::Upper(
        std::u16string(1, word_.at(static_cast<std::size_t>(indexes_.at(static_cast<std::size_t>(slot))))))[0];
}

glm::vec2 LetterWheel::SlotOffset(int slot, float radius) const {
    // Four letters sit at 90, 180, 270 and 360 degrees: top, left, bottom, right. The max avoids
    // dividing by zero for an empty word.
    const double degrees = 90.0 + slot * 360.0 / std::max(1, numLetters());
    const double radians = degrees * std::numbers::pi / 180.0;
    return {static_cast<float>(std::cos(radians) * radius), static_cast<float>(std::sin(radians) * radius)};
}

std::string LetterWheel::OrderText(const std::vector<int>& order) {
    std::string text;
    for (std::size_t i = 0; i < order.size(); ++i) text += (i ? "|" : "") + std::to_string(order[i]);
    return text;
}

std::optional<std::vector<int>> LetterWheel::ParseOrder(const std::string& text) {
    std::vector<int> order;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        int value = 0;
        const auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, value);
        // Rejects a piece with trailing characters such as "1x", and an empty piece, so "2|0|"
        // gives none.
        if (error != std::errc() || ptr != text.data() + end) return std::nullopt;
        order.push_back(value);
        start = end + 1;
    }
    if (order.empty()) return std::nullopt;
    return order;
}

}  // namespace lumi
