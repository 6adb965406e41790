#pragma once

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// The settings' commands: /settings, /set KEY VALUE, /sound, /music, /notifications, /mic.
// They act through the same settings the panel's controls use, in either scene.
struct SettingsCommands {
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
};

}  // namespace lumi
