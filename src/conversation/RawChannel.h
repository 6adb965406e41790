#pragma once

#include "engine/Routine.h"

#include <string>

namespace lumi {

class ChatScriptManager;

// The raw message channel: one NUL-separated "user, bot, data" message over TCP to the
// server's raw listener, one reply read back (kept in the client's ReceiveString).
class RawChannel {
public:
    explicit RawChannel(ChatScriptManager& client) : client_(client) {}

    engine::Routine Exchange(std::string data);

private:
    ChatScriptManager& client_;
};

}  // namespace lumi
