/*
 * Posts the queued client events and looks up the external address, with settings read from the
 * owning client. EventBody has to be called while the queue is still full, and Post then works on
 * its own copy. FetchIP stores its reply in the client and passes it on over the raw channel.
 * Failures are logged and not retried.
 */
#include "conversation/ClientEventPoster.h"

#include "conversation/ChatScriptManager.h"
#include "conversation/ServerCalls.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "platform/net/HttpClient.h"

#include <algorithm>

namespace lumi {

using engine::Log;
using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {
// Bytes outside ASCII become "?", as an ASCII encoder writes them.
std::string Ascii(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // One character gives one "?" however many bytes it takes: a two-byte "é" becomes a single
        // "?".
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
}  // namespace

std::string ClientEventPoster::EventBody() const {
    return "user=" + HttpClient::EscapeDataString(client_.username) +
           "&bot=" + HttpClient::EscapeDataString(client_.bot) +
           "&event=" + Ascii(client_.ClientEventList.JsonString());
}

// Takes the body by value because the routine outlives the call that started it.
engine::Routine ClientEventPoster::Post(std::string body) {
    HttpRequest post;
    post.method = HttpMethod::Post;
    // The page name is appended as it is, so the configured address has to end with its slash.
    post.url = client_.EventIPAddr + "event.php";
    post.body = std::move(body);
    post.timeoutMs = client_.probeTimeoutMs;
    HttpResponse response = co_await ServerCalls::Http().Send(post);
    if (!response.Succeeded()) {
        Log::Error(ServerCalls::WebError(response));
        co_return;
    }
    Log::Message("Response Event From Server - " + response.body);
}

engine::Routine ClientEventPoster::FetchIP() {
    if (client_.ipLookupAddress.empty()) {
        Log::Error("No IP lookup address is configured");
        co_return;
    }
    HttpRequest get;
    get.method = HttpMethod::Get;
    get.url = client_.ipLookupAddress + "json.gp?ip=xx.xx.xx.xx";
    get.timeoutMs = client_.probeTimeoutMs;
    // Caps the reply at 65536 bytes; a longer one comes back marked as truncated and is dropped
    // below.
    get.maxResponseBytes = 64 * 1024;
    HttpResponse response = co_await ServerCalls::Http().Send(get);
    // A truncated reply counts as a failure even if the request itself succeeded, so externalIP
    // keeps its former value.
    if (!response.Succeeded() || response.truncated) {
        Log::Error(response.truncated ? "IP lookup reply is too large" : ServerCalls::WebError(response));
        co_return;
    }
    // Holds the whole reply body, not just an address; its line breaks stay in for the second
    // until the wait is over.
    client_.externalIP = response.body;
    co_await engine::WaitForSeconds(1);
    // Removes the line breaks so that the raw message goes out as one line.
    std::erase_if(client_.externalIP, [](char c) { return c == '\n' || c == '\r'; });
    client_.SendDataNoResponse(client_.externalIP);
}

}  // namespace lumi
