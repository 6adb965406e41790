#pragma once

#include <string>
#include <vector>

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The menus' commands: /menu, /footer BUTTON, /close, /page NAME N.
struct MenuCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
    // The words of a command's arguments.
    static std::vector<std::string> Words(const std::string& arguments);
};

}  // namespace lumi
