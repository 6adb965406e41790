/*
 * Registers the four terminal commands that list, start and stop the house's events. The handlers
 * check their words first, then ask Manager for the event manager, which prints a notice and gives
 * null when the house is not the current scene, and call it only if they got one. The lambdas hold
 * references to the terminal and the app, so both must outlive the registered commands.
 */
#include "app/HouseEventCommands.h"

#include "app/TerminalFrontEnd.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "house/EventManager.h"
#include "house/InteractiveStage.h"

#include <sstream>

namespace lumi {

namespace {

// The house's event manager once the house is entered, or none with the notice printed.
EventManager* Manager(TerminalFrontEnd& terminal, LumiApp& app) {
    // The quitting tests come first, so neither Instance() nor the scene search is reached once
    // its manager reports that the application is quitting.
    auto* manager = ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
    EventManager* events =
        EventManager::applicationIsQuitting() ? nullptr : app.Engine().FindObjectOfType<EventManager>();
    // Tested before the missing event manager below, so outside the house the user is told to
    // enter it, not that it has no events.
    if (!manager || manager->currentSceneName != ApplicationManager::kHouseScene) {
        terminal.Print("[notice] house events run in the house: /play first");
        return nullptr;
    }
    if (!events) terminal.Print("[notice] this house has no house events");
    return events;
}

// Gives the single word of the arguments. A second word gives an empty string, the same as no word
// at all, so "/dance 1 2" fails the choice test and prints the usage.
std::string Word(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string word, extra;
    in >> word;
    if (in >> extra) return {};
    return word;
}

// True, with its usage printed, when a command that takes nothing was given something.
bool Extra(TerminalFrontEnd& terminal, const std::string& command, const std::string& arguments) {
    if (arguments.find_first_not_of(" \t") == std::string::npos) return false;
    terminal.Print("[notice] usage: " + command);
    return true;
}

}  // namespace

void HouseEventCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    terminal.AddCommand("/running", [&terminal, &app](const std::string& arguments) {
        if (Extra(terminal, "/running", arguments)) return;
        EventManager* manager = Manager(terminal, app);
        if (!manager) return;
        bool any = false;
        // Entries whose Get() gives null are skipped, so a list holding nothing else still ends in
        // "none running".
        for (const auto& entry : manager->workingList)
            if (InteractableBase* event = entry.Get()) {
                any = true;
                terminal.Print("[event] running " + event->SentName() + " " +
                               InteractiveStageName(event->isInteractiveDoing));
            }
        if (!any) terminal.Print("[event] none running");
    });
    // A refused start prints its "[notice] NAME cannot start now: …" through the happenings.
    terminal.AddCommand("/yoga", [&terminal, &app](const std::string& arguments) {
        if (Extra(terminal, "/yoga", arguments)) return;
        if (EventManager* manager = Manager(terminal, app)) manager->DoActionYoga();
    });
    terminal.AddCommand("/dance", [&terminal, &app](const std::string& arguments) {
        const std::string which = Word(arguments);
        if (which != "1" && which != "2" && which != "3" && which != "hiphop") {
            terminal.Print("[notice] usage: /dance 1|2|3|hiphop");
            return;
        }
        EventManager* manager = Manager(terminal, app);
        if (!manager) return;
        if (which == "1")
            manager->DoDance1Action();
        else if (which == "2")
            manager->DoDance2Action();
        else if (which == "3")
            manager->DoDance3Action();
        else
            manager->DoHiphopDance();
    });
    terminal.AddCommand("/stopall", [&terminal, &app](const std::string& arguments) {
        if (Extra(terminal, "/stopall", arguments)) return;
        if (EventManager* manager = Manager(terminal, app)) manager->StopAllEvent();
    });
}

}  // namespace lumi
