#include "app/VoiceCommands.h"

#include "app/LumiApp.h"
#include "app/RecordAudioPanel.h"
#include "app/VoiceEvents.h"

namespace lumi {

void VoiceCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    terminal.AddCommand("/listen", [&app](const std::string&) {
        auto* panel = app.Engine().FindObjectOfType<RecordAudioPanel>();
        if (!panel) {
            app.Engine().Events().Raise(VoiceNoMicrophone{"voice input is off in this run"});
            return;
        }
        // The visible button when the chat panel shows one (so it clicks like a tap), else the
        // panel's own press: the same path either way.
        if (panel->Available())
            for (auto& button : panel->startRecordingButtons)
                if (auto* b = button.Get(); b && b->isActiveAndEnabled() && b->Click()) return;
        panel->OnStartRecordingPressed();
    });
}

}  // namespace lumi
