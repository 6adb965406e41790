#pragma once

#include "house/InteractableBase.h"

#include <random>
#include <string>
#include <vector>

namespace lumi {

// A house event in which Lumi says something on her own: a line of text (55 in 100) or one of
// her recorded phrase clips, then waits until she is silent again.
class InteractiveSpeaking : public InteractableBase {
public:
    std::vector<std::string> voiceClips;  // phrase clip names (resources/para/)
    std::vector<std::string> speakingText;

protected:
    engine::Routine DoAction() override;

private:
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
