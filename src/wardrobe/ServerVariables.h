#pragma once

#include <string_view>

namespace lumi {

// Queues an avatar variable on the conversation client's client-event queue, its value with
// every blank replaced by "_". Without a conversation client (a test of the house alone)
// nothing is queued.
class ServerVariables {
public:
    static void Queue(std::string_view name, std::string_view value);
};

}  // namespace lumi
