/*
 * Reads and changes the settings from typed lines, through the same controllers and dialogs the
 * screen uses. The handlers find these when a command runs, so they can be installed before those
 * objects exist, and a missing one is passed over. Switch registers the plain on/off settings,
 * while /music and /mic have handlers of their own because they accept more or may answer an open
 * question.
 */
#include "app/SettingsCommands.h"

#include "app/MenuCommands.h"
#include "app/TerminalFrontEnd.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "core/MusicRequested.h"
#include "core/SettingsController.h"
#include "core/UIController.h"
#include "engine/Engine.h"
#include "ui/DialogController.h"
#include "ui/MicrophonePrompt.h"
#include "ui/SettingManager.h"

namespace lumi {

namespace {

// Null while the application is quitting, so each caller tests it before use.
SettingsController* Settings() {
    return SettingsController::applicationIsQuitting() ? nullptr : SettingsController::Instance();
}

// "on" or "off" as the only word; none (with the usage) otherwise.
std::optional<bool> OnOff(TerminalFrontEnd& terminal, const std::string& command, const std::string& arguments) {
    const auto words = MenuCommands::Words(arguments);
    if (words.size() == 1 && (words[0] == "on" || words[0] == "off")) return words[0] == "on";
    terminal.Print("[notice] usage: " + command + " on|off");
    return std::nullopt;
}

// Registers one on/off command for the setter passed as a member pointer. The handler copies the
// command name, because the parameter is gone by the time a line is typed.
void Switch(TerminalFrontEnd& terminal, const std::string& command, void (SettingsController::*set)(bool)) {
    terminal.AddCommand(command, [&terminal, command, set](const std::string& arguments) {
        auto on = OnOff(terminal, command, arguments);
        if (!on) return;
        if (auto* settings = Settings()) (settings->*set)(*on);
    });
}

}  // namespace

void SettingsCommands::Install(TerminalFrontEnd& terminal, LumiApp&) {
    terminal.AddCommand("/settings", [&terminal](const std::string&) {
        auto* settings = Settings();
        if (!settings) return;
        // In the house the panel opens, as its footer button does; in the menu its dialog.
        auto* manager = ApplicationManager::Instance();
        const bool inHouse = manager && manager->currentSceneName == ApplicationManager::kHouseScene;
        // The footer is pressed only when no panel is open. With one already open in the house
        // neither branch runs, and the values are just printed.
        if (auto* ui = UIController::instance(); ui && inHouse && ui->OpenPanel().empty())
            ui->PressFooter(UIController::kSettings);
        else if (auto* dialogs = DialogController::instance(); dialogs && !inHouse)
            dialogs->ShowDialog(DialogType::Settings);
        for (const auto& [key, value] : settings->Values()) terminal.Print("[settings] " + key + " " + value);
        terminal.Print("[settings] score " + std::to_string(settings->Score()));
        // Without a client the server and user lines are still printed, with nothing after the
        // label.
        auto* client = ChatScriptManager::applicationIsQuitting() ? nullptr : ChatScriptManager::Instance();
        terminal.Print("[settings] server " + (client ? client->connectedIPAddress : std::string()));
        terminal.Print("[settings] user " + (client ? client->username : std::string()));
    });
    terminal.AddCommand("/set", [&terminal](const std::string& arguments) {
        const auto words = MenuCommands::Words(arguments);
        if (words.size() != 2) return terminal.Print("[notice] usage: /set KEY VALUE (see /settings for the keys)");
        std::string refused;
        // The server address goes to SettingManager and works without the settings controller;
        // other keys go to the controller. Both return the reason for a refusal, and an empty one
        // prints nothing.
        if (words[0] == "server") refused = SettingManager::SetServerAddress(words[1]);
        else if (auto* settings = Settings()) refused = settings->Set(words[0], words[1]);
        if (!refused.empty()) terminal.Print("[notice] " + refused);
    });
    Switch(terminal, "/sound", &SettingsController::SetSound);
    Switch(terminal, "/notifications", &SettingsController::SetNotifications);
    terminal.AddCommand("/music", [&terminal](const std::string& arguments) {
        const auto words = MenuCommands::Words(arguments);
        // The type is passed on as typed: "/music play Menu" requests "Menu".
        if (words.size() == 2 && words[0] == "play") {
            // "None" asks for silence, as an empty request does.
            engine::Engine::Current().Events().Raise(MusicRequested{words[1] == "None" ? std::string() : words[1]});
            return;
        }
        // OnOff is not used here because on failure it would print its own usage, which lacks the
        // play form.
        if (words.size() == 1 && (words[0] == "on" || words[0] == "off")) {
            if (auto* settings = Settings()) settings->SetMusic(words[0] == "on");
            return;
        }
        terminal.Print("[notice] usage: /music on|off, or /music play TYPE (Menu, Main_0, Main_1, Main_2, None)");
    });
    terminal.AddCommand("/mic", [&terminal](const std::string& arguments) {
        auto on = OnOff(terminal, "/mic", arguments);
        if (!on) return;
        // The start-up question, when it is still open, is answered by this.
        if (auto* prompt = engine::Engine::Current().FindObjectOfType<MicrophonePrompt>()) return prompt->Answer(*on);
        // Reached only when no question is open; an open one takes the answer alone, and this
        // setter is not called from here.
        if (auto* settings = Settings()) settings->SetMicrophone(*on);
    });
}

}  // namespace lumi
