/*
 * Turns typed lines into calls on the puzzle panel and its level flow. Nearly all handlers first
 * call Open, which checks the house, the panel and the level and prints the refusal itself, so a
 * handler given null has nothing left to say. /puzzle makes its own checks, as it is the command
 * that opens the panel. Panel and flow are looked up again for each command, so no pointer to them
 * outlives a scene change. The handlers hold the terminal and the app by reference, and both must
 * outlive the registered commands.
 */
#include "app/PuzzleCommands.h"

#include "app/LumiApp.h"
#include "app/TerminalFrontEnd.h"
#include "core/ApplicationManager.h"
#include "puzzle/MainController.h"
#include "puzzle/PuzzleProgress.h"
#include "puzzle/PuzzleUIManager.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace lumi {

namespace {

bool InHouse() {
    auto* manager = ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene;
}

PuzzleUIManager* Panel(LumiApp& app) { return app.Engine().FindObjectOfType<PuzzleUIManager>(); }

// The level flow of the open panel, or none with the notice saying why.
MainController* Open(TerminalFrontEnd& terminal, LumiApp& app) {
    // Outside the house the search is skipped and the panel counts as closed, so the first notice
    // covers the wrong scene, a missing panel, a closed one and one without a MainController.
    PuzzleUIManager* panel = InHouse() ? Panel(app) : nullptr;
    MainController* main = panel ? panel->gameObject()->GetComponent<MainController>() : nullptr;
    if (!panel || !panel->isOpen() || !main) {
        terminal.Print("[notice] the puzzle is not open: /puzzle");
        return nullptr;
    }
    // The panel can be open with no level loaded; refusing here lets the handlers use the level
    // without a check of their own.
    if (!main->loaded()) {
        terminal.Print("[notice] no level on the board");
        return nullptr;
    }
    return main;
}

// The number in a word, only if the word is nothing else. from_chars stops at the first character
// it can't use, so "3x" ends early and gives none, as do "", "+2" and a value too large for int;
// "-2" gives -2.
std::optional<int> Whole(const std::string& word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

}  // namespace

// Asks for neither the house nor a loaded level, so a panel with an empty board can still be
// closed.
bool PuzzleCommands::Close(LumiApp& app) {
    PuzzleUIManager* panel = Panel(app);
    if (!panel || !panel->isOpen()) return false;
    panel->ClosePuzzle();
    return true;
}

void PuzzleCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    terminal.AddCommand("/puzzle", [&terminal, &app](const std::string& arguments) {
        const std::string name = TerminalFrontEnd::Trim(arguments);
        std::optional<BoardKind> board;
        // An empty name skips the lookup and leaves the board unset, which further down means the
        // stored one; only a name that is given but unknown ends in the usage line.
        if (!name.empty() && !(board = BoardFromName(name)))
            return terminal.Print("[notice] usage: /puzzle [words|link]");
        if (!InHouse()) return terminal.Print("[notice] the puzzle is in the house: /play first");
        PuzzleUIManager* panel = Panel(app);
        if (!panel) return terminal.Print("[notice] the puzzle is not here");
        if (!board) {
            auto& services = app.Services();
            board = PuzzleProgress(*services.store, *services.prefs).Board();
        }
        panel->Show(*board);
    });
    terminal.AddCommand("/level", [&terminal, &app](const std::string&) {
        if (MainController* main = Open(terminal, app))
            for (const std::string& line : main->LevelLines()) terminal.Print(line);
    });
    terminal.AddCommand("/word", [&terminal, &app](const std::string& arguments) {
        const std::string word = TerminalFrontEnd::Trim(arguments);
        // Checked before Open, so a malformed line gets its usage even while the puzzle is closed.
        if (word.empty() || word.find_first_of(" \t") != std::string::npos)
            return terminal.Print("[notice] usage: /word WORD");
        if (MainController* main = Open(terminal, app)) main->CheckAnswer(word);
    });
    terminal.AddCommand("/hint", [&terminal, &app](const std::string&) {
        if (MainController* main = Open(terminal, app)) main->HintClick();
    });
    terminal.AddCommand("/pick", [&terminal, &app](const std::string& arguments) {
        std::istringstream in(arguments);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) {
            if (MainController* main = Open(terminal, app)) main->PickBoxClick();
            return;
        }
        // With any count but two both values stay empty, so "/pick 2" and "/pick 2 x" reach the
        // same usage line.
        const auto line = words.size() == 2 ? Whole(words[0]) : std::nullopt;
        const auto index = words.size() == 2 ? Whole(words[1]) : std::nullopt;
        if (!line || !index) return terminal.Print("[notice] usage: /pick [LINE INDEX]");
        if (MainController* main = Open(terminal, app)) main->OnCellClick(*line - 1, *index - 1);
    });
    terminal.AddCommand("/board", [&terminal, &app](const std::string&) {
        // Open has just found the panel, so this second lookup is used without a null check.
        if (Open(terminal, app)) Panel(app)->ChageSkinButton();
    });
    terminal.AddCommand("/shuffle", [&terminal, &app](const std::string&) {
        if (MainController* main = Open(terminal, app)) main->Shuffle();
    });
    terminal.AddCommand("/next", [&terminal, &app](const std::string&) {
        MainController* main = Open(terminal, app);
        if (!main) return;
        // A completed game's dialogs are closed before the flow moves on; otherwise the flow is
        // called alone.
        if (main->isGameComplete()) Panel(app)->CloseDialogs();
        main->GotoNextLevel();
    });
    terminal.AddCommand("/extra", [&terminal, &app](const std::string& arguments) {
        const std::string what = TerminalFrontEnd::Trim(arguments);
        if (!what.empty() && what != "claim") return terminal.Print("[notice] usage: /extra [claim]");
        MainController* main = Open(terminal, app);
        if (!main) return;
        if (what == "claim") {
            main->ClaimExtras();
            return;
        }
        // The dialog is brought up first, then the flow is asked to show the progress.
        Panel(app)->ShowExtraDialog();
        main->ShowExtraProgress();
    });
    // The front panel's /close, where one is installed, closes the puzzle too (Close above).
    const std::vector<std::string> names = terminal.CommandNames();
    // This sees only names registered so far, so the front panel's commands have to be installed
    // before these for its /close to be kept.
    if (std::find(names.begin(), names.end(), "/close") == names.end())
        terminal.AddCommand("/close", [&terminal, &app](const std::string&) {
            if (!Close(app)) terminal.Print("[notice] no panel to close");
        });
}

}  // namespace lumi
