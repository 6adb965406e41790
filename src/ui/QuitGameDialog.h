#pragma once

#include "ui/YesNoDialog.h"

namespace lumi {

// "Quit?": yes quits the app (after its own callback), no closes.
class QuitGameDialog : public YesNoDialog {
public:
    void OnYesClick() override;
};

}  // namespace lumi
