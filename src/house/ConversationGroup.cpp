/*
 * Counts down and, at each expiry, shows the current entry's line and moves on to the next,
 * wrapping at the end. The countdown stands still while another scene is active.
 */
#include "house/ConversationGroup.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace lumi {

void ConversationGroup::Update() {
    // The house loads behind the menu: its objects talk once it is entered.
    if (engine::Engine::Current().Scenes().GetActiveScene() != gameObject()->scene()) return;
    timeLastSpeak -= engine::Engine::Current().Time().deltaTime;
    if (timeLastSpeak >= 0.0f) return;
    if (currentSayIndex >= 0 && currentSayIndex < static_cast<int>(conversationObjects.size())) {
        const ConversationObject& turn = conversationObjects[static_cast<std::size_t>(currentSayIndex)];
        // An entry whose display is gone is passed over but still uses up its turn.
        if (SayBehaviour* say = turn.sayObject.Get()) say->Show(turn.message, turn.bubbleType, kBubbleSeconds);
    }
    ++currentSayIndex;
    // With an empty list this brings the index back to 0 each time.
    if (currentSayIndex >= static_cast<int>(conversationObjects.size())) currentSayIndex = 0;
    timeLastSpeak = timeBetweenSpeak;
}

}  // namespace lumi
