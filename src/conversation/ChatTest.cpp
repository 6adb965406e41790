/*
 * Builds a button at startup that feeds a fixed reply into the client's Parse, so a reply can be
 * tried without a server.
 */
#include "conversation/ChatTest.h"

#include "conversation/ChatScriptManager.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace lumi {

void ChatTest::Awake() {
    auto* rect = engine::RectTransform::Create("Test Response");
    rect->anchorMin = rect->anchorMax = {0.0f, 1.0f};  // top-left of the screen
    rect->pivot = {0.0f, 1.0f};
    // Offsets run upwards in y, so -10 places the rectangle 10 units below the top edge.
    rect->anchoredPosition = {10.0f, -10.0f};
    rect->sizeDelta = {500.0f, 200.0f};
    rect->gameObject()->AddComponent<engine::Text>()->text = "Test Response";
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    click_ = button->onClick.Connect([this] { TestResponse(); });
}

void ChatTest::TestResponse() {
    // Does nothing while no client exists.
    if (auto* client = ChatScriptManager::Instance()) client->Parse(testResponse);
}

}  // namespace lumi
