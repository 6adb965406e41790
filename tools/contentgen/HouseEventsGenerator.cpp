/*
 * Leaves the house JSON it is given just as it was.
 */
#include "HouseEventsGenerator.h"

namespace lumi::contentgen {

void HouseEventsGenerator::AddEventSections(nlohmann::ordered_json&) {}

}  // namespace lumi::contentgen
