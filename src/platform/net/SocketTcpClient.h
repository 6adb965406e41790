#pragma once

#include "engine/AsyncOperation.h"
#include "engine/FileDescriptor.h"
#include "engine/MainThreadQueue.h"
#include "engine/SerialWorker.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpRequest.h"
#include "platform/net/TcpResult.h"

#include <memory>

namespace lumi::platform {

// Raw exchanges over POSIX sockets on a network thread of their own, one at a time and in the
// order asked, so messages reach the peer in the order the app sent them. Every wait is
// bounded: non-blocking connect against the connect time-out, sending and receiving against
// the receive time-out counted from the last byte that moved.
//
// Host names are resolved with getaddrinfo on that thread; it cannot be cancelled, so a slow
// resolver delays this client's queue (numeric addresses never wait).
//
// Destruction ends the exchange in progress at its next wait and completes it, and every one
// still queued, with ok = false (delivered if the engine's queue still exists).
class SocketTcpClient final : public TcpClient {
public:
    explicit SocketTcpClient(std::weak_ptr<engine::MainThreadQueue> mainThread);
    ~SocketTcpClient() override;
    SocketTcpClient(const SocketTcpClient&) = delete;
    SocketTcpClient& operator=(const SocketTcpClient&) = delete;

    using TcpClient::Exchange;
    engine::AsyncOperation<TcpResult> Exchange(TcpRequest request) override;

private:
    class Connection;

    TcpResult Perform(const TcpRequest& request) const;

    std::weak_ptr<engine::MainThreadQueue> mainThread_;
    engine::FileDescriptor wakeFd_;  // eventfd, readable once stopping: ends any wait of the exchange in progress
    engine::SerialWorker worker_;    // last: its thread stops before the rest goes
};

}  // namespace lumi::platform
