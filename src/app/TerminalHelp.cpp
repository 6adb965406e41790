#include "app/TerminalHelp.h"

#include <algorithm>

namespace lumi {

const std::vector<TerminalHelp::Entry>& TerminalHelp::Commands() {
    static const std::vector<Entry> commands = {
        {"/help", "", "list these commands"},
        {"/play", "", "enter the house (waits for it when it is still loading)"},
        {"/good", "", "thumbs up for Lumi's last message (sent to the server)"},
        {"/bad", "", "thumbs down for Lumi's last message (sent to the server)"},
        {"/vars", "", "send the avatar variables (clothing, location, gem count) as a raw message"},
        {"/events", "", "post the queued client events to the server's event.php"},
        {"/cancel", "", "stop reconnecting after a failed post (the pending message is dropped)"},
        {"/walk", "X Z", "in the house: Lumi walks to the floor point (X, Z), or as near as she can get"},
        {"/tap", "X Y", "press and release at (X, Y) on the 1280x720 screen, on consecutive frames"},
        {"/swipe", "X1 Y1 X2 Y2 [X3 Y3 ...] [MS]",
         "a finger along the path over MS ms (300); an odd count ends with MS"},
        {"/pinch", "SCALE", "two fingers around the centre spread or close by SCALE over 300 ms"},
        {"/press", "NAME", "tap that visible, interactable button or toggle (object name or label)"},
        {"/screen", "", "one [screen] KIND NAME X Y W H \"TEXT\" line per visible widget, in drawing order"},
        {"/locate", "NAME", "[locate] NAME X Y W H: the screen box of that object's meshes"},
        {"/screenshot", "PATH", "write the current frame as a 1280x720 PNG: [screenshot] PATH 1280 720"},
        {"/objects", "", "in the house: [object] NAME KIND X Y Z SX SY per object with a collider, then [object] end"},
        {"/camera", "[VIEW]", "in the house: the camera's targets, or move it to a view (home and the others)"},
        {"/bugs", "", "in the house: [bug] today N of CAP since TIME, alive K"},
        {"/quit", "", "quit (end of input quits too, once pending replies have arrived)"},
    };
    return commands;
}

const TerminalHelp::Entry* TerminalHelp::Find(std::string_view name) {
    const auto& commands = Commands();
    auto found = std::find_if(commands.begin(), commands.end(), [&](const Entry& e) { return e.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

std::string TerminalHelp::Text() {
    std::size_t width = 0;
    for (const Entry& e : Commands()) width = std::max(width, e.name.size() + 1 + e.usage.size());
    std::string text;
    for (const Entry& e : Commands()) {
        std::string head = std::string(e.name);
        if (!e.usage.empty()) head.append(" ").append(e.usage);
        text.append("  ").append(head).append(width + 2 - head.size(), ' ').append(e.what).append("\n");
    }
    return text;
}

}  // namespace lumi
