#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <string>
#include <string_view>

namespace lumi {

// A one-time tip overlay: shown until it is done, and done for good once it is (the player
// data keeps "is_guide_" + type + "_done").
class Guide : public engine::Component {
public:
    static constexpr const char* kTypes[] = {"SwitchBalls", "TipSkipBall", "TipSwitchBalls"};
    static bool IsKnownType(std::string_view type);

    std::string type = "SwitchBalls";
    engine::Ref<engine::GameObject> content;
    float autoHideAfterTime = -1.0f;  // seconds; -1: stays until done

    // Shows the content (GuideChanged "shown"); with an auto-hide time, Done follows then.
    void Show();
    // Hides the content and marks the type done (GuideChanged "done"), persisted at once.
    void Done();
    bool IsShowing() const { return showing_; }
    static bool IsDone(std::string_view type);

private:
    engine::Routine HideLater(float seconds);
    bool showing_ = false;
};

}  // namespace lumi
