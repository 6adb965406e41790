/*
 * Checks and completes a server's base address as plain text; no connection is tried.
 */
#include "ui/ServerAddress.h"

namespace lumi {

bool ServerAddress::IsHttp(std::string_view address) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (address.substr(0, scheme.size()) != scheme) continue;
        auto host = address.substr(scheme.size());
        return !host.empty() && host.front() != '/' && host.find_first_of(" \t\r\n") == std::string_view::npos;
    }
    return false;
}

std::string ServerAddress::WithSlash(std::string address) {
    if (!address.empty() && address.back() != '/') address += '/';
    return address;
}

}  // namespace lumi
