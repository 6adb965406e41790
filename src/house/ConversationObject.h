#pragma once

#include "avatar/SayBehaviour.h"
#include "avatar/SpeechbubbleType.h"
#include "engine/Ref.h"

#include <string>

namespace lumi {

// One turn of a conversation group: what is said, in which bubble, by whose bubble display.
struct ConversationObject {
    std::string message;
    SpeechbubbleType bubbleType = SpeechbubbleType::NORMAL;
    engine::Ref<SayBehaviour> sayObject;
};

}  // namespace lumi
