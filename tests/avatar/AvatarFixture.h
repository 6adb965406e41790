#pragma once

#include "app/HappeningLines.h"
#include "avatar/AvatarActionController.h"
#include "avatar/AvatarMoodController.h"
#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarSpeechController.h"
#include "engine/GameObject.h"
#include "support/CoreFixture.h"
#include "support/FakeTextToSpeech.h"

#include <functional>
#include <string>
#include <vector>

namespace lumi::testing {

// The house scene loaded on a fresh engine, Lumi in it, speech through a fake backend (unless
// a test installs another), and every happening line collected.
class AvatarFixture : public CoreFixture {
protected:
    AvatarFixture();

    // Steps frames of 1/60 s until `done` holds, for at most `seconds`; true if it held.
    bool StepUntil(const std::function<bool()>& done, double seconds);
    void Frames(int count);
    // Lines starting with `prefix`.
    std::vector<std::string> Reported(const std::string& prefix) const;
    int WarningsContaining(const std::string& text) const;

    FakeTextToSpeech* tts = nullptr;
    std::vector<std::string> happenings;
    std::unique_ptr<HappeningLines> lines;
    engine::GameObject* lumi = nullptr;
    AvatarSpeechController* speech = nullptr;
    AvatarActionController* action = nullptr;
    AvatarMoodController* mood = nullptr;
    AvatarMovementController* movement = nullptr;
};

}  // namespace lumi::testing
