#pragma once

#include "script/ReplyPerformer.h"

namespace lumi {

// The performer the app gives the conversation client: Lumi's own controllers voice, move and
// light her; the current chat panel shows her text and the gems. A part that is missing (no
// avatar in the menu, no panel) does nothing, and gems are credited all the same.
class LumiPerformer final : public ReplyPerformer {
public:
    void Speak(const std::string& text) override;
    void PlayClip(const std::string& clipName) override;
    bool IsSpeaking() const override;
    void StopSpeaking() override;
    void PlayAnimation(const std::string& name, int layer) override;
    void PlayEmote(const std::string& name, float value, float seconds) override;
    void SetMood(int r, int g, int b, int a, float windForce, float windTime) override;
    void PostChatText(const std::string& text) override;
    void AwardGems(int count) override;
};

}  // namespace lumi
