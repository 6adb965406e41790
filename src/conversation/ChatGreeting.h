#pragma once

namespace lumi {

class ApplicationManager;
class ReplyPerformer;

// Lumi greets once per run, the first time the house chat panel opens.
class ChatGreeting {
public:
    static constexpr const char* kText = "Hey How are you today?";
    static constexpr const char* kAnimation = "female-interact-greet";

    // Greets through `performer` unless this run has greeted already.
    static void GreetOnce(ApplicationManager& manager, ReplyPerformer& performer);
};

}  // namespace lumi
