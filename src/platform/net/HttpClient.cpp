/*
 * Percent-escapes text, joins name and value pairs into a form body, and refuses requests that
 * break the rules for sending. FormEncode puts both sides of a pair through EscapeDataString, so a
 * '&' or '=' inside the data can't be taken for a separator. Validate throws at the first rule
 * broken and changes nothing.
 */
#include "platform/net/HttpClient.h"

#include <stdexcept>

namespace lumi::platform {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string HttpClient::EscapeDataString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, a byte such as 0xC3 is negative, and without the cast `c >> 4`
        // would index before the start of kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            escaped.push_back(ch);
        } else {
            escaped.push_back('%');
            // High four bits first: 0xC3 gives kHex[12] and kHex[3], so "%C3".
            escaped.push_back(kHex[c >> 4]);
            escaped.push_back(kHex[c & 0x0F]);
        }
    }
    return escaped;
}

std::string HttpClient::FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each field adds at least '=', so an empty body means the first field, even when its name
        // and value are both empty.
        if (!body.empty()) body.push_back('&');
        body += EscapeDataString(name);
        body.push_back('=');
        body += EscapeDataString(value);
    }
    return body;
}

void HttpClient::Validate(const HttpRequest& request) {
    if (request.url.empty()) throw std::invalid_argument("HTTP request without a URL");
    if (request.timeoutMs <= 0) throw std::invalid_argument("HTTP request needs a positive time-out");
    if (request.maxResponseBytes == 0) throw std::invalid_argument("HTTP request needs a positive reply size bound");
    // A line break would let a value start a header of its own.
    if (HasLineBreak(request.url) || HasLineBreak(request.contentType))
        throw std::invalid_argument("line break in an HTTP request's URL or content type");
    // A colon ends the name in a header line, so it is refused there but allowed in the value.
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            throw std::invalid_argument("malformed HTTP header name or value");
    }
}

}  // namespace lumi::platform
