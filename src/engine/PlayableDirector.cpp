/*
 * Moves a timeline's clock on with engine time and has its tracks evaluate themselves at that
 * time. Callbacks and clips can pause or stop the director in the middle of a loop, so Play and
 * Update read state_ again before each track. Stop and reaching the end both go through Finish.
 */
#include "engine/PlayableDirector.h"

#include "engine/Engine.h"
#include "engine/TimelineChanged.h"

#include <algorithm>

namespace lumi::engine {

double PlayableDirector::duration() const {
    double end = 0.0;
    for (const auto& track : tracks) end = std::max(end, track->Duration());
    return end;
}

void PlayableDirector::Raise(const char* state) const {
    Engine::Current().Events().Raise(TimelineChanged{timelineName, state});
}

void PlayableDirector::Play() {
    // Restarting winds up the old run's clips first, without raising a stop.
    if (state_ != PlayState::Stopped)
        for (auto& track : tracks) track->OnDirectorStop(*this);
    state_ = PlayState::Playing;
    time_ = 0.0;
    Raise("playing");
    played.Invoke();
    // Clips at 0 begin at once, not a frame late.
    for (auto& track : tracks)
        if (state_ == PlayState::Playing) track->Evaluate(*this, time_);
}

void PlayableDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    Raise("paused");
    for (auto& track : tracks) track->OnDirectorPause(*this);
    paused.Invoke();
}

void PlayableDirector::Resume() {
    if (state_ != PlayState::Paused) return;
    state_ = PlayState::Playing;
    Raise("resumed");
    for (auto& track : tracks) track->OnDirectorResume(*this);
    resumed.Invoke();
}

void PlayableDirector::Stop() {
    if (state_ == PlayState::Stopped) return;
    Finish("stopped");
}

void PlayableDirector::Finish(const char* how) {
    // Set before the tracks and listeners are called, so a Stop from one of them returns at once.
    state_ = PlayState::Stopped;
    for (auto& track : tracks) track->OnDirectorStop(*this);
    Raise(how);
    stopped.Invoke();
}

void PlayableDirector::Update() {
    if (state_ != PlayState::Playing) return;
    time_ += Engine::Current().Time().deltaTime;
    const double end = duration();
    // The last frame lands on the end exactly: with a duration of 2.0 and time_ at 2.006, tracks
    // see 2.0 before Finish.
    const double at = std::min(time_, end);
    for (auto& track : tracks) {
        if (state_ != PlayState::Playing) break;  // a clip paused or stopped it
        track->Evaluate(*this, at);
    }
    if (state_ == PlayState::Playing && time_ >= end) Finish("ended");
}

void PlayableDirector::OnDisable() {
    // Whatever the clips put on screen or set playing goes with the player.
    if (state_ != PlayState::Stopped) {
        // Unlike Finish, this raises no TimelineChanged and does not invoke `stopped`.
        state_ = PlayState::Stopped;
        for (auto& track : tracks) track->OnDirectorStop(*this);
    }
}

}  // namespace lumi::engine
