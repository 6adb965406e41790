/*
 * Builds the timeline once in Start, then Update watches for the moment to play it. Play happens
 * at most once, guarded by started_, and needs the house to be the active scene, NeedTutorial to
 * be set and the delay to be over. Waiting and finishing are passed on as house events through the
 * director's signals.
 */
#include "house/TutorialController.h"

#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/UIButtonTrack.h"
#include "engine/ui/Button.h"
#include "house/HouseEventHappenings.h"
#include "house/HouseSceneSearch.h"

namespace lumi {

namespace {
ApplicationManager* App() { return HouseSceneSearch::Existing<ApplicationManager>(); }
}  // namespace

void TutorialController::Start() {
    if (!director) director = gameObject()->GetComponent<engine::PlayableDirector>();
    engine::PlayableDirector* player = director.Get();
    if (!player) return;
    // Steps of 2 and 3 seconds start at 0 and 2; a skipped step does not advance this, so it
    // leaves no gap.
    double at = 0.0;
    for (const auto& step : steps) {
        engine::GameObject* button = HouseSceneSearch::Find(*gameObject(), step.button);
        if (!button || !button->GetComponent<engine::Button>()) {
            engine::Log::Warning("Tutorial: no button '" + step.button + "' in the house; its step is skipped");
            continue;
        }
        auto track = std::make_unique<engine::UIButtonTrack>();
        track->bindingName = step.button;
        track->binding = button;
        engine::UIButtonClip clip;
        clip.timing.start = at;
        clip.timing.duration = step.duration;
        auto& b = clip.templateBehaviour;
        b.isInteractive = step.interactive;
        // The hand and the text are optional: no hand position or an empty caption hides that
        // part.
        b.isShownHandPointer = step.hand.has_value();
        if (step.hand) b.HandObjectPosition = {(*step.hand)[0], (*step.hand)[1]};
        b.isShownText = !step.caption.empty();
        b.descString = step.caption;
        b.TextPosition = {step.captionPosition[0], step.captionPosition[1]};
        b.pauseTimeDelay = step.pauseTimeDelay;
        track->clips.push_back(std::move(clip));
        player->tracks.push_back(std::move(track));
        at += step.duration;
    }
    auto& events = engine::Engine::Current().Events();
    connections_.push_back(
        player->waitingForButton.Connect([&events](const std::string& button, const std::string& caption) {
            events.Raise(TutorialWaiting{button, caption});
        }));
    connections_.push_back(player->stopped.Connect([this, &events] {
        engine::PlayableDirector* p = director.Get();
        // The signal also comes when the director is stopped midway; only a time at or past the
        // duration clears the flag and raises TutorialDone.
        if (!p || p->time() < p->duration()) return;  // stopped early: not done
        if (auto* app = App()) app->NeedTutorial = false;
        events.Raise(TutorialDone{});
    }));
}

void TutorialController::Update() {
    if (!app_) app_ = App();
    ApplicationManager* app = app_.Get();
    const bool puzzle = app && app->isAvatarPuzzle;
    // Acts on the frame the puzzle opens, not on each frame it stays open.
    if (puzzle && !wasPuzzle_ && app->NeedTutorial) StopTutorial();
    wasPuzzle_ = puzzle;
    if (started_) return;
    auto& engine = engine::Engine::Current();
    engine::Scene* active = engine.Scenes().GetActiveScene();
    if (!active || active != gameObject()->scene()) return;
    if (!app || !app->NeedTutorial || !director) return;
    // Negative means not entered yet, so the delay counts from the first frame that passes the
    // checks above.
    if (enteredAt_ < 0.0) enteredAt_ = engine.Time().time;
    if (engine.Time().time - enteredAt_ < startDelay) return;
    started_ = true;
    director->Play();
}

void TutorialController::StopTutorial() {
    // Set even if the tour never played, so that Update cannot start it later.
    started_ = true;
    if (auto* app = App()) app->NeedTutorial = false;
    if (auto* player = director.Get()) player->Stop();
}

}  // namespace lumi
