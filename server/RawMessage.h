#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::server {

// A raw-port message as its bytes arrive: user NUL bot NUL data NUL, each part bounded in size.
// Bytes after the third NUL are ignored.
class RawMessage {
public:
    struct Limits {
        std::size_t maxUserBytes = 256;
        std::size_t maxBotBytes = 64;
        std::size_t maxDataBytes = 8 * 1024;
    };
    enum class State { Incomplete, Complete, TooLong };

    explicit RawMessage(Limits limits) : limits(limits) {}

    State Feed(std::string_view bytes);
    State Current() const { return state; }
    // The three parts, once Complete.
    const std::vector<std::string>& Fields() const { return fields; }
    // Why the complete message cannot be answered (not UTF-8 text, control characters, no user),
    // as the reply says it; empty when it can.
    std::string Refusal() const;

private:
    Limits limits;
    State state = State::Incomplete;
    std::string pending;  // bytes of the part not yet ended
    std::vector<std::string> fields;
};

}  // namespace lumi::server
