#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lumi::platform {

enum class HttpMethod { Get, Post, Head };

// One HTTP request as its caller built it: the body is sent byte for byte, never re-encoded.
struct HttpRequest {
    static constexpr std::size_t kDefaultMaxResponseBytes = 1024 * 1024;

    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Already encoded (form text, JSON, ...); sent only with POST.
    std::string body;
    std::string contentType = "application/x-www-form-urlencoded";
    // Extra header lines as name and value; CR or LF in either is refused.
    std::vector<std::pair<std::string, std::string>> headers;
    // Bound on the whole transfer, connect included. Must be positive: there is no unbounded
    // wait on the network.
    long timeoutMs = 0;
    // The most body bytes kept. A longer reply stops being read and comes back with
    // `truncated` set, so "larger than 1 MiB" is told apart from any reply that fits.
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
};

}  // namespace lumi::platform
