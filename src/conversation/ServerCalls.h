#pragma once

#include <string>

namespace lumi::platform {
class HttpClient;
class TcpClient;
struct HttpResponse;
}  // namespace lumi::platform

namespace lumi {

// What the conversation's network jobs share: the installed clients and how a failed call reads.
class ServerCalls {
public:
    // A missing client is an error that ends the routine asking for it.
    static platform::HttpClient& Http();
    static platform::TcpClient& Tcp();
    // The log text of a failed HTTP call.
    static std::string WebError(const platform::HttpResponse& response);
};

}  // namespace lumi
