/*
 * Carries one user message to the server and keeps trying until the reply runs, the message is
 * dropped or the user cancels. Send posts the form and lets TakePostResponse sort the answer;
 * after a failure it probes the address list in rounds, switches the client's connectedIPAddress
 * to the first that answers and posts again. The cancel flag lives on the client and is polled
 * between awaits, so a request in flight finishes first. The backoff is shared by all Send
 * routines of one poster.
 */
#include "conversation/ServerPoster.h"

#include "conversation/ChatEvents.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/RunningCount.h"
#include "conversation/ServerCalls.h"
#include "conversation/UIChatController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <vector>

namespace lumi {

using engine::Log;
using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {
void ShowReconnecting(bool show, bool cancelled = false) {
    if (auto* panel = UIChatController::instance()) panel->ShowReconnectingMessage(show, cancelled);
}
}  // namespace

engine::Routine ServerPoster::Send(std::string text) {
    // Counted before Http(), which may throw; the destructor takes the count back then too.
    RunningCount running(pending_);
    auto& http = ServerCalls::Http();
    // An earlier cancel left set would end this send before its first post.
    client_.cancelReconnecting = false;
    const std::string rid = NewRid();
    for (bool retry = false;; retry = true) {
        if (retry) co_await Pause(NextBackoff());
        if (client_.cancelReconnecting) break;
        HttpRequest post;
        post.method = HttpMethod::Post;
        // Joined without a separator, so the address has to end in a slash for "ui.php" to be a
        // path segment of its own.
        post.url = client_.connectedIPAddress + "ui.php";
        post.body = Body(text, rid);
        post.timeoutMs = client_.postTimeoutMs;
        HttpResponse response = co_await http.Send(post);
        const PostOutcome outcome = TakePostResponse(response);
        if (outcome == PostOutcome::Ran) {
            ResetBackoff();
            break;
        }
        if (outcome == PostOutcome::Dropped) {  // a reply that cannot be run, or a refusal
            ShowReconnecting(false);
            co_return;
        }

        ShowReconnecting(true);
        bool found = false;
        while (!found && !client_.cancelReconnecting) {
            // Iterates a copy, since the client's list may change while a probe is awaited.
            std::vector<std::string> addresses = client_.ipAddressList;
            for (const auto& address : addresses) {
                if (client_.cancelReconnecting) break;
                if (co_await Probe(address)) {
                    client_.connectedIPAddress = address;
                    found = true;
                    break;
                }
                co_await engine::NextFrame();
            }
            // With an empty list this is the one wait in the loop; without it the loop would never
            // yield.
            if (!found) co_await Pause(NextBackoff());
        }
    }
    // Reached after success and after a cancel; the flag tells the panel which of the two to
    // announce.
    ShowReconnecting(false, client_.cancelReconnecting);
    co_await engine::NextFrame();
}

std::string ServerPoster::Body(const std::string& text, const std::string& rid) const {
    return "user=" + HttpClient::EscapeDataString(client_.username) +
           "&send=" + HttpClient::EscapeDataString(client_.bot) + "&message=" + HttpClient::EscapeDataString(text) +
           "&rid=" + rid;
}

std::string ServerPoster::NewRid() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string rid(kRidLength, '0');
    std::uint64_t bits = random_();
    for (char& c : rid) {
        // Lowest four bits first: bits ending in 0x2f start the id with "f2". Sixteen digits use
        // up the 64 bits of one draw.
        c = kDigits[bits & 0xF];
        bits >>= 4;
    }
    return rid;
}

double ServerPoster::NextBackoff() {
    // Gives 0.5, 1, 2, 4, 8, 16, then 30 instead of 32; a base of 4 waits between 2 and 4 seconds.
    backoff_ = backoff_ <= 0.0 ? kFirstBackoffSeconds : std::min(backoff_ * 2.0, kLongestBackoffSeconds);
    // Between half and all of it, so many clients that failed together do not retry together.
    std::uniform_real_distribution<double> jitter(0.5, 1.0);
    return backoff_ * jitter(random_);
}

engine::Routine ServerPoster::Pause(double seconds) {
    auto& engine = engine::Engine::Current();
    const double until = engine.Time().realtimeSinceStartup + seconds;
    while (!client_.cancelReconnecting && engine.Time().realtimeSinceStartup < until) co_await engine::NextFrame();
}

std::size_t ServerPoster::LongestMessage() const {
    // Everything but the message: 41 fixed bytes with the id, so user "ann" and bot "lumi" make
    // 48. The test below keeps the unsigned subtraction from wrapping.
    const std::size_t frame = Body("").size();
    return frame < ChatScriptManager::kMaxFormBytes ? ChatScriptManager::kMaxFormBytes - frame : 0;
}

// The order of the tests matters: 400 to 499 has to be caught before the general failure, which
// leads to a repeat.
ServerPoster::PostOutcome ServerPoster::TakePostResponse(const HttpResponse& response) {
    // The server answered and refused this message: another server, or the same one again,
    // would refuse it too.
    if (response.ok && response.status >= 400 && response.status < 500) {
        Log::Error(ServerCalls::WebError(response) + "; the message is dropped");
        engine::Engine::Current().Events().Raise(ConversationNotice{
            response.status == 413 ? std::string("message too long")
                                   : "the server refused the message (" + std::to_string(response.status) + ")"});
        return PostOutcome::Dropped;
    }
    if (!response.Succeeded()) {
        Log::Error(ServerCalls::WebError(response));
        return PostOutcome::Failed;
    }
    // An answer that cannot be run is not a lost server: posting again would run the turn twice.
    const auto unreadable = [] {
        engine::Engine::Current().Events().Raise(ConversationNotice{"Lumi's answer could not be read"});
        return PostOutcome::Dropped;
    };
    // Checked before Parse, so a cut-off reply is not run in part.
    if (response.truncated) {
        Log::Error("Reply from the server is larger than 1 MiB; it is dropped");
        return unreadable();
    }
    Log::Message("Response From Server - " + response.body);
    return client_.Parse(response.body) ? PostOutcome::Ran : unreadable();
}

// Takes the address by value, so the routine has its own copy across the await.
engine::RoutineOf<bool> ServerPoster::Probe(std::string address) {
    HttpRequest head;
    head.method = HttpMethod::Head;
    head.url = address;
    head.timeoutMs = client_.probeTimeoutMs;
    HttpResponse response = co_await ServerCalls::Http().Send(head);
    co_return response.Succeeded();
}

engine::RoutineOf<bool> ServerPoster::FindAvailableServer() {
    for (const auto& address : std::vector<std::string>(client_.ipAddressList)) {
        if (co_await Probe(address)) {
            client_.connectedIPAddress = address;
            co_return true;
        }
    }
    // No answer leaves connectedIPAddress as it was.
    co_return false;
}

}  // namespace lumi
