#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The daily bonus's, the guide's and the clock's terminal commands: /bonus, /claim,
// /guide TYPE and /clock [OFFSET].
struct RewardsCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
