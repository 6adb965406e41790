#pragma once

#include <chrono>
#include <string>

namespace lumi::server {

// A small blocking HTTP/1.1 client for the push address, for `lumi-server push` and tools:
// one request per connection, bounded in time.
class AdminClient {
public:
    struct Response {
        int status = 0;
        std::string body;
    };

    // `baseUrl` is "http://HOST:PORT/" (a trailing path is ignored). Throws std::runtime_error
    // for an address it cannot read or a server it cannot reach in time.
    AdminClient(const std::string& baseUrl, std::string token,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

    Response Post(const std::string& path, const std::string& jsonBody) const;
    Response Get(const std::string& path) const;

private:
    Response Send(const std::string& method, const std::string& path, const std::string& body) const;

    std::string host;
    std::string port;
    std::string token;
    std::chrono::milliseconds timeout;
};

}  // namespace lumi::server
