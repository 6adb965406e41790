#include "conversation/ServerPoster.h"

#include "conversation/ChatScriptManager.h"
#include "conversation/ServerCalls.h"
#include "conversation/UIChatController.h"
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
void ShowReconnecting(bool show) {
    if (auto* panel = UIChatController::instance()) panel->ShowReconnectingMessage(show);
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
        post.body = "user=" + HttpClient::EscapeDataString(client_.username) +
                    "&send=" + HttpClient::EscapeDataString(client_.bot) +
                    "&message=" + HttpClient::EscapeDataString(text);
        post.timeoutMs = client_.postTimeoutMs;
        HttpResponse response = co_await http.Send(post);
        const PostOutcome outcome = TakePostResponse(response);
        if (outcome == PostOutcome::Ran) break;
        if (outcome == PostOutcome::Dropped) co_return;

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
    ShowReconnecting(false);
    co_await engine::NextFrame();
}

ServerPoster::PostOutcome ServerPoster::TakePostResponse(const HttpResponse& response) {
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
