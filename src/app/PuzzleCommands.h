#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The word puzzle's terminal commands: /puzzle, /level, /word, /hint, /pick, /board, /shuffle,
// /next, /extra and the panel's /close.
class PuzzleCommands {
public:
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
    // Closes the puzzle panel when it is open ("[puzzle] closed"); false when it was not.
    static bool Close(LumiApp& app);
};

}  // namespace lumi
