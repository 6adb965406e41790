#pragma once

#include <string>

namespace lumi::platform {

// What came of one request. Transfer failures are results, not exceptions, so the caller
// can log and react to each the way it defines.
struct HttpResponse {
    // The server answered: a status line arrived and the body was read to its end, or up to
    // the size bound (see `truncated`). An error status (404, 500, ...) still counts as
    // answered; see Succeeded().
    bool ok = false;
    int status = 0;  // 0 when no status line arrived
    std::string body;
    // The reply was longer than maxResponseBytes: reading stopped there, the connection was
    // dropped, and `body` holds only the first maxResponseBytes bytes. Check this before
    // using the body; the transfer itself is not counted as failed.
    bool truncated = false;
    // libcurl's message for a failed transfer (time-out, refused, ...); empty when ok.
    std::string error;
    // libcurl's result code (0 when ok, 28 on time-out, 7 when the connection was refused);
    // -1 when the client shut down before the transfer ended.
    int curlCode = 0;
    // From Send to the end of the transfer.
    long elapsedMs = 0;

    // What a probe or a post counts as an answer: completed with a 2xx status.
    bool Succeeded() const { return ok && status >= 200 && status < 300; }
};

}  // namespace lumi::platform
