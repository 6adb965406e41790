#pragma once

#include "engine/Component.h"
#include "house/ConversationObject.h"

#include <vector>

namespace lumi {

// Speech bubbles on scene objects that take turns: every `timeBetweenSpeak` seconds the next
// entry's object shows its line, round and round.
class ConversationGroup : public engine::Component {
public:
    static constexpr float kBubbleSeconds = 5.0f;

    std::vector<ConversationObject> conversationObjects;
    float timeBetweenSpeak = 7.0f;
    float timeLastSpeak = 7.0f;
    int currentSayIndex = 0;

protected:
    void Start() override { timeLastSpeak = timeBetweenSpeak; }
    void Update() override;
};

}  // namespace lumi
