/*
 * Runs one background scene load as a routine that looks at the operation once a frame, moves the
 * progress bar and, on completion, unlocks the menu in a fixed order before it ends.
 */
#include "conversation/HouseLoader.h"

#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/Waits.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

#include <utility>

namespace lumi {

engine::Routine HouseLoader::Load() {
    co_await engine::NextFrame();
    auto operation = engine::Engine::Current().Scenes().LoadSceneAsync(client_.SceneConnected, true);
    for (;;) {
        if (operation->isDone) {
            // Filled outright, since the last progress value shown may have been below 1.
            if (auto* image = client_.uiProgressImage.Get()) image->SetFillAmount(1.0f);
            if (auto* button = client_.uiProgressButton.Get()) button->interactable = true;
            if (auto* manager = ApplicationManager::Instance())
                if (auto* panel = manager->BonusPanelObject.Get()) panel->SetActive(true);
            // Comes after the button is enabled; the exchange clears the request, so it gives one
            // press.
            if (std::exchange(playWhenLoaded_, false))
                if (auto* button = client_.uiProgressButton.Get()) button->Click();
            co_return;
        }
        if (auto* image = client_.uiProgressImage.Get()) image->SetFillAmount(operation->progress);
        co_await engine::NextFrame();
    }
}

}  // namespace lumi
