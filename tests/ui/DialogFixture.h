/*
 * Gives dialog tests a running board and a plain-text record of what it does. The constructor
 * subscribes to the dialog events, turns each into one line, and then creates the board. Tests act
 * on `controller`, call Take() to compare the lines since the last call, and use Stack() and
 * Front() to look at the state left behind.
 */
#pragma once

#include "engine/EventBus.h"
#include "engine/Resources.h"
#include "support/CoreFixture.h"
#include "ui/DialogCanvas.h"
#include "ui/DialogController.h"
#include "ui/DialogEvents.h"

#include <string>
#include <vector>

namespace lumi::testing {

// The main dialog board on its canvas, with every dialog line the terminal would print kept
// in `lines`.
class DialogFixture : public CoreFixture {
protected:
    // The subscriptions come before Create, so an event raised while the board is being built is
    // recorded too.
    DialogFixture() {
        engine::Resources::SetRoot(LUMI_SOURCE_DIR "/resources");
        auto& events = engine->Events();
        Keep<DialogOpened>(events, [](const DialogOpened& e) { return "open " + e.name + " " + e.mode; });
        Keep<DialogDiscarded>(events, [](const DialogDiscarded& e) { return "discarded " + e.name; });
        Keep<DialogHidden>(events, [](const DialogHidden& e) { return "hidden " + e.name; });
        Keep<DialogShown>(events, [](const DialogShown& e) { return "shown " + e.name; });
        Keep<DialogClosed>(events, [](const DialogClosed& e) { return "closed " + e.name; });
        Keep<DialogOverlayChanged>(
            events, [](const DialogOverlayChanged& e) { return std::string("overlay ") + (e.on ? "on" : "off"); });
        Keep<PageChanged>(events, [](const PageChanged& e) { return "page " + e.name + " " + std::to_string(e.index); });
        controller = DialogCanvas::Create();
        Advance(0.1);
    }

    template <typename E, typename F>
    void Keep(engine::EventBus& events, F format) {
        connections.push_back(events.Subscribe<E>([this, format](const E& e) { lines.push_back(format(e)); }));
    }
    // The lines since the last call.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    // Follows the order of the controller's list, so a YesNo with an Ok stacked on it gives
    // {"YesNo", "Ok"}. Empty entries are skipped.
    std::vector<std::string> Stack() const {
        std::vector<std::string> names;
        for (const auto& d : controller->dialogs)
            if (d) names.emplace_back(DialogTypes::Name(d->dialogType));
        return names;
    }
    // Read from `current` and not from the list, since the front dialog may be missing from
    // Stack(), as it is after SHOW_PREVIOUS.
    std::string Front() const {
        return controller->current ? std::string(DialogTypes::Name(controller->current->dialogType)) : "none";
    }

    DialogController* controller = nullptr;
    std::vector<std::string> lines;
    std::vector<engine::Connection> connections;
};

}  // namespace lumi::testing
