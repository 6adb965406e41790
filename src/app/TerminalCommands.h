#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The slash commands of the terminal front end and its chat path, the injection commands
// (InjectionCommands) included. Each command goes through the same component a touch on the
// screen would reach.
struct TerminalCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
