/*
 * Queues client events and writes them as the text the event post carries. SetVariableOnServer
 * appends and announces, and JsonString reads the queue without emptying it.
 */
#include "conversation/ClientEvent.h"

#include "conversation/ClientEventQueued.h"
#include "engine/Engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace lumi {

void ClientEvent::SetVariableOnServer(std::string_view variableName, std::string_view value) {
    // Each entry is a map of its own, so a repeated name keeps every value, in the order queued.
    EventDic.push_back({{std::string(variableName), std::string(value)}});
    // With no engine running the entry is still queued, only not announced.
    if (engine::Engine::HasCurrent())
        engine::Engine::Current().Events().Raise(ClientEventQueued{std::string(variableName), std::string(value)});
}

std::string ClientEvent::JsonString() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : EventDic) list.push_back(entry);
    // Invalid UTF-8 is replaced rather than thrown on: the queue holds outside text.
    std::string text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// Only the space character changes: "10:30 AM" becomes "10:30_AM".
std::string ClientEvent::EventValue(std::string_view text) {
    std::string value(text);
    std::replace(value.begin(), value.end(), ' ', '_');
    return value;
}

}  // namespace lumi
