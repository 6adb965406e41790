#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The house events' commands: /running, /yoga, /dance 1|2|3|hiphop, /stopall. They act through
// the event manager as the action bar does, but leave the bar as it is.
struct HouseEventCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
