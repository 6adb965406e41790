#include "conversation/ChatScriptManager.h"

#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "core/Timer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TcpClient.h"
#include "platform/services/Services.h"
#include "script/ResponseToken.h"

#include <algorithm>
#include <stdexcept>

namespace lumi {

using engine::Log;
using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {
// Keeps a count of running routines true however the routine ends.
struct Counted {
    int& count;
    explicit Counted(int& c) : count(c) { ++count; }
    ~Counted() { --count; }
};

// Bytes outside ASCII become "?", as an ASCII encoder writes them.
std::string Ascii(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        out += '?';
        // Skip the continuation bytes of this UTF-8 character.
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

std::string WebError(const HttpResponse& response) {
    if (!response.ok) return response.error.empty() ? "the request failed" : response.error;
    return "The remote server returned an error: (" + std::to_string(response.status) + ")";
}
}  // namespace

platform::HttpClient& ChatScriptManager::Http() {
    auto& services = platform::Services::Current();
    if (!services.http) throw std::logic_error("no HTTP client is installed");
    return *services.http;
}

platform::TcpClient& ChatScriptManager::Tcp() {
    auto& services = platform::Services::Current();
    if (!services.tcp) throw std::logic_error("no TCP client is installed");
    return *services.tcp;
}

void ChatScriptManager::Start() {
    auto& services = platform::Services::Current();
    username = services.deviceId;
    engine::Object::DontDestroyOnLoad(gameObject());
    lastSendTime = engine::Engine::Current().Time().time;
    if (ipAddressList.empty()) {
        Log::Error("No conversation server address is configured (ipAddressList is empty); the chat stays idle");
    } else {
        connectedIPAddress = ipAddressList.front();
    }
    if (auto* image = uiProgressImage.Get()) image->SetFillAmount(0.0f);
    if (auto* button = uiProgressButton.Get()) button->interactable = false;
    if (auto* manager = ApplicationManager::Instance()) manager->isConnected = true;
    if (isTestigMode) return;
    Timer::Schedule(this, 2.0f, [this] {
        if (!ipAddressList.empty()) StartRoutine(SendRoutine(""));
        StartRoutine(LoadScene());
    });
}

void ChatScriptManager::Update() {
    double now = engine::Engine::Current().Time().time;
    if (now - lastSendTime > SendClientEventCycle) {
        if (ClientEventList.isExistEvent()) ClientEventList.CleanEvent();
        lastSendTime = now;
    }
}

engine::Routine ChatScriptManager::LoadScene() {
    co_await engine::NextFrame();
    auto operation = engine::Engine::Current().Scenes().LoadSceneAsync(SceneConnected, true);
    for (;;) {
        if (operation->isDone) {
            if (auto* image = uiProgressImage.Get()) image->SetFillAmount(1.0f);
            if (auto* button = uiProgressButton.Get()) button->interactable = true;
            if (auto* manager = ApplicationManager::Instance())
                if (auto* panel = manager->BonusPanelObject.Get()) panel->SetActive(true);
            co_return;
        }
        if (auto* image = uiProgressImage.Get()) image->SetFillAmount(operation->progress);
        co_await engine::NextFrame();
    }
}

void ChatScriptManager::SendTextToURL(const std::string& text) {
    if (ipAddressList.empty()) {
        Log::Error("No conversation server address is configured; the message is not sent");
        return;
    }
    StartRoutine(SendRoutine(text));
}

void ChatScriptManager::ShowReconnecting(bool show) {
    if (UIChatController::instance) UIChatController::instance->ShowReconnectingMessage(show);
}

engine::Routine ChatScriptManager::SendRoutine(std::string text) {
    Counted running(pendingSends_);
    auto& http = Http();
    cancelReconnecting = false;
    for (;;) {
        if (cancelReconnecting) break;
        HttpRequest post;
        post.method = HttpMethod::Post;
        post.url = connectedIPAddress + "ui.php";
        post.body = "user=" + HttpClient::EscapeDataString(username) + "&send=" + HttpClient::EscapeDataString(bot) +
                    "&message=" + HttpClient::EscapeDataString(text);
        post.timeoutMs = postTimeoutMs;
        HttpResponse response = co_await http.Send(post);
        bool dropped = false;
        if (TakePostResponse(response, &dropped)) break;
        if (dropped) co_return;  // a reply that cannot be run ends this routine

        ShowReconnecting(true);
        bool found = false;
        while (!found && !cancelReconnecting) {
            std::vector<std::string> addresses = ipAddressList;
            for (const auto& address : addresses) {
                if (cancelReconnecting) break;
                bool answered = false;
                co_await Probe(address, &answered);
                if (answered) {
                    connectedIPAddress = address;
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

bool ChatScriptManager::TakePostResponse(const HttpResponse& response, bool* dropped) {
    if (!response.Succeeded()) {
        Log::Error(WebError(response));
        return false;
    }
    if (response.truncated) {
        Log::Error("Reply from the server is larger than 1 MiB; it is dropped");
        *dropped = true;
        return false;
    }
    Log::Message("Response From Server - " + response.body);
    if (!Parse(response.body)) {
        *dropped = true;
        return false;
    }
    return true;
}

engine::Routine ChatScriptManager::Probe(std::string address, bool* answered) {
    HttpRequest head;
    head.method = HttpMethod::Head;
    head.url = address;
    head.timeoutMs = probeTimeoutMs;
    HttpResponse response = co_await Http().Send(head);
    *answered = response.Succeeded();
}

engine::Routine ChatScriptManager::FindAvailableServer(bool* found) {
    *found = false;
    for (const auto& address : std::vector<std::string>(ipAddressList)) {
        bool answered = false;
        co_await Probe(address, &answered);
        if (answered) {
            connectedIPAddress = address;
            *found = true;
            co_return;
        }
    }
}

bool ChatScriptManager::Parse(const std::string& response) {
    auto tree = ResponseToken::Build(response);
    if (!tree) return false;
    auto* manager = ApplicationManager::Instance();
    bool inHouse = manager && manager->currentSceneName == ApplicationManager::kHouseScene;
    if (!inHouse && !isTestigMode) tree->SetSimpleMode(true);
    StartRoutine(RunTree(std::move(tree)));
    return true;
}

engine::Routine ChatScriptManager::RunTree(std::unique_ptr<ResponseToken> tree) {
    Counted running(runningReplies_);
    co_await tree->DoAction(this);
}

void ChatScriptManager::SendDataNoResponse(const std::string& data) {
    Log::Message("About to connect, no response.");
    StartRoutine(RawExchange(data));
}

engine::Routine ChatScriptManager::RawExchange(std::string data) {
    std::string message = username;
    message += '\0';
    message += bot;
    message += '\0';
    message += data;
    message += '\0';
    Sendbyte = message;
    platform::TcpResult result = co_await Tcp().Exchange(
        internalIP, port, message, rawConnectTimeoutMs, rawReceiveTimeoutMs, 2000);
    if (result.connected) Log::Message("Trying socket connection");
    if (!result.ok) {
        Log::Error("Socket error: " + result.error);
        co_return;
    }
    std::string reply = result.reply;
    auto first = reply.find_first_not_of('\0');
    auto last = reply.find_last_not_of('\0');
    ReceiveString = first == std::string::npos ? std::string() : reply.substr(first, last - first + 1);
}

void ChatScriptManager::SendPositiveFeedback() {
    SendDataNoResponse(":log " + platform::Services::Current().deviceId + " GOODFB");
}

void ChatScriptManager::SendNegativeFeedback() {
    SendDataNoResponse(":log " + platform::Services::Current().deviceId + " BADFB");
}

void ChatScriptManager::SendEventToURL() {
    std::string body = "user=" + HttpClient::EscapeDataString(username) + "&bot=" + HttpClient::EscapeDataString(bot) +
                       "&event=" + Ascii(ClientEventList.JsonString());
    StartRoutine(PostEvents(std::move(body)));
}

engine::Routine ChatScriptManager::PostEvents(std::string body) {
    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = EventIPAddr + "event.php";
    post.body = std::move(body);
    post.timeoutMs = probeTimeoutMs;
    HttpResponse response = co_await Http().Send(post);
    if (!response.Succeeded()) {
        Log::Error(WebError(response));
        co_return;
    }
    Log::Message("Response Event From Server - " + response.body);
}

void ChatScriptManager::FetchIPData() {
    Log::Message("Check for IP routine. ");
    StartRoutine(FetchIPRoutine());
    Log::Message("Done with IP routine. ");
}

engine::Routine ChatScriptManager::FetchIPRoutine() {
    if (ipLookupAddress.empty()) {
        Log::Error("No IP lookup address is configured");
        co_return;
    }
    HttpRequest get;
    get.method = HttpMethod::Get;
    get.url = ipLookupAddress + "json.gp?ip=xx.xx.xx.xx";
    get.timeoutMs = probeTimeoutMs;
    get.maxResponseBytes = 64 * 1024;
    HttpResponse response = co_await Http().Send(get);
    if (!response.Succeeded() || response.truncated) {
        Log::Error(response.truncated ? "IP lookup reply is too large" : WebError(response));
        co_return;
    }
    externalIP = response.body;
    co_await engine::WaitForSeconds(1);
    externalIP.erase(std::remove_if(externalIP.begin(), externalIP.end(), [](char c) { return c == '\n' || c == '\r'; }),
                     externalIP.end());
    SendDataNoResponse(externalIP);
}

}  // namespace lumi
