#pragma once

#include <string>
#include <string_view>

namespace lumi {

// A conversation server's base address as the settings and the command line take it.
struct ServerAddress {
    // "http://" or "https://", a host, no blanks.
    static bool IsHttp(std::string_view address);
    // Ends with "/", so "ui.php" and "event.php" can be appended.
    static std::string WithSlash(std::string address);
};

}  // namespace lumi
