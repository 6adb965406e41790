/*
 * Registers the terminal commands that drive the wardrobe and the gem store. Item commands trim
 * their argument, check that the wardrobe is open and the id is in the catalogue, and then call
 * the wardrobe controller. The balance, pack and store commands talk to the catalogue or
 * StorePurchases directly and need no open wardrobe. Refusals are printed as notice lines.
 * Controllers are looked up afresh on each command, while the terminal is held by reference and
 * must outlive the handlers.
 */
#include "app/WardrobeCommands.h"

#include "app/LumiApp.h"
#include "app/TerminalFrontEnd.h"
#include "core/ApplicationManager.h"
#include "wardrobe/SkinManager.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/UIWardrobeController.h"
#include "wardrobe/WardrobeCatalogue.h"

#include <sstream>
#include <stdexcept>

namespace lumi {

std::string WardrobeCommands::Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text that is empty or all blanks stops here, because substr would throw on a start of npos.
    if (first == std::string::npos) return {};
    // A non-blank character is known to exist, so the backward search succeeds. For two spaces,
    // "red hat" and a tab, first is 2 and last is 8, which gives a length of 7.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

// False as well when there is no ApplicationManager yet.
bool InHouse() {
    auto* manager = ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene;
}

// The open wardrobe, or none with a notice saying why.
UIWardrobeController* OpenWardrobe(TerminalFrontEnd& terminal) {
    // Outside the house the controller is not even asked for; that case ends in the same notice as
    // a closed wardrobe.
    auto* wardrobe = InHouse() ? UIWardrobeController::Instance() : nullptr;
    if (!wardrobe || !wardrobe->IsOpen()) {
        terminal.Print("[notice] the wardrobe is not open: /wardrobe first");
        return nullptr;
    }
    return wardrobe;
}

// A row command's item: known to the catalogue, or a notice naming it.
bool KnownItem(TerminalFrontEnd& terminal, const std::string& id) {
    // Callers run this after OpenWardrobe succeeds, so a failed command prints one notice, not
    // two.
    if (id.empty()) {
        terminal.Print("[notice] which item? give its id, as /wardrobe lists them");
        return false;
    }
    if (!WardrobeCatalogue::Current().FindItem(id)) {
        terminal.Print("[notice] no item " + id + " in the wardrobe");
        return false;
    }
    return true;
}

// Fields are separated by spaces, and the title comes last in quotes so that its extent is clear.
void PrintPacks(TerminalFrontEnd& terminal) {
    for (const GemPack& pack : WardrobeCatalogue::Current().Packs())
        terminal.Print("[packs] " + pack.id + " " + std::to_string(pack.gems) + " " + pack.price + " \"" + pack.title +
                       "\"");
}

// Shared by /select and /deselect, which differ only in the controller method passed as a member
// pointer. When that method returns false, the refusal text completes a sentence that begins with
// the id, as in "ID cannot be deselected".
void RowCommand(TerminalFrontEnd& terminal, const std::string& arguments,
                bool (UIWardrobeController::*control)(std::string_view), const char* refusal) {
    const std::string id = WardrobeCommands::Trimmed(arguments);
    auto* wardrobe = OpenWardrobe(terminal);
    if (!wardrobe || !KnownItem(terminal, id)) return;
    if (!(wardrobe->*control)(id)) terminal.Print("[notice] " + id + " " + refusal);
}

// Declared ahead so that Store, the wrapper with the error handling, can come first.
void StoreVerb(TerminalFrontEnd& terminal, const std::string& arguments);

// Runs the verb and turns a std::runtime_error into a notice, so a store failure does not leave
// the command handler. Other exception types pass through.
void Store(TerminalFrontEnd& terminal, const std::string& arguments) {
    try {
        StoreVerb(terminal, arguments);
    } catch (const std::runtime_error& failure) {
        terminal.Print(std::string("[notice] the store failed: ") + failure.what());
    }
}

void StoreVerb(TerminalFrontEnd& terminal, const std::string& arguments) {
    std::istringstream in(arguments);
    // Only the first two words count: further ones are ignored, and a missing one stays empty. An
    // empty verb ends at the usage notice.
    std::string verb, value;
    in >> verb >> value;
    auto* store = StorePurchases::Current().Store();
    if (!store) {
        terminal.Print("[notice] the store is not open");
        return;
    }
    if (verb == "answer") {
        auto answer = platform::SandboxStore::ParseAnswer(value);
        // An unknown mode returns before SetAnswer, so the earlier answer stays in force.
        if (!answer) {
            terminal.Print("[notice] the store answers approve, cancel, pending, fail or unavailable, not \"" + value +
                           "\"");
            return;
        }
        store->SetAnswer(*answer);
        terminal.Print("[store] answer " + std::string(platform::SandboxStore::AnswerName(*answer)));
    } else if (verb == "approve" || verb == "decline") {
        // Both verbs settle the oldest request, with the comparison supplying the yes or no. A
        // false result means nothing was waiting.
        if (!store->SettleOldest(verb == "approve")) terminal.Print("[notice] no request is pending");
    } else if (verb == "refund") {
        std::string error;
        if (!store->Refund(value, error)) terminal.Print("[notice] no refund: " + error);
    } else if (verb == "restore") {
        store->Restore();
    } else if (verb == "list") {
        if (store->Transactions().empty()) terminal.Print("[store] no transactions");
        // The unacknowledged mark is added only to a transaction in the Purchased state; in other
        // states the flag is not shown.
        for (const auto& t : store->Transactions())
            terminal.Print("[store] " + t.id + " " + t.productId + " " +
                           std::string(platform::StoreTransaction::StateName(t.state)) +
                           (t.acknowledged || t.state != platform::StoreTransaction::State::Purchased ? "" : " unacknowledged"));
    } else {
        terminal.Print("[notice] usage: /store answer MODE | approve | decline | refund TX | restore | list");
    }
}

}  // namespace

void WardrobeCommands::Install(TerminalFrontEnd& terminal, LumiApp&) {
    terminal.AddCommand("/wardrobe", [&terminal](const std::string& arguments) {
        const std::string panel = WardrobeCommands::Trimmed(arguments);
        if (!InHouse()) {
            terminal.Print("[notice] the wardrobe is in the house: /play first");
            return;
        }
        auto* wardrobe = UIWardrobeController::Instance();
        if (!wardrobe) {
            terminal.Print("[notice] the house has no wardrobe");
            return;
        }
        // Handled before the name check below, since "close" is an action and not a panel.
        if (panel == "close") {
            if (!wardrobe->IsOpen()) {
                terminal.Print("[notice] the wardrobe is not open");
                return;
            }
            wardrobe->Close();
            return;
        }
        // "packs" is let through by name, without asking GroupOfPanel.
        if (!panel.empty() && panel != "packs" && !UIWardrobeController::GroupOfPanel(panel)) {
            terminal.Print("[notice] no wardrobe panel \"" + panel +
                           "\": tops, bottoms, shoes, accessories, hair or close");
            return;
        }
        // Without an argument, a closed wardrobe opens on tops, while an open one shows its
        // current panel again instead of jumping back to tops.
        if (!wardrobe->IsOpen())
            wardrobe->Open(panel.empty() ? "tops" : panel);
        else
            wardrobe->ShowPanel(panel.empty() ? wardrobe->CurrentPanel() : panel);
        if (panel == "packs") PrintPacks(terminal);
    });
    terminal.AddCommand("/try", [&terminal](const std::string& arguments) {
        const std::string id = WardrobeCommands::Trimmed(arguments);
        auto* wardrobe = OpenWardrobe(terminal);
        if (!wardrobe || !KnownItem(terminal, id)) return;
        // BuyTrigger acts as a tap on the row, and a tap on an item already being tried would buy
        // it. Stopping here keeps /try from spending gems.
        if (const ShopItemRow* row = wardrobe->Row(id); row && row->isTried) {
            terminal.Print("[notice] already trying " + id + ": /buy buys it");
            return;
        }
        wardrobe->BuyTrigger(id);
    });
    terminal.AddCommand("/buy", [&terminal](const std::string& arguments) {
        const std::string id = WardrobeCommands::Trimmed(arguments);
        auto* wardrobe = OpenWardrobe(terminal);
        if (!wardrobe || !KnownItem(terminal, id)) return;
        // The second tap buys; the first tries it on when that has not happened yet.
        if (const ShopItemRow* row = wardrobe->Row(id); row && !row->isTried) wardrobe->BuyTrigger(id);
        // An item not yet tried therefore gets two taps from a single /buy, and one already tried
        // gets just this one.
        wardrobe->BuyTrigger(id);
    });
    terminal.AddCommand("/select", [&terminal](const std::string& arguments) {
        RowCommand(terminal, arguments, &UIWardrobeController::SelectControl, "is not owned: /buy it first");
    });
    terminal.AddCommand("/deselect", [&terminal](const std::string& arguments) {
        RowCommand(terminal, arguments, &UIWardrobeController::DeselectControl, "cannot be deselected");
    });
    terminal.AddCommand("/outfit", [&terminal](const std::string&) {
        // Asks SkinManager and not the wardrobe, so the outfit can be listed while the wardrobe is
        // closed.
        auto* skin = SkinManager::Instance();
        if (!skin) {
            terminal.Print("[notice] Lumi dresses in the house: /play first");
            return;
        }
        std::string line = "[outfit] wearing";
        for (const std::string& id : skin->WornItems()) line += " " + id;
        terminal.Print(line);
    });
    terminal.AddCommand("/region", [&terminal](const std::string& arguments) {
        const std::string region = WardrobeCommands::Trimmed(arguments);
        auto* wardrobe = OpenWardrobe(terminal);
        if (!wardrobe) return;
        // The controller decides which names are regions; an empty argument is passed on to it
        // like any other.
        if (!wardrobe->RegionSelected(region))
            terminal.Print("[notice] no body region \"" + region + "\": head, top, hand, bottom or foot");
    });
    terminal.AddCommand("/balance", [&terminal](const std::string&) {
        terminal.Print("[balance] " + std::to_string(StorePurchases::Current().Balance()));
    });
    terminal.AddCommand("/packs", [&terminal](const std::string&) { PrintPacks(terminal); });
    terminal.AddCommand("/buypack", [&terminal](const std::string& arguments) {
        std::string error;
        // The error text is printed only when BuyPack returns false. The argument is the pack id,
        // the first field /packs prints.
        if (!StorePurchases::Current().BuyPack(WardrobeCommands::Trimmed(arguments), error)) terminal.Print("[notice] " + error);
    });
    // Goes through Store and not straight to StoreVerb, so that thrown store errors are caught.
    terminal.AddCommand("/store", [&terminal](const std::string& arguments) { Store(terminal, arguments); });
}

}  // namespace lumi
