/*
 * Checks a raw TCP request before it is queued, throwing at the first rule broken.
 */
#include "platform/net/TcpClient.h"

#include <stdexcept>

namespace lumi::platform {

void TcpClient::Validate(const TcpRequest& request) {
    if (request.host.empty()) throw std::invalid_argument("TCP exchange without a host");
    // The name reaches getaddrinfo as a C string, which ends at the first NUL: "a\0b" would be
    // looked up as "a".
    if (request.host.find('\0') != std::string::npos) throw std::invalid_argument("TCP host name holds a NUL");
    if (request.port < 1 || request.port > 65535) throw std::invalid_argument("TCP port outside 1..65535");
    if (request.connectTimeoutMs <= 0 || request.receiveTimeoutMs <= 0)
        throw std::invalid_argument("TCP exchange needs positive connect and receive time-outs");
    if (request.maxReplyBytes == 0) throw std::invalid_argument("TCP exchange needs a positive reply size bound");
}

}  // namespace lumi::platform
