#pragma once

#include <stdexcept>
#include <string>

namespace lumi {

// Thrown while a reply's token tree is built; the whole reply is then dropped.
class ReplyParseError : public std::runtime_error {
public:
    explicit ReplyParseError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace lumi
