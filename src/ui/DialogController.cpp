/*
 * Decides which dialog of a board is in front and which one returns when it closes. `current` is
 * the one in front, `dialogs` the stack with the newest last, and `watching_` the connections to
 * their closed events. ShowDialog brings dialogs in; their closing comes back through
 * OnTrackedClosed or OnUntrackedClosed, which call BringBackTop if the front one went. Each
 * controller registers for its board in Awake, and only the front-most controller answers the back
 * key.
 */
#include "ui/DialogController.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/KeyCode.h"
#include "engine/ui/Canvas.h"
#include "ui/DialogEvents.h"
#include "ui/OkDialog.h"
#include "ui/YesNoDialog.h"

#include <algorithm>

namespace lumi {

namespace {

// One slot per board, held in the engine's run state instead of a static.
struct Controllers {
    engine::Ref<DialogController> main;
    engine::Ref<DialogController> wordLink;
};
engine::Ref<DialogController>& Slot(DialogController::Board board) {
    auto& controllers = engine::Engine::Current().RunState<Controllers>();
    return board == DialogController::Board::Main ? controllers.main : controllers.wordLink;
}

void Raise(const auto& happening) { engine::Engine::Current().Events().Raise(happening); }

std::string NameOf(const Dialog& dialog) { return std::string(DialogTypes::Name(dialog.dialogType)); }

}  // namespace

DialogController* DialogController::instance(Board board) { return Slot(board).Get(); }

void DialogController::Awake() { Slot(board) = this; }

void DialogController::OnDestroy() {
    watching_.clear();
    // The slot is emptied only if it still names this controller; another one for the same board
    // may have taken it over.
    if (Slot(board).Get() == this) Slot(board).Reset();
}

// Makes the dialog under `root`, or under the controller's own box when no root is set, without
// showing it. The type's number is the index into the templates, and an empty entry gives null.
Dialog* DialogController::GetDialog(DialogType type) {
    const Template& make = baseDialogs.at(static_cast<std::size_t>(type));
    if (!make) return nullptr;
    engine::RectTransform* parent = root ? root.Get() : gameObject()->GetComponent<engine::RectTransform>();
    if (!parent) return nullptr;
    Dialog* dialog = make(*parent);
    if (!dialog) return nullptr;
    dialog->dialogType = type;
    return dialog;
}

Dialog* DialogController::ShowDialog(DialogType type, DialogShow option) {
    Dialog* dialog = GetDialog(type);
    if (!dialog) return nullptr;
    return ShowDialog(dialog, option);
}

// Takes charge of the dialog: if it is discarded it is destroyed here, so after a null result the
// caller must not use its pointer again.
Dialog* DialogController::ShowDialog(Dialog* dialog, DialogShow option) {
    if (!dialog) return nullptr;
    if (Dialog* front = current.Get()) {
        switch (option) {
            case DialogShow::DONT_SHOW_IF_OTHERS_SHOWING:
                Raise(DialogDiscarded{NameOf(*dialog)});
                engine::Object::Destroy(dialog->gameObject());
                return nullptr;
            case DialogShow::STACK:
                front->Hide();
                Raise(DialogHidden{NameOf(*front)});
                break;
            // Close runs the closed handler before it returns. With A below B, replacing B by C
            // first makes A current and shows it, then C goes in front while A stays on the stack.
            // With nothing below B, onDialogsClosed fires before C opens.
            case DialogShow::REPLACE_CURRENT:
                front->Close();  // its closing brings back the one below at once
                break;
            // The former front dialog is neither hidden nor closed and stays visible.
            case DialogShow::SHOW_PREVIOUS:
            case DialogShow::OVER_CURRENT:
                break;
        }
    }
    // Set before the events and Show, so listeners already find the new dialog in front.
    current = dialog;
    if (option == DialogShow::SHOW_PREVIOUS) Untracked(*dialog);
    else Track(*dialog);
    Raise(DialogOpened{NameOf(*dialog), std::string(DialogShows::Name(option))});
    dialog->Show();
    onDialogsOpened.Invoke();
    return dialog;
}

void DialogController::Track(Dialog& dialog) {
    dialogs.emplace_back(&dialog);
    watching_[&dialog] = dialog.onDialogClosed.Connect([this](Dialog& closed) { OnTrackedClosed(closed); });
}

void DialogController::Untracked(Dialog& dialog) {
    // Not on the stack, but watched: once closed it must stop being the one in front.
    watching_[&dialog] = dialog.onDialogClosed.Connect([this](Dialog& closed) { OnUntrackedClosed(closed); });
}

void DialogController::Remove(Dialog& dialog) {
    watching_.erase(&dialog);
    // Also sweeps out references whose object is gone.
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                                 [&](const engine::Ref<Dialog>& d) { return !d || d.Get() == &dialog; }),
                  dialogs.end());
}

void DialogController::OnTrackedClosed(Dialog& dialog) {
    // Read before anything changes. If A lies under B and A closes first, B stays in front and A
    // merely leaves the stack.
    const bool wasFront = current.Get() == &dialog;
    Raise(DialogClosed{NameOf(dialog)});
    Remove(dialog);  // wherever it stands: a closed dialog never comes back
    if (wasFront) {
        current.Reset();
        BringBackTop();
    } else if (!current && dialogs.empty()) {
        // Nothing is in front and nothing is left below, so BringBackTop will not be there to
        // report it.
        onDialogsClosed.Invoke();
    }
}

void DialogController::OnUntrackedClosed(Dialog& dialog) {
    Raise(DialogClosed{NameOf(dialog)});
    watching_.erase(&dialog);
    // If another dialog has come in front since, it keeps its place.
    if (current.Get() != &dialog) return;
    current.Reset();
    BringBackTop();
}

void DialogController::BringBackTop() {
    // A dialog whose object went another way (its scene unloaded) is no longer open.
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(), [](const engine::Ref<Dialog>& d) { return !d; }),
                  dialogs.end());
    if (dialogs.empty()) {
        onDialogsClosed.Invoke();
        return;
    }
    Dialog* top = dialogs.back().Get();
    current = top;
    Raise(DialogShown{NameOf(*top)});
    // Only a dialog hidden by STACK needs showing again; one that was merely covered is still
    // showing, and a second Show would repeat its opened event.
    if (!top->IsShowing()) top->Show();
    onDialogsOpened.Invoke();
}

// Texts and callbacks are set before ShowDialog, so they are in place when the opened events fire.
// Null comes back when the template makes another class or the dialog was discarded.
YesNoDialog* DialogController::ShowYesNoDialog(const std::string& title, const std::string& content,
                                               std::function<void()> onYes, std::function<void()> onNo,
                                               DialogShow option) {
    auto* dialog = dynamic_cast<YesNoDialog*>(GetDialog(DialogType::YesNo));
    if (!dialog) return nullptr;
    dialog->SetTitle(title);
    dialog->SetMessage(content);
    dialog->onYesClick = std::move(onYes);
    dialog->onNoClick = std::move(onNo);
    return dynamic_cast<YesNoDialog*>(ShowDialog(dialog, option));
}

OkDialog* DialogController::ShowOkDialog(const std::string& title, const std::string& content,
                                         std::function<void()> onOk, DialogShow option) {
    auto* dialog = dynamic_cast<OkDialog*>(GetDialog(DialogType::Ok));
    if (!dialog) return nullptr;
    dialog->SetTitle(title);
    dialog->SetMessage(content);
    dialog->onOkClick = std::move(onOk);
    return dynamic_cast<OkDialog*>(ShowDialog(dialog, option));
}

void DialogController::CloseCurrentDialog() {
    if (Dialog* front = current.Get()) front->Close();
}

void DialogController::CloseDialog(DialogType type) {
    if (IsDialogShowing(type)) current->Close();
}

// Compares frame numbers, so the answer lapses by itself in the next frame and needs no reset.
bool DialogController::BackKeyTaken() const {
    return backKeyFrame_ == engine::Engine::Current().Time().frameCount;
}

DialogController* DialogController::Front() {
    DialogController* front = nullptr;
    int frontOrder = 0;
    for (Board b : {Board::Main, Board::WordLink}) {
        DialogController* c = instance(b);
        if (!c || !c->current) continue;
        const auto* canvas = c->gameObject()->GetComponent<engine::Canvas>();
        const int order = canvas ? canvas->sortingOrder : 0;
        // On equal sorting orders the board visited later wins: with both at 100, WordLink is in
        // front of Main. A board without a current dialog was skipped above.
        if (!front || order >= frontOrder) {
            front = c;
            frontOrder = order;
        }
    }
    return front;
}

void DialogController::Update() {
    auto& engine = engine::Engine::Current();
    if (!engine.GetInput().GetKeyDown(engine::KeyCode::Escape)) return;
    // Only the dialog in front of both boards answers the back key, once per press.
    Dialog* front = current.Get();
    if (!front || BackKeyTaken() || Front() != this) return;
    // Marked before closing, and also when the dialog does not allow Escape, so the press counts
    // as used either way.
    backKeyFrame_ = engine.Time().frameCount;
    if (front->enableEscape) front->Close();
}

}  // namespace lumi
