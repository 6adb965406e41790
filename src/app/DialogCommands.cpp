/*
 * Adds /dialog and /dialogs to the terminal, both working on the shared DialogController, which is
 * looked up again for each command because there may be none. DialogCommand reads its first word
 * as "close", then as a dialog type, then as a button of the front dialog, so a type wins over a
 * button of the same name.
 */
#include "app/DialogCommands.h"

#include "app/MenuCommands.h"
#include "app/TerminalFrontEnd.h"
#include "ui/DialogController.h"

namespace lumi {

namespace {

std::string TypeNames() {
    std::string names;
    for (DialogType type : DialogTypes::All()) names += (names.empty() ? "" : ", ") + std::string(DialogTypes::Name(type));
    return names;
}

std::string ModeNames() {
    std::string names;
    // The cast relies on the modes being numbered from 0 to kCount - 1 without gaps.
    for (int i = 0; i < DialogShows::kCount; ++i)
        names += (names.empty() ? "" : ", ") + std::string(DialogShows::Name(static_cast<DialogShow>(i)));
    return names;
}

void DialogCommand(TerminalFrontEnd& terminal, const std::string& arguments) {
    auto* dialogs = DialogController::instance();
    if (!dialogs) return terminal.Print("[notice] there are no dialogs here");
    const auto words = MenuCommands::Words(arguments);
    if (words.empty() || words.size() > 2)
        return terminal.Print("[notice] usage: /dialog TYPE [MODE], /dialog close, /dialog yes|no|ok");
    if (words.size() == 1 && words[0] == "close") {
        if (!dialogs->IsDialogShowing()) return terminal.Print("[notice] no dialog is open");
        return dialogs->CloseCurrentDialog();
    }
    const auto type = DialogTypes::Parse(words[0]);
    if (!type) {
        // An answer to the dialog in front: its own button is pressed.
        Dialog* front = dialogs->current.Get();
        // Only a single word can be an answer. With no dialog in front, or with a second word,
        // "yes" is reported as an unknown type instead.
        if (words.size() == 1 && front) {
            if (front->Press(words[0])) return;
            std::string buttons;
            for (const auto& name : front->ButtonNames()) buttons += " " + name;
            return terminal.Print("[notice] " + std::string(DialogTypes::Name(front->dialogType)) + " has no " +
                                  words[0] + " button; it has:" + buttons);
        }
        return terminal.Print("[notice] no dialog type " + words[0] + ": one of " + TypeNames());
    }
    auto mode = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING;
    if (words.size() == 2) {
        const auto parsed = DialogShows::Parse(words[1]);
        if (!parsed) return terminal.Print("[notice] no show mode " + words[1] + ": one of " + ModeNames());
        mode = *parsed;
    }
    // baseDialogs is indexed by the type's enum value, and an empty slot is refused here before
    // ShowDialog is asked for it.
    if (!dialogs->baseDialogs.at(static_cast<std::size_t>(*type)))
        return terminal.Print("[notice] " + words[0] + " has no template");
    dialogs->ShowDialog(*type, mode);
}

}  // namespace

void DialogCommands::Install(TerminalFrontEnd& terminal, LumiApp&) {
    // The handlers keep a reference to the terminal that stores them, so it must outlive them.
    terminal.AddCommand("/dialog", [&terminal](const std::string& arguments) { DialogCommand(terminal, arguments); });
    terminal.AddCommand("/dialogs", [&terminal](const std::string&) {
        auto* dialogs = DialogController::instance();
        if (!dialogs || (!dialogs->IsDialogShowing() && dialogs->dialogs.empty()))
            return terminal.Print("[dialog] none open");
        std::string stack;
        // Empty entries are skipped. A list holding nothing else still prints, as "stack empty",
        // since "none open" needs an empty list and no dialog showing.
        for (const auto& dialog : dialogs->dialogs)
            if (dialog) stack += " " + std::string(DialogTypes::Name(dialog->dialogType));
        const std::string front =
            dialogs->current ? std::string(DialogTypes::Name(dialogs->current->dialogType)) : std::string("none");
        terminal.Print("[dialog] front " + front + " stack" + (stack.empty() ? std::string(" empty") : stack));
    });
}

}  // namespace lumi
