#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The dialogs' commands: /dialog TYPE [MODE], /dialog close, /dialog yes|no|ok, /dialogs.
struct DialogCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
