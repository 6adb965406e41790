#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// The queue of client events for the conversation server: each entry is one variable name
// and one text value; the same variable may be queued any number of times.
class ClientEvent {
public:
    std::vector<std::map<std::string, std::string>> EventDic;

    // Queues one entry and raises ClientEventQueued on the current engine's events.
    void SetVariableOnServer(std::string_view variableName, std::string_view value);
    bool isExistEvent() const { return !EventDic.empty(); }
    void CleanEvent() { EventDic.clear(); }
    // Compact JSON of the queue with every double quote removed:
    // [{user_open_chat:10:30_AM},{event_started:Jack_Box}]
    std::string JsonString() const;
    // Kept for the server's side of the exchange; the app reads no events back.
    void CreateEventFromJson(std::string_view /*jsonString*/) {}

    // Event values have every blank replaced by "_".
    static std::string EventValue(std::string_view text);
};

}  // namespace lumi
