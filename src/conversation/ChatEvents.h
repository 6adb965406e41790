#pragma once

#include <string>

namespace lumi {

// What the conversation shows, raised on the engine's event bus as it happens.

// A line in the chat log: the user's or Lumi's.
struct ChatLinePosted {
    bool fromLumi = false;
    std::string text;
};
// The reconnecting notice shows (a post failed) or goes (a server answered again).
struct ReconnectingChanged {
    bool reconnecting = false;
};
// Something the conversation tells the user ("message too long", "feedback sent", …); the
// text follows the "[notice] " tag.
struct ConversationNotice {
    std::string text;
};
// Gems are awarded (a negative count spends them); `balance` is what the balance comes to once
// they are all credited.
struct GemsAwarded {
    int count = 0;
    int balance = 0;
};

}  // namespace lumi
