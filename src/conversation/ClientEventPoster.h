#pragma once

#include "engine/Routine.h"

#include <string>

namespace lumi {

class ChatScriptManager;

// Posts the queued client events to "event.php", and looks up the device's outside address
// (sent on as a raw message).
class ClientEventPoster {
public:
    explicit ClientEventPoster(ChatScriptManager& client) : client_(client) {}

    // The form body of the client's queued events.
    std::string EventBody() const;
    engine::Routine Post(std::string body);
    engine::Routine FetchIP();

private:
    ChatScriptManager& client_;
};

}  // namespace lumi
