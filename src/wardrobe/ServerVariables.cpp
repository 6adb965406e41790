/*
 * Finds the conversation client anew on each call and hands it the variable; without an engine, or
 * while quitting, the call does nothing.
 */
#include "wardrobe/ServerVariables.h"

#include "conversation/ChatScriptManager.h"
#include "conversation/ClientEvent.h"
#include "engine/Engine.h"

namespace lumi {

void ServerVariables::Queue(std::string_view name, std::string_view value) {
    if (!engine::Engine::HasCurrent() || ChatScriptManager::applicationIsQuitting()) return;
    if (auto* client = engine::Engine::Current().FindObjectOfType<ChatScriptManager>())
        client->ClientEventList.SetVariableOnServer(name, ClientEvent::EventValue(value));
}

}  // namespace lumi
