#pragma once

#include "app/TerminalFrontEnd.h"

namespace lumi {

class LumiApp;

// `/listen`: the chat panel's microphone button (a press starts listening, a press while
// listening stops).
class VoiceCommands {
public:
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
