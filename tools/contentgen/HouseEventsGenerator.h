#pragma once

#include <nlohmann/json.hpp>

namespace lumi::contentgen {

// Adds the house events' own sections ("events", "timelines", "tutorial") to the house data
// document as it is assembled.
void AddEventSections(nlohmann::ordered_json& layout);

}  // namespace lumi::contentgen
