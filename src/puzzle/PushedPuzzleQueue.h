#pragma once

#include "puzzle/PushedPuzzle.h"

#include <functional>
#include <optional>
#include <string>

namespace lumi::platform {
class DevicePrefs;
}

namespace lumi {

// The pushed puzzles waiting to be played, oldest first: DevicePrefs "pushed_puzzle", a JSON
// array of {"id": ID, "data": {"word", "answer", "valid_word", "bonus_gem"}} (all text), kept
// by the push client until a puzzle is solved. The puzzle only reads the front and removes
// what it has paid.
class PushedPuzzleQueue {
public:
    static constexpr const char* kKey = "pushed_puzzle";

    explicit PushedPuzzleQueue(platform::DevicePrefs& prefs);

    // The oldest entry that is well formed and not paid yet (`paid` tells); entries that are
    // neither are dropped from the stored queue with a warning, so they never block it.
    std::optional<PushedPuzzle> Front(const std::function<bool(const std::string& id)>& paid);
    // Removes every entry with that id.
    void Remove(const std::string& id);

private:
    platform::DevicePrefs& prefs_;
};

}  // namespace lumi
