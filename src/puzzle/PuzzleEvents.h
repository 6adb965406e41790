#pragma once

#include <optional>
#include <string>

namespace lumi {

// What the word puzzle shows, raised on the engine's event bus as it happens. A level is named
// by its 1-based number in the sequence, or by the notification id of a pushed one.

// A level is on the board: `board` is "words" or "link".
struct PuzzleLevelShown {
    std::optional<int> number;
    std::string bonusId;
    std::string board;
    std::string title;
};
// A word spelled on the wheel (or typed): "found", "extra", "wrong" or "already".
struct PuzzleWordChecked {
    std::string word;
    std::string result;
};
// A level is complete and its reward stored.
struct PuzzleSolved {
    std::optional<int> number;
    std::string bonusId;
    int reward = 0;
};
// A hint opened a letter of the line now reading `mask`; an empty mask: nothing was hidden.
struct PuzzleHintUsed {
    std::string mask;
    int cost = 0;
    int balance = 0;
};
// The pick box: bought, pressed again while on, or used on box `index` of line `line` (1-based).
struct PuzzlePickChanged {
    enum class Kind { On, AlreadyOn, Opened, NothingHidden };
    Kind kind = Kind::On;
    int cost = 0;
    int balance = 0;
    int line = 0;
    int index = 0;
    std::string letter;
};
// The wheel's letters in slot order after a shuffle.
struct PuzzleWheelShuffled {
    std::string letters;
};
struct PuzzleClosed {};
// The extra-word dialog: `progress` of `target` words towards the next claim.
struct PuzzleExtraShown {
    int progress = 0;
    int target = 0;
};
struct PuzzleExtraClaimed {
    int gems = 0;
};
// Something the puzzle cannot do now, or tells; follows "[notice] ".
struct PuzzleNotice {
    std::string text;
};

}  // namespace lumi
