#pragma once

#include <string>

namespace lumi {

// A client event or avatar variable went into the conversation client's queue.
struct ClientEventQueued {
    std::string name;
    std::string value;
};

}  // namespace lumi
