/*
 * Converts a transaction state to its text and back, both directions scanning one table, so the
 * name given for a listed state parses to that same state again.
 */
#include "platform/store/StoreTransaction.h"

namespace lumi::platform {

namespace {
constexpr std::pair<StoreTransaction::State, std::string_view> kNames[] = {
    {StoreTransaction::State::Pending, "pending"},     {StoreTransaction::State::Purchased, "purchased"},
    {StoreTransaction::State::Cancelled, "cancelled"}, {StoreTransaction::State::Failed, "failed"},
    {StoreTransaction::State::Refunded, "refunded"},
};
}  // namespace

std::string_view StoreTransaction::StateName(State state) {
    for (const auto& [value, name] : kNames)
        if (value == state) return name;
    // Reached only by a value outside the enum, since the table has an entry for each state.
    return "pending";
}

std::optional<StoreTransaction::State> StoreTransaction::ParseState(std::string_view name) {
    for (const auto& [value, text] : kNames)
        if (text == name) return value;
    return std::nullopt;
}

}  // namespace lumi::platform
