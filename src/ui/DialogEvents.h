#pragma once

#include <string>

namespace lumi {

// What the dialog stack shows, raised on the engine's event bus as it happens. Names are the
// dialog types' names, modes the show modes' names.

struct DialogOpened {
    std::string name;
    std::string mode;
};
// Not shown: another dialog was in front.
struct DialogDiscarded {
    std::string name;
};
// Stacked under a new one.
struct DialogHidden {
    std::string name;
};
// Back in front once the dialogs over it closed.
struct DialogShown {
    std::string name;
};
struct DialogClosed {
    std::string name;
};
struct DialogOverlayChanged {
    bool on = false;
};
// A paged view turned to a page.
struct PageChanged {
    std::string name;
    int index = 0;
};

}  // namespace lumi
