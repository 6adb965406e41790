#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConversationStore.h"
#include "RuleBook.h"

namespace lumi::server {

// One turn of conversation: picks the rule for a user's message, fills in the reply and
// keeps the user's topic and variables. Shared by the HTTP and raw listeners.
class ConversationEngine {
public:
    using LogFunction = std::function<void(std::string_view)>;
    using ClockFunction = std::function<std::chrono::system_clock::time_point()>;

    // clock may be empty: the system clock.
    ConversationEngine(RuleBook rules, ConversationStore& store, std::optional<std::uint32_t> seed, LogFunction log,
                       ClockFunction clock = {});

    // The reply markup for a chat message; the empty message is the greeting turn. A request id
    // (rid) seen lately with the same message gets the reply stored for it, not a new turn.
    // Returns once the turn's writes are durable; throws std::runtime_error when they failed.
    std::string Reply(const std::string& user, const std::string& bot, const std::string& message,
                      const std::string& rid = {});
    // The same turn without waiting: the reply, and the ticket to hold it back on until its writes
    // are durable (ConversationStore::Await or WhenDurable).
    struct Started {
        std::string reply;
        ConversationStore::Ticket ticket;
    };
    Started StartReply(const std::string& user, const std::string& bot, const std::string& message,
                       const std::string& rid = {});
    // A raw message: a feedback line, the avatar variables, the device's address data, or chat.
    // Throws std::invalid_argument when a feedback or variables message is malformed.
    std::string HandleRaw(const std::string& user, const std::string& bot, const std::string& data);
    // Stores the client events of an event post; returns how many there were.
    // Throws std::invalid_argument when the list is not in the client's wire form.
    std::size_t StoreEvents(const std::string& user, const std::string& bot, const std::string& wireText);

    // "[{name:value},{name:value}]" as the client writes it; exposed for the listeners' checks.
    static std::vector<std::pair<std::string, std::string>> ParseEventList(std::string_view wireText);
    // "{name: value, name: value}" as the client writes the avatar variables.
    static std::vector<std::pair<std::string, std::string>> ParseVariables(std::string_view text);

private:
    Started Turn(const std::string& user, const std::string& bot, RulePattern::Special special,
                 const std::string& message, bool isBotMessage, const std::string& rid = {});
    // The turn's reply and its changes to state; nullopt when no rule answers. Callers hold the user's mutex.
    std::optional<std::string> RunTurn(RulePattern::Special special, const std::string& message, bool isBotMessage,
                                       UserState& state);
    std::string Feedback(const std::string& user, const std::string& bot, const std::string& line);
    // One of the rule's replies: weighted, not the one given last, each once before any again.
    std::size_t ChooseReply(const Rule& rule, UserState& state);

    // Her answer when a fact would not fit in the user's memory.
    std::string MemoryFullReply(UserState& state, const RuleBook::ExpandContext& context);

    RuleBook rules;
    ConversationStore& store;
    LogFunction log;
    ClockFunction clock;
    // A turn reads, changes and writes one user's state as a whole; turns of different users run
    // side by side (users share one of these by hash).
    std::mutex& UserMutex(const std::string& user, const std::string& bot);
    int Roll(int low, int high);  // uniform in [low, high]

    std::array<std::mutex, 64> userMutexes;
    std::mutex randomMutex;
    std::mt19937 random;
};

}  // namespace lumi::server
