/*
 * Sends one HTTP request per call to the admin interface and returns its status and body. The
 * constructor splits the base address into host and port once; Post and Get both go through Send,
 * which opens a new connection each time and changes no member. An HTTP error status is a normal
 * Response, while network and protocol failures throw std::runtime_error.
 */
#include "AdminClient.h"

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <stdexcept>

namespace lumi::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

AdminClient::AdminClient(const std::string& baseUrl, std::string token, std::chrono::milliseconds timeout)
    : token(std::move(token)), timeout(timeout) {
    static constexpr std::string_view kScheme = "http://";
    if (!baseUrl.starts_with(kScheme)) throw std::runtime_error("\"" + baseUrl + "\" is not an http:// address");
    std::string rest = baseUrl.substr(kScheme.size());
    // Drops any path in the base address; callers pass the full path to Post or Get.
    rest = rest.substr(0, rest.find('/'));
    // The last colon splits off the port, since an IPv6 host has colons of its own: [a::b]:80
    // gives host [a::b] and port 80.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size())
        throw std::runtime_error("\"" + baseUrl + "\" has no HOST:PORT");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // The resolver wants an IPv6 address without its brackets, so [a::b] becomes a::b.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
}

AdminClient::Response AdminClient::Post(const std::string& path, const std::string& jsonBody) const {
    return Send("POST", path, jsonBody);
}

AdminClient::Response AdminClient::Get(const std::string& path) const { return Send("GET", path, ""); }

AdminClient::Response AdminClient::Send(const std::string& method, const std::string& path,
                                        const std::string& body) const {
    try {
        asio::io_context context;
        asio::ip::tcp::resolver resolver(context);
        beast::tcp_stream stream(context);
        stream.expires_after(timeout);
        stream.connect(resolver.resolve(host, port));
        http::request<http::string_body> request{http::string_to_verb(method), path, 11};
        request.set(http::field::host, host);
        if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
        if (method == "POST") {
            request.set(http::field::content_type, "application/json");
            request.body() = body;
        }
        // Must follow the body, as it sets Content-Length from it.
        request.prepare_payload();
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // An answer above 1 MiB (1 << 20 = 1048576 bytes) makes the read fail, and so throws.
        parser.body_limit(1 << 20);
        http::read(stream, buffer, parser);
        beast::error_code ignored;
        // The answer is already complete, so a failed shutdown must not turn it into an error.
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        return {static_cast<int>(parser.get().result_int()), parser.get().body()};
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error("push server " + host + ":" + port + ": " + error.code().message());
    }
}

}  // namespace lumi::server
