#pragma once

#include "engine/Routine.h"

#include <string>

namespace lumi::platform {
struct HttpResponse;
}

namespace lumi {

class ChatScriptManager;

// Posts each utterance to "ui.php" and hands the reply to the client to run; when a post
// fails it shows the reconnecting notice and probes the server list until one answers (or the
// user cancels), then posts again. A 4xx answer is a refusal of that message, not a lost
// server: it is logged, noticed and the message dropped. Its routines run on the client's component.
class ServerPoster {
public:
    explicit ServerPoster(ChatScriptManager& client) : client_(client) {}

    engine::Routine Send(std::string text);
    // Probes the list once and switches to the first server that answers; true if one did.
    engine::RoutineOf<bool> FindAvailableServer();
    // Send routines still running (posting or reconnecting).
    int Pending() const { return pending_; }
    // The form posted for `text`.
    std::string Body(const std::string& text) const;
    // The most bytes of escaped message that fit in the server's form limit.
    std::size_t LongestMessage() const;

private:
    enum class PostOutcome {
        Ran,      // the reply is running
        Failed,   // a web error: reconnect and post again
        Dropped,  // the reply cannot be run: the message is done with
    };

    // True when the server answers the availability probe.
    engine::RoutineOf<bool> Probe(std::string address);
    // Logs the reply and runs it.
    PostOutcome TakePostResponse(const platform::HttpResponse& response);

    ChatScriptManager& client_;
    int pending_ = 0;
};

}  // namespace lumi
