#pragma once

#include "engine/Engine.h"

namespace lumi::engine {

// The size of the screen in pixels, as the front end reports it; one per run.
struct Screen {
    int width = 1280;
    int height = 720;

    static Screen& Current() { return Engine::Current().RunState<Screen>(); }
};

}  // namespace lumi::engine
