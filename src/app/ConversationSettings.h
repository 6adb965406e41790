#pragma once

#include <string>
#include <vector>

namespace lumi {

class ReplyPerformer;

// Where the conversation client talks to (the embedded server's addresses or configured ones)
// and what runs its replies.
struct ConversationSettings {
    ReplyPerformer* performer = nullptr;
    std::vector<std::string> ipAddressList;
    std::string internalIP = "127.0.0.1";
    int port = 1024;
    std::string EventIPAddr;
    // How long a post waits for its reply before it counts as lost.
    long postTimeoutMs = 500;
};

}  // namespace lumi
