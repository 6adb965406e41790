#pragma once

#include <string>

namespace lumi::platform {

// What came of one raw exchange. Failures are results, not exceptions, so the caller logs
// them its own way.
struct TcpResult {
    // The connection was made (callers report that step on its own).
    bool connected = false;
    // The request was sent whole and a reply was read: up to the peer's close, or up to a
    // receive time-out after at least one byte, or up to maxReplyBytes.
    bool ok = false;
    std::string reply;
    // The peer sent more than maxReplyBytes; the rest was not read.
    bool truncated = false;
    // Set when a time-out ended a step: connecting, sending, or waiting for the first byte.
    bool timedOut = false;
    // What failed and why (resolve, connect, send, receive); empty when ok. A reset after some
    // reply bytes is a failure too; `reply` still holds those bytes.
    std::string error;
    // From the start of the exchange (after any wait in the queue) to its end.
    long elapsedMs = 0;
};

}  // namespace lumi::platform
