#include "conversation/ServerPoster.h"

#include "conversation/ChatEvents.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/ServerCalls.h"
#include "conversation/UIChatController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "platform/net/HttpClient.h"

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
    RunningCount running(pending_);
    auto& http = ServerCalls::Http();
    client_.cancelReconnecting = false;
    for (;;) {
        if (client_.cancelReconnecting) break;
        HttpRequest post;
        post.method = HttpMethod::Post;
        post.url = client_.connectedIPAddress + "ui.php";
        post.body = Body(text);
        post.timeoutMs = client_.postTimeoutMs;
        HttpResponse response = co_await http.Send(post);
        const PostOutcome outcome = TakePostResponse(response);
        if (outcome == PostOutcome::Ran) break;
        if (outcome == PostOutcome::Dropped) {  // a reply that cannot be run, or a refusal
            ShowReconnecting(false);
            co_return;
        }

        ShowReconnecting(true);
        bool found = false;
        while (!found && !client_.cancelReconnecting) {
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
            co_await engine::NextFrame();
        }
        co_await engine::NextFrame();
    }
    ShowReconnecting(false, client_.cancelReconnecting);
    co_await engine::NextFrame();
}

std::string ServerPoster::Body(const std::string& text) const {
    return "user=" + HttpClient::EscapeDataString(client_.username) + "&send=" +
           HttpClient::EscapeDataString(client_.bot) + "&message=" + HttpClient::EscapeDataString(text);
}

std::size_t ServerPoster::LongestMessage() const {
    const std::size_t frame = Body("").size();
    return frame < ChatScriptManager::kMaxFormBytes ? ChatScriptManager::kMaxFormBytes - frame : 0;
}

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
    if (response.truncated) {
        Log::Error("Reply from the server is larger than 1 MiB; it is dropped");
        return PostOutcome::Dropped;
    }
    Log::Message("Response From Server - " + response.body);
    return client_.Parse(response.body) ? PostOutcome::Ran : PostOutcome::Dropped;
}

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
    co_return false;
}

}  // namespace lumi
