#pragma once

#include "engine/AsyncOperation.h"
#include "platform/net/TcpRequest.h"
#include "platform/net/TcpResult.h"

#include <cstddef>
#include <string>
#include <utility>

namespace lumi::platform {

// The raw TCP service: one request, one reply, then the connection closes. Exchanges run off
// the main thread and complete through the engine's main-thread queue.
class TcpClient {
public:
    virtual ~TcpClient() = default;

    // Returns at once. Throws std::invalid_argument for an empty host, a port outside
    // 1..65535, a time-out that is not positive or a zero reply bound; every network outcome
    // comes back as a TcpResult.
    virtual engine::AsyncOperation<TcpResult> Exchange(TcpRequest request) = 0;

    engine::AsyncOperation<TcpResult> Exchange(std::string host, int port, std::string bytes, long connectTimeoutMs,
                                               long receiveTimeoutMs, std::size_t maxReplyBytes) {
        return Exchange(
            TcpRequest{std::move(host), port, std::move(bytes), connectTimeoutMs, receiveTimeoutMs, maxReplyBytes});
    }

protected:
    // The checks every backend applies before queueing.
    static void Validate(const TcpRequest& request);
};

}  // namespace lumi::platform
