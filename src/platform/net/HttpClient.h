#pragma once

#include "engine/AsyncOperation.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumi::platform {

// The HTTP service. Transfers run off the main thread; the result lands through the engine's
// main-thread queue, so a routine awaits it with `co_await client.Send(request)` while the
// frame goes on drawing. Only the transport lives here: callers build bodies and log.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Starts the transfer and returns at once. Throws std::invalid_argument for a request
    // that cannot be sent as asked (no time-out, empty URL, CR/LF in a header); every
    // network outcome, failures included, comes back as an HttpResponse.
    virtual engine::AsyncOperation<HttpResponse> Send(HttpRequest request) = 0;

    // Percent-escaping of UTF-8 bytes: the RFC 3986 unreserved characters (letters, digits,
    // "-", ".", "_", "~") stay, every other byte becomes %XX in upper case (a blank is "%20").
    static std::string EscapeDataString(std::string_view text);
    // "name=value&name=value" with both sides escaped as above.
    static std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

protected:
    // The checks every backend applies before queueing.
    static void Validate(const HttpRequest& request);
};

}  // namespace lumi::platform
