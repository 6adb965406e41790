#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumi::platform {

// One real-money purchase as the store keeps it. A request starts pending and then becomes
// purchased, cancelled or failed; a purchased one may later be refunded. `acknowledged` is the
// app's "credited, you may forget it": until then the store delivers it again.
struct StoreTransaction {
    enum class State { Pending, Purchased, Cancelled, Failed, Refunded };

    std::string id;
    std::string productId;
    State state = State::Pending;
    bool acknowledged = false;
    std::string reason;  // why it failed

    static std::string_view StateName(State state);
    static std::optional<State> ParseState(std::string_view name);
};

}  // namespace lumi::platform
