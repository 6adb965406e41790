#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The wardrobe's and the gem store's terminal commands: /wardrobe, /try, /buy, /select,
// /deselect, /outfit, /region, /balance, /packs, /buypack and /store.
struct WardrobeCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
