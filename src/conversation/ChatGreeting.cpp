/*
 * Speaks the greeting and plays its animation once, with the flag on the application manager set
 * before either starts.
 */
#include "conversation/ChatGreeting.h"

#include "core/ApplicationManager.h"
#include "script/ReplyPerformer.h"

namespace lumi {

void ChatGreeting::GreetOnce(ApplicationManager& manager, ReplyPerformer& performer) {
    if (manager.haven_greeting) return;
    manager.haven_greeting = true;
    performer.Speak(kText);
    performer.PlayAnimation(kAnimation, 1);
}

}  // namespace lumi
