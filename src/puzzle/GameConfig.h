#pragma once

namespace lumi {

// The word game's settings, read from resources/puzzle/config.json.
struct GameConfig {
    // Gems a hint costs on the crossword board, and on the column board.
    int hintCost = 5;
    int wordPuzzleHintCost = 1;
    // Gems the pick box (open any one box of the crossword) costs.
    int pickBoxCost = 8;
    // Extra words needed for one claim, and the gems each of them pays at the claim.
    int extraWordTarget = 5;
    int extraWordAward = 2;
    // Gems a built-in level pays on the column board and on the crossword board.
    int wordPuzzleReward = 10;
    int wordLinkReward = 6;
    bool isWordRightToLeft = false;
    int fontSizeInDiskMainScene = 34;
    int fontSizeInCellMainScene = 26;
};

}  // namespace lumi
