#pragma once

#include <cstddef>
#include <string>

namespace lumi::platform {

// One raw exchange: connect, send `bytes` whole, read one reply, close.
struct TcpRequest {
    std::string host;  // numeric address or host name
    int port = 0;      // 1 to 65535
    std::string bytes;
    long connectTimeoutMs = 2000;
    // Longest silence allowed while sending and while waiting for reply bytes.
    long receiveTimeoutMs = 2000;
    std::size_t maxReplyBytes = 2000;
};

}  // namespace lumi::platform
