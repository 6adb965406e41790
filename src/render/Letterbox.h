#pragma once

#include <glm/vec2.hpp>

#include <algorithm>

namespace lumi::render {

// The largest rectangle of the virtual screen's shape that fits a window, centred; and window
// points mapped onto the virtual screen.
struct Letterbox {
    int x = 0, y = 0, width = 0, height = 0;  // in the window, y down

    static Letterbox Fit(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
        Letterbox box;
        if (windowWidth <= 0 || windowHeight <= 0) return box;
        const double scale =
            std::min(static_cast<double>(windowWidth) / screenWidth, static_cast<double>(windowHeight) / screenHeight);
        box.width = static_cast<int>(screenWidth * scale + 0.5);
        box.height = static_cast<int>(screenHeight * scale + 0.5);
        box.x = (windowWidth - box.width) / 2;
        box.y = (windowHeight - box.height) / 2;
        return box;
    }

    // A window point on the virtual screen (may fall outside it, in the bars).
    glm::vec2 ToScreen(glm::vec2 window, int screenWidth, int screenHeight) const {
        if (width <= 0 || height <= 0) return glm::vec2(-1.0f);
        return {(window.x - x) * screenWidth / width, (window.y - y) * screenHeight / height};
    }
};

}  // namespace lumi::render
