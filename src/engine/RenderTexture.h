#pragma once

#include <algorithm>

namespace lumi::engine {

// A picture a camera draws into instead of the screen (Camera::targetTexture), which a UI Image
// then shows (Image::texture): a close-up of her face in a panel. Only its size lives here;
// the renderer keeps its pixels on the GPU for as long as it is shared.
class RenderTexture {
public:
    static constexpr int kMaxSize = 2048;

    // Sizes are kept within 1..kMaxSize.
    RenderTexture(int width, int height)
        : width_(std::clamp(width, 1, kMaxSize)), height_(std::clamp(height, 1, kMaxSize)) {}

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
};

}  // namespace lumi::engine
