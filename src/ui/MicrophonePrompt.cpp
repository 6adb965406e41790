#include "ui/MicrophonePrompt.h"

#include "core/SettingsController.h"
#include "core/SettingsEvents.h"
#include "engine/Engine.h"
#include "ui/DialogController.h"
#include "ui/YesNoDialog.h"

namespace lumi {

void MicrophonePrompt::Awake() {
    asked_ = engine::Engine::Current().Events().Subscribe<MicrophoneQuestion>([this](const MicrophoneQuestion&) { Ask(); });
}

void MicrophonePrompt::Ask() {
    auto* dialogs = DialogController::instance();
    if (!dialogs || question_) return;
    engine::Ref<MicrophonePrompt> self(this);
    // Stacked, so a dialog already open keeps its place and the question still comes.
    question_ = dialogs->ShowYesNoDialog(
        "Microphone", "Lumi can listen when you talk to her. Allow the microphone?",
        [self] {
            if (self) self->Answer(true);
        },
        [self] {
            if (self) self->Answer(false);
        },
        DialogShow::STACK);
    // At the right and smaller: Lumi, on the left in the menu and beside the chat in the house,
    // stays in view while she asks.
    if (auto* question = question_.Get()) question->Place(kOffset, kScale);
}

void MicrophonePrompt::Answer(bool allowed) {
    // Taken first: the dialog's own answer closes it, and closing it here runs no answer.
    Dialog* question = question_.Get();
    question_.Reset();
    if (auto* settings = SettingsController::Instance()) settings->SetMicrophone(allowed);
    if (question) question->Close();
}

}  // namespace lumi
