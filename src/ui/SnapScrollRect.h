#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace lumi {

// Turns a scroll view whose content is a row (or column) of equal pages into a paged view:
// after a slow drag it glides to the nearest page, a quick flick moves on one page in the
// flick's direction, the indicators and the title follow the page, and the page in front can
// be scaled up. Every page change is reported as PageChanged with `viewName`.
class SnapScrollRect : public engine::Component {
public:
    struct ScaleItem {
        bool enabled = false;
        float scaleNormal = 1.0f;
        float scaleTo = 1.1f;
        float time = 0.2f;
    };
    // A drag shorter than this is a flick.
    static constexpr float kFlickSeconds = 0.15f;
    // A flick picks its page this long after the finger left.
    static constexpr float kFlickDelay = 0.1f;

    std::string viewName;
    engine::Ref<engine::ScrollRect> scroll;
    int speed = 10;
    // One per page: the indicator shown for the page in front.
    std::vector<engine::Ref<engine::GameObject>> indicators;
    engine::Ref<engine::Text> tabName;
    std::string tabNamePrefix;
    ScaleItem scaleItem;
    engine::Event<int> onPageChanged;

    // Pages, their normalised positions along the view's axis, and the step between two.
    int screens = 1;
    std::vector<float> points{0.0f};
    float stepSize = 0.0f;
    bool lerp = false;
    float target = 0.0f;
    int index = 0;
    float beginDragTimer = 0.0f;
    int direction = 1;

    // Counts the content's pages again (after pages were added).
    void CountPages();
    void MoveToPage(int page);
    void SetPage(int page);
    void NextPage();
    void PreviousPage();
    // The page a flick from `position` ends on, flicking in `direction` from `index`.
    int FlickPage(float position) const;
    // The page nearest `position` (the first of two as near).
    int NearestPage(float position) const;
    // The view's position along its axis (0 when it scrolls on neither).
    float Position() const;

protected:
    void Start() override;
    void Update() override;

private:
    // 0 horizontal, 1 vertical, -1 neither.
    int Axis() const;
    void SetPosition(float position);
    void Turned(int page, bool glide);
    void OnBeginDrag();
    void OnEndDrag();

    engine::Connection beginDrag_;
    engine::Connection endDrag_;
    float scaleTime_ = 0.0f;
    bool scaling_ = false;
    bool counted_ = false;
};

}  // namespace lumi
