#pragma once

#include "engine/Connection.h"

#include <functional>
#include <string>
#include <vector>

namespace lumi::engine {
class EventBus;
}

namespace lumi {

// The terminal's view of the typed happenings: subscribes to every one on a run's event bus and
// turns each into its one line ("[chat] Lumi: …", "[anim] NAME LAYER", "[gems] +N -> BALANCE"),
// handed to `print`. The subscriptions end with this object.
class HappeningLines {
public:
    using Printer = std::function<void(const std::string& line)>;

    HappeningLines(engine::EventBus& events, Printer print);

private:
    // The word puzzle's lines.
    void PuzzleLines(engine::EventBus& events, const Printer& print);
    void WardrobeLines(engine::EventBus& events, const Printer& print);
    // Music and voice input.
    void AddSoundLines(engine::EventBus& events, const Printer& print);
    // Her gaze, the ladybugs, the cat and the camera's views.
    void AddHouseWorldLines(engine::EventBus& events, const Printer& print);

    std::vector<engine::Connection> connections_;
};

}  // namespace lumi
