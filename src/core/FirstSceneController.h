#pragma once

#include "engine/Component.h"

#include <functional>

namespace lumi {

// The menu scene's controller: 60 fps target; the back key quits unless a dialog is showing.
class FirstSceneController : public engine::Component {
public:
    // The one of this run, or null.
    static FirstSceneController* instance();

    // Answered by the dialog stack once it exists; until then no dialog is ever showing.
    static void SetDialogShowingQuery(std::function<bool()> query);
    static bool IsDialogShowing();
    // The back key's press of this frame already closed something (a panel): it does not quit.
    static void TakeBackKey();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace lumi
