/*
 * Holds a fixed table of terminal commands and lays it out as aligned help text, in table order.
 */
#include "app/TerminalCommandList.h"

#include <algorithm>

namespace lumi {

const std::vector<TerminalCommandList::Entry>& TerminalCommandList::All() {
    static const std::vector<Entry> entries = {
        {"/play", "", "enter the house"},
        {"/good", "", "thumbs up for Lumi's last message"},
        {"/bad", "", "thumbs down for Lumi's last message"},
        {"/vars", "", "send the avatar variables (clothing, location, gems) as a raw message"},
        {"/events", "", "post the queued client events to the server"},
        {"/cancel", "", "stop reconnecting after a failed post (the pending message is dropped)"},
        {"/walk", "X Z", "in the house: Lumi walks to (X, Z) on the floor, or as near as she can get"},
        {"/quit", "", "quit (end of input quits too, once pending replies have arrived)"},
    };
    return entries;
}

std::string TerminalCommandList::Text() {
    std::size_t width = 0;
    // The separating space counts only when there are arguments: "/walk X Z" gives 5 + 1 + 3 = 9,
    // the widest entry here.
    for (const auto& e : All()) width = std::max(width, e.name.size() + (e.arguments.empty() ? 0 : 1 + e.arguments.size()));
    std::string text;
    for (const auto& e : All()) {
        std::string usage(e.name);
        if (!e.arguments.empty()) usage += " " + std::string(e.arguments);
        // Padding to the common width makes the summaries line up; with width 9 each starts after
        // 2 + 9 + 2 = 13 characters. No usage is cut, since width is the maximum over the same
        // entries.
        usage.resize(width, ' ');
        text += "  " + usage + "  " + std::string(e.summary) + "\n";
    }
    return text;
}

}  // namespace lumi
