#pragma once

#include "engine/Routine.h"

#include <string>

namespace lumi {

class ChatScriptManager;

// The raw message channel: one NUL-separated "user, bot, data" message over TCP to the
// server's raw listener, one reply read back (kept in the client's ReceiveString). A message
// with a name ("feedback", "variables") says once the exchange is over whether it went.
class RawChannel {
public:
    explicit RawChannel(ChatScriptManager& client) : client_(client) {}

    engine::Routine Exchange(std::string data, std::string what);

private:
    ChatScriptManager& client_;
};

}  // namespace lumi
