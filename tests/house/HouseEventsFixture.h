#pragma once

#include "app/HappeningLines.h"
#include "avatar/AvatarActionController.h"
#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarSpeechController.h"
#include "core/ApplicationManager.h"
#include "engine/GameObject.h"
#include "house/EventManager.h"
#include "house/HouseEventsReader.h"
#include "support/CoreFixture.h"
#include "support/FakeTextToSpeech.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumi::testing {

// The house scene with its events built from the shipped house file (which a test may change
// in `sections` before LoadHouse), entered and with its UI root shown, speech through a fake
// backend, not a first launch, and every happening line collected.
class HouseEventsFixture : public CoreFixture {
protected:
    HouseEventsFixture();

    void LoadHouse();
    void Frames(int count);
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }
    bool StepUntil(const std::function<bool()>& done, double seconds);
    // Lines starting with `prefix`, and the index of the first line containing `text` (-1: none).
    std::vector<std::string> Reported(const std::string& prefix) const;
    int Where(const std::string& text) const;
    void ClickButton(const std::string& name);
    InteractableBase* Event(const std::string& eventName) const;

    HouseEventsReader::Sections sections;
    FakeTextToSpeech* tts = nullptr;
    std::vector<std::string> happenings;
    std::unique_ptr<HappeningLines> lines;
    ApplicationManager* app = nullptr;
    EventManager* manager = nullptr;
    AvatarMovementController* movement = nullptr;
    AvatarActionController* action = nullptr;
    AvatarSpeechController* speech = nullptr;
    engine::GameObject* lumi = nullptr;
};

}  // namespace lumi::testing
