#pragma once

#include "ui/DialogController.h"

namespace lumi {

// The canvas the dialogs of one board are drawn on, above every other: the dim overlay, the
// controller with its templates, kept across the scene switch so dialogs work in both scenes.
struct DialogCanvas {
    static constexpr int kSortingOrder = 100;

    // Also makes the back key's quit ask the main board whether a dialog took the press.
    static DialogController* Create(DialogController::Board board = DialogController::Board::Main,
                                    int sortingOrder = kSortingOrder);
};

}  // namespace lumi
