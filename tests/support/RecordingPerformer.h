/*
 * Stands in for the performer of a reply by appending one text line per action to a shared list,
 * in call order. Speech and clips share one flag, which stays set until StopSpeaking or the test
 * clears it, so a test decides how long a reply waits.
 */
#pragma once

#include "script/ReplyPerformer.h"

#include <string>
#include <vector>

namespace lumi::testing {

// Writes down every call a reply makes, one line each ("speak Hello", "gems 5"). Speaking
// lasts until the test says it ended (`speaking = false`).
class RecordingPerformer final : public ReplyPerformer {
public:
    std::vector<std::string> calls;
    bool speaking = false;

    void Speak(const std::string& text) override {
        calls.push_back("speak " + text);
        speaking = true;
    }
    void PlayClip(const std::string& clipName) override {
        calls.push_back("clip " + clipName);
        // A clip counts as speech, so IsSpeaking cannot tell the two apart.
        speaking = true;
    }
    bool IsSpeaking() const override { return speaking; }
    void StopSpeaking() override {
        // Recorded even when nothing is being spoken.
        calls.push_back("stop");
        speaking = false;
    }
    void PlayAnimation(const std::string& name, int layer) override {
        calls.push_back("anim " + name + " " + std::to_string(layer));
    }
    void PlayEmote(const std::string& name, float value, float seconds) override {
        // The casts drop fractions to keep lines short: a value of 80.9 for 1.5 seconds is written
        // as "80 1", and 0.75 as 0.
        calls.push_back("emote " + name + " " + std::to_string(static_cast<int>(value)) + " " +
                        std::to_string(static_cast<int>(seconds)));
    }
    void SetMood(int r, int g, int b, int a, float windForce, float windTime) override {
        calls.push_back("mood " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
                        std::to_string(a) + " " + std::to_string(static_cast<int>(windForce)) + " " +
                        std::to_string(static_cast<int>(windTime)));
    }
    void PostChatText(const std::string& text) override { calls.push_back("chat " + text); }
    void AwardGems(int count) override { calls.push_back("gems " + std::to_string(count)); }
};

}  // namespace lumi::testing
