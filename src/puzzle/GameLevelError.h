#pragma once

#include <stdexcept>
#include <string>

namespace lumi {

// A level record that is missing or malformed; the message names the file.
class GameLevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumi
