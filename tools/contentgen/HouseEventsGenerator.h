#pragma once

#include <nlohmann/json.hpp>

namespace lumi::contentgen {

// The house events' part of the house data file: "events" (what Lumi does on her own and on
// request, her remarks on the furniture, a conversation of bubbles), "timelines" (the
// jack-in-the-box, a playable event) and "tutorial" (the first launch's tour of her action
// bar), and the event manager's settings under settings.EventManager.
class HouseEventsGenerator {
public:
    static void AddEventSections(nlohmann::ordered_json& house);
};

}  // namespace lumi::contentgen
