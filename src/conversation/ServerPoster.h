#pragma once

#include "engine/Routine.h"

#include <cstddef>
#include <random>
#include <string>

namespace lumi::platform {
struct HttpResponse;
}

namespace lumi {

class ChatScriptManager;

// Posts each utterance to "ui.php" and hands the reply to the client to run; when a post
// fails it shows the reconnecting notice and probes the server list until one answers (or the
// user cancels), then posts again. A 4xx answer is a refusal of that message, not a lost
// server: it is logged, noticed and the message dropped. Retries and probes back off (0.5 s
// doubling to 30 s, with jitter; back to the start once a post succeeds). Every post of one
// message carries the same request id ("rid"), so a server can tell a repeat from a new turn.
// Its routines run on the client's component.
class ServerPoster {
public:
    explicit ServerPoster(ChatScriptManager& client) : client_(client) {}

    engine::Routine Send(std::string text);
    // Probes the list once and switches to the first server that answers; true if one did.
    engine::RoutineOf<bool> FindAvailableServer();
    // Send routines still running (posting or reconnecting).
    int Pending() const { return pending_; }
    // The form posted for `text` (the request id has a fixed length, so the default stands in
    // for any when only the size matters).
    std::string Body(const std::string& text, const std::string& rid = std::string(kRidLength, '0')) const;
    // The wait before the next retry or probe round, and the next one after it.
    double NextBackoff();
    void ResetBackoff() { backoff_ = 0.0; }

    static constexpr std::size_t kRidLength = 16;
    static constexpr double kFirstBackoffSeconds = 0.5;
    static constexpr double kLongestBackoffSeconds = 30.0;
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
    // Waits `seconds` of real time, or less if the user cancels reconnecting.
    engine::Routine Pause(double seconds);
    std::string NewRid();

    ChatScriptManager& client_;
    int pending_ = 0;
    double backoff_ = 0.0;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace lumi
