#pragma once

#include "engine/Routine.h"

namespace lumi {

class ChatScriptManager;

// Loads the house scene in the background while the menu shows, filling the progress bar and
// enabling the play button (and the bonus panel) once it is in.
class HouseLoader {
public:
    explicit HouseLoader(ChatScriptManager& client) : client_(client) {}

    engine::Routine Load();
    // Presses the play button once the load is done.
    void PlayWhenLoaded() { playWhenLoaded_ = true; }

private:
    ChatScriptManager& client_;
    bool playWhenLoaded_ = false;
};

}  // namespace lumi
