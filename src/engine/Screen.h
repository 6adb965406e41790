#pragma once

namespace lumi::engine {

// The size of the screen in pixels, as the front end reports it.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
};

}  // namespace lumi::engine
