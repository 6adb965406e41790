#pragma once

#include <string>

namespace lumi {

// Everything a reply's tree can make Lumi do. The tree only knows this interface; the app
// gives it the object that really voices, moves and shows her (and tests a recording one).
class ReplyPerformer {
public:
    virtual ~ReplyPerformer() = default;

    // Returns at once; IsSpeaking turns true when the speech starts playing.
    virtual void Speak(const std::string& text) = 0;
    // A recorded phrase clip by name, through the same voice.
    virtual void PlayClip(const std::string& clipName) = 0;
    virtual bool IsSpeaking() const = 0;
    // Silences speech and clips at once.
    virtual void StopSpeaking() = 0;
    // Queued behind what the layer plays now.
    virtual void PlayAnimation(const std::string& name, int layer) = 0;
    virtual void PlayEmote(const std::string& name, float value, float seconds) = 0;
    virtual void SetMood(int r, int g, int b, int a, float windForce, float windTime) = 0;
    // Her text in the chat log.
    virtual void PostChatText(const std::string& text) = 0;
    // Credited at once; a panel may show them flying.
    virtual void AwardGems(int count) = 0;
};

}  // namespace lumi
