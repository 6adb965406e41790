/*
 * Adds the terminal commands that report the current screen, press footer buttons, close panels
 * and turn pages. The handlers look up controllers anew on each call, because these come and go
 * with the scenes, and answer with a notice when the needed one is absent. Footer and panel
 * actions first check that the house is the current scene.
 */
#include "app/MenuCommands.h"

#include "app/LumiApp.h"
#include "app/TerminalFrontEnd.h"
#include "core/ApplicationManager.h"
#include "core/UIController.h"
#include "rewards/BonusController.h"
#include "rewards/BonusPanelView.h"
#include "ui/SnapScrollRect.h"

#include <charconv>
#include <sstream>

namespace lumi {

namespace {

bool InHouse() {
    auto* manager = ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene;
}

// The house's controller, or why there is none.
UIController* HouseUi(TerminalFrontEnd& terminal) {
    // A null result has always been explained to the user by this notice, so callers need only
    // test the pointer. A controller found outside the house is withheld as well.
    auto* ui = UIController::instance();
    if (!InHouse() || !ui) terminal.Print("[notice] the footer is in the house: /play first");
    return InHouse() ? ui : nullptr;
}

}  // namespace

// Splits on any run of whitespace: "  HowtoPlay   2 " gives two words, and a blank line gives
// none.
std::vector<std::string> MenuCommands::Words(const std::string& arguments) {
    std::istringstream in(arguments);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The handlers hold `terminal` and `app` by reference, so both must outlive the installed
// commands.
void MenuCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    terminal.AddCommand("/menu", [&terminal](const std::string&) {
        auto* manager = ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
        std::string screen = "menu";
        if (InHouse()) {
            auto* ui = UIController::instance();
            // Inside the house the open panel's name is reported, or "house" when none is open;
            // elsewhere it stays "menu".
            screen = ui && !ui->OpenPanel().empty() ? ui->OpenPanel() : "house";
        }
        terminal.Print("[menu] screen " + screen + " frozen " + (manager && manager->isFrozen ? "true" : "false"));
    });
    terminal.AddCommand("/footer", [&terminal](const std::string& arguments) {
        const auto words = Words(arguments);
        if (words.size() != 1) {
            std::string names;
            for (const auto& name : UIController::FooterButtons()) names += (names.empty() ? "" : "|") + name;
            return terminal.Print("[notice] usage: /footer " + names);
        }
        if (auto* ui = HouseUi(terminal)) ui->PressFooter(words.front());
    });
    terminal.AddCommand("/close", [&terminal](const std::string&) {
        // The bonus panel is drawn over the chat and the menu: while it shows it is in front,
        // and closes as its close button does.
        if (auto* bonus = BonusController::Instance(); bonus && bonus->IsShown() && !BonusPanelView::Yielding()) {
            // A gift being claimed keeps its panel open; the command ends here and does not go on
            // to close a house panel behind it.
            if (bonus->Claiming()) return terminal.Print("[notice] the gift is being opened");
            return bonus->CloseButton();
        }
        auto* ui = InHouse() ? UIController::instance() : nullptr;
        if (!ui || !ui->CloseOpenPanel()) terminal.Print("[notice] no panel is open");
    });
    terminal.AddCommand("/page", [&terminal, &app](const std::string& arguments) {
        const auto words = Words(arguments);
        int page = 0;
        // The number must use up the whole word: "2" is the third page, while "2x" stops at the x
        // and brings up the usage line.
        if (words.size() != 2 ||
            std::from_chars(words[1].data(), words[1].data() + words[1].size(), page).ptr !=
                words[1].data() + words[1].size())
            return terminal.Print("[notice] usage: /page NAME N (pages count from 0)");
        std::string shown;
        // The first view with that exact name turns and ends the command. Getting past the loop
        // means none matched, so `shown` then names every view found.
        for (auto* view : app.Engine().FindObjectsOfType<SnapScrollRect>()) {
            if (view->viewName == words[0]) return view->MoveToPage(page);
            shown += " " + view->viewName;
        }
        terminal.Print("[notice] no paged view " + words[0] + " on screen" +
                       (shown.empty() ? std::string(" (open one first, as /dialog HowtoPlay)") : ":" + shown));
    });
}

}  // namespace lumi
