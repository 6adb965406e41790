/*
 * Searches for the chat script manager until its progress button is found, then makes that button
 * non-interactable on each update.
 */
#include "house/HouseShut.h"

#include "conversation/ChatScriptManager.h"
#include "engine/Engine.h"

namespace lumi {

void HouseShut::Update() {
    if (!play_)
        if (auto* client = engine::Engine::Current().FindObjectOfType<ChatScriptManager>())
            play_ = client->uiProgressButton;
    if (auto* button = play_.Get()) button->interactable = false;
}

}  // namespace lumi
