#include "HouseEventsGenerator.h"

namespace lumi::contentgen {

void AddEventSections(nlohmann::ordered_json&) {}

}  // namespace lumi::contentgen
