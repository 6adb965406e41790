#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lumi {

// The letter wheel of a level: slot k shows letter indexes[k] of the level's word. Slot 0 sits
// at the top and the others follow counter-clockwise, 360/n degrees apart. Pure logic: the
// panel draws it and the line drawer selects on it.
class LetterWheel {
public:
    // `word` with surrounding blanks already removed, UTF-16 code units.
    void Load(const std::u16string& word);
    // A saved order is taken when it is a permutation of this word's letters; otherwise the
    // letters are shuffled with `seed` (the same seed, the same order).
    void SetOrder(const std::optional<std::vector<int>>& saved, std::uint32_t seed);
    // A new order that differs from the current one (unchanged with fewer than two letters).
    void Shuffle(std::mt19937& random);

    int numLetters() const { return static_cast<int>(word_.size()); }
    const std::vector<int>& indexes() const { return indexes_; }
    // The letters in slot order, upper case, UTF-8.
    std::string PanWord() const;
    char16_t SlotLetter(int slot) const;
    // The centre of slot k on a wheel of that radius, relative to the wheel's centre (y up).
    glm::vec2 SlotOffset(int slot, float radius) const;

    // "2|0|1"; parsing gives none for anything that is not such a list.
    static std::string OrderText(const std::vector<int>& order);
    static std::optional<std::vector<int>> ParseOrder(const std::string& text);
    // Fisher-Yates from the end, drawing each swap from a generator seeded with `seed`.
    static void SeededShuffle(std::vector<int>& values, std::uint32_t seed);

private:
    std::u16string word_;
    std::vector<int> indexes_;
};

}  // namespace lumi
