/*
 * Registers the terminal's slash commands and the handler for plain chat lines. The command groups
 * install themselves first, then the commands for conversation, house entry and walking are added
 * here. Handlers find their component at the moment they run, because panels and scenes come and
 * go; when it is missing, most print a notice and change nothing. Where a button exists for the
 * action, the handler clicks it and takes a refused click as an answer.
 */
#include "app/TerminalCommands.h"

#include "app/HouseEventCommands.h"
#include "app/DialogCommands.h"
#include "app/VoiceCommands.h"

#include "app/HouseCommands.h"
#include "app/InjectionCommands.h"
#include "app/LumiApp.h"
#include "app/MenuCommands.h"
#include "app/SettingsCommands.h"
#include "app/SocialCommands.h"
#include "app/PuzzleCommands.h"
#include "app/RewardsCommands.h"
#include "app/WardrobeCommands.h"
#include "app/RenderCommands.h"
#include "app/TerminalFrontEnd.h"
#include "avatar/AvatarMovementController.h"
#include "conversation/ChatMessageController.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/UIChatController.h"
#include "conversation/VariableManager.h"
#include "core/ApplicationManager.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "house/HouseWorldBuilder.h"

#include <cstdlib>
#include <sstream>

namespace lumi {

namespace {

// The quitting flag is tested first, so no search through the engine's objects starts during
// shutdown. Callers must handle null.
ChatScriptManager* Client(LumiApp& app) {
    return ChatScriptManager::applicationIsQuitting() ? nullptr : app.Engine().FindObjectOfType<ChatScriptManager>();
}

// The newest bot entry of the open panel, whose thumbs the feedback commands press.
ChatMessageController* LastBotEntry() {
    auto* chat = UIChatController::instance();
    if (!chat) return nullptr;
    // Walks from the back of the queue, where the newest entries are, and skips empty handles,
    // entries without a message component and the user's own lines.
    for (auto it = chat->logQueue.rbegin(); it != chat->logQueue.rend(); ++it)
        if (auto* entry = it->Get())
            if (auto* message = entry->GetComponent<ChatMessageController>(); message && message->isResponse)
                return message;
    return nullptr;
}

// The raw exchange says "[notice] feedback sent" (or why not) once it is over.
void Feedback(TerminalFrontEnd& terminal, LumiApp& app, bool positive) {
    if (auto* entry = LastBotEntry()) {
        // Once a bot entry is found, its button alone decides: a missing or refusing button ends
        // in the notice, and the client below is not tried. That path is for when no panel or no
        // bot entry exists.
        auto* button = positive ? entry->responsePos.Get() : entry->responseNeg.Get();
        if (button && button->Click()) return;
        terminal.Print("[notice] the thumbs of her last reply cannot be pressed now");
        return;
    }
    if (auto* client = Client(app)) {
        positive ? client->SendPositiveFeedback() : client->SendNegativeFeedback();
        return;
    }
    terminal.Print("[notice] no conversation to rate");
}

}  // namespace

// The handlers keep references to the terminal and the app, so both must outlive them. Commands
// are stored by name, so installing a name a second time replaces the earlier handler.
void TerminalCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    InjectionCommands::Install(terminal);
    HouseEventCommands::Install(terminal, app);
    MenuCommands::Install(terminal, app);
    SettingsCommands::Install(terminal, app);
    DialogCommands::Install(terminal, app);
    PuzzleCommands::Install(terminal, app);
    WardrobeCommands::Install(terminal, app);
    RewardsCommands::Install(terminal, app);
    VoiceCommands::Install(terminal, app);
    RenderCommands::Install(terminal, app);
    HouseCommands::Install(terminal, app);
    SocialCommands::Install(terminal, app);
    terminal.onChatLine = [&terminal](const std::string& line) {
        auto* chat = UIChatController::instance();
        if (!chat || !chat->sendField) {
            terminal.Print("[notice] the chat panel is not open");
            return;
        }
        // The line goes through the panel's own field and send button, so typed and piped text
        // take the same route as text entered on the panel. The field must be filled before the
        // button is pressed.
        chat->sendField->SetTextWithoutNotify(line);
        chat->ButtonSend();
    };
    terminal.AddCommand("/play", [&terminal, &app](const std::string&) {
        auto* manager = ApplicationManager::Instance();
        // The checks run from the most specific answer to the most general: already inside, house
        // failed to load, no button to press. Only after these does a refused click mean that
        // loading is still under way.
        if (manager && manager->currentSceneName == ApplicationManager::kHouseScene) {
            terminal.Print("[notice] already in the house");
            return;
        }
        if (auto failure = HouseWorldBuilder::LoadFailure()) {
            terminal.Print("[notice] the house cannot be loaded: " + *failure);
            return;
        }
        auto* client = Client(app);
        // A null client leaves play null as well, so the single check below covers both, and
        // client can be used without another test after it.
        auto* play = client ? client->uiProgressButton.Get() : nullptr;
        if (!play) {
            terminal.Print("[notice] there is no house to enter from here");
            return;
        }
        if (play->Click()) return;
        // Pressed before the house has loaded: it is entered as soon as it has.
        client->PlayWhenLoaded();
        terminal.Print("[notice] the house is loading…");
    });
    terminal.AddCommand("/good", [&terminal, &app](const std::string&) { Feedback(terminal, app, true); });
    terminal.AddCommand("/bad", [&terminal, &app](const std::string&) { Feedback(terminal, app, false); });
    terminal.AddCommand("/vars", [&terminal, &app](const std::string&) {
        auto* variables = app.Engine().FindObjectOfType<VariableManager>();
        if (!variables) {
            terminal.Print("[notice] no avatar variables here");
            return;
        }
        // Runs before the notice and the post, so that both work on the values it has gathered.
        variables->GetValues();
        terminal.Print("[notice] sending " + variables->ValuesText());
        variables->PostValues();  // "[notice] variables sent" (or why not) follows the exchange
    });
    terminal.AddCommand("/events", [&terminal, &app](const std::string&) {
        auto* client = Client(app);
        if (!client) return;
        // Printed before sending, so the line shows the queue as it stood when the command was
        // given.
        terminal.Print("[notice] posting " + client->ClientEventList.JsonString());
        client->SendEventToURL();
    });
    terminal.AddCommand("/walk", [&terminal](const std::string& arguments) {
        std::istringstream in(arguments);
        std::string xs, zs;
        char* xEnd = nullptr;
        char* zEnd = nullptr;
        in >> xs >> zs;
        // strtof leaves the end pointer at the first character it could not use: "1.5" stops at
        // the terminator and passes, "3m" stops at the m and is refused below. An empty string
        // also stops at its terminator, which is why emptiness is tested separately. Words after
        // the second are ignored, so "1 2 3" means x 1, z 2.
        float x = std::strtof(xs.c_str(), &xEnd);
        float z = std::strtof(zs.c_str(), &zEnd);
        // Any number the C library reads, NaN included: the walk itself refuses what it must.
        if (xs.empty() || zs.empty() || *xEnd || *zEnd) {
            terminal.Print("[notice] usage: /walk X Z");
            return;
        }
        auto* manager = ApplicationManager::Instance();
        if (!manager || manager->currentSceneName != ApplicationManager::kHouseScene) {
            terminal.Print("[notice] Lumi walks in the house: /play first");
            return;
        }
        auto* movement = AvatarMovementController::Instance();
        // The second number is z, not y; height is passed as 0 because the target is a floor
        // point.
        if (!movement || !movement->MoveToLocation(glm::vec3(x, 0.0f, z), true))
            terminal.Print("[notice] Lumi cannot walk there");
    });
    // "[notice] reconnecting cancelled" follows once the reconnecting post has stopped.
    terminal.AddCommand("/cancel", [&terminal](const std::string&) {
        auto* chat = UIChatController::instance();
        // Tested first so that cancelling with nothing to cancel gets an answer of its own.
        if (!chat || !chat->ReconnectingShown()) {
            terminal.Print("[notice] not reconnecting");
            return;
        }
        chat->CancelReconnecting();
    });
}

}  // namespace lumi
