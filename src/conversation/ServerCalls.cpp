/*
 * Gives the conversation code checked access to the installed network clients and turns a failed
 * HTTP response into one line of log text.
 */
#include "conversation/ServerCalls.h"

#include "platform/net/HttpClient.h"
#include "platform/net/TcpClient.h"
#include "platform/services/Services.h"

#include <stdexcept>

namespace lumi {

platform::HttpClient& ServerCalls::Http() {
    auto& services = platform::Services::Current();
    if (!services.http) throw std::logic_error("no HTTP client is installed");
    return *services.http;
}

platform::TcpClient& ServerCalls::Tcp() {
    auto& services = platform::Services::Current();
    if (!services.tcp) throw std::logic_error("no TCP client is installed");
    return *services.tcp;
}

std::string ServerCalls::WebError(const platform::HttpResponse& response) {
    // When ok is false the response's own error text is used, or a fixed one if it is empty;
    // otherwise the status is quoted, as in "(503)".
    if (!response.ok) return response.error.empty() ? "the request failed" : response.error;
    return "The remote server returned an error: (" + std::to_string(response.status) + ")";
}

}  // namespace lumi
