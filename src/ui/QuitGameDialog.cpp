/*
 * Lets the yes/no handling run first, then requests the quit.
 */
#include "ui/QuitGameDialog.h"

#include "engine/Engine.h"

namespace lumi {

void QuitGameDialog::OnYesClick() {
    YesNoDialog::OnYesClick();
    engine::Engine::Current().RequestQuit();
}

}  // namespace lumi
