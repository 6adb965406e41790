#pragma once

#include "core/ApplicationManager.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/PlayableDirector.h"
#include "engine/Ref.h"
#include "house/HouseEventsReader.h"

#include <vector>

namespace lumi {

// The guided tour of the house's buttons on the first launch (`NeedTutorial`): a timeline of
// button clips, each pointing at its button with a caption and waiting for its press. It
// starts `startDelay` seconds after the house is entered, once; at its end the flag clears.
class TutorialController : public engine::Component {
public:
    engine::Ref<engine::PlayableDirector> director;
    float startDelay = 1.0f;
    // One after another; made into the director's button tracks at start, leaving out (with a
    // warning) each step whose button the house lacks.
    std::vector<HouseEventsReader::TutorialStep> steps;

    bool Started() const { return started_; }
    // Ends the tour at once and clears the flag; the puzzle opening does so too.
    void StopTutorial();

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<engine::Connection> connections_;
    engine::Ref<ApplicationManager> app_;
    bool started_ = false;
    bool wasPuzzle_ = false;
    double enteredAt_ = -1.0;
};

}  // namespace lumi
