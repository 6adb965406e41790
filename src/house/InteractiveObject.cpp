#include "house/InteractiveObject.h"

namespace lumi {

std::string InteractiveObject::SelectDesciption() {
    if (ObjectDescription.empty()) return {};
    isInteractived = true;
    return ObjectDescription[std::uniform_int_distribution<std::size_t>(0, ObjectDescription.size() - 1)(random_)];
}

}  // namespace lumi
