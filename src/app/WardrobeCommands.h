#pragma once

#include <string>

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The wardrobe's and the gem store's terminal commands: /wardrobe, /try, /buy, /select,
// /deselect, /outfit, /region, /balance, /packs, /buypack and /store.
struct WardrobeCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
    // A command's argument text without the blanks around it.
    static std::string Trimmed(const std::string& text);
};

}  // namespace lumi
