#pragma once

#include "engine/PixelImage.h"
#include "engine/RenderTexture.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace lumi::engine {

// A sprite (by resource name) tinted with the graphic's colour. A filled image shows the
// part fillAmount of its sprite, as progress bars and timers do.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    std::string sprite;
    // Set: the image shows what a camera drew into this picture (tinted), in place of a sprite.
    std::shared_ptr<const RenderTexture> texture;
    // Set (and no texture): the image shows these pixels made at run time (tinted), in place of
    // a sprite. Without a renderer it is only held.
    std::shared_ptr<const PixelImage> picture;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; a value that is not a number reads as 0.
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace lumi::engine
