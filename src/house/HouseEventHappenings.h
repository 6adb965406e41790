#pragma once

#include <string>

namespace lumi {

// What the house events visibly do, raised on the engine's event bus as it happens. Event
// names are as the server receives them (blanks as "_").

// A house event started.
struct HouseEventStarted {
    std::string name;
};
// A house event ended by itself, or was stopped while it ran.
struct HouseEventEnded {
    std::string name;
    bool stopped = false;
};
// Nothing ran for a while: Lumi strolls to a walking point (raised before her walk starts).
struct HouseEventStroll {
    std::string point;
};
// An asked-for event (the action bar, a command) could not start; `reason` says which check
// failed.
struct HouseEventRefused {
    std::string name;
    std::string reason;
};
// Something the house events tell the user (a load error of their data); follows "[notice] ".
struct HouseEventNotice {
    std::string text;
};
// The action bar opened or closed.
struct ActionBarToggled {
    bool open = false;
};
// The jack-in-the-box opened (its timeline started) or closed again (the timeline is over).
struct JackInTheBoxChanged {
    bool open = false;
};
// The tutorial waits for the user to press `button`, showing `caption` beside it.
struct TutorialWaiting {
    std::string button;
    std::string caption;
};
// The tutorial played to its end.
struct TutorialDone {};

}  // namespace lumi
