#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TimelineTrack.h"

#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {

// Plays a timeline: tracks of clips (animation, audio, audio level, UI button) over engine
// time. Play starts from 0, Pause holds the time where it is, Resume goes on, Stop ends it
// and winds up every track; reaching the end stops it the same way. Each change is raised as
// a TimelineChanged on the engine's events.
class PlayableDirector : public Component {
public:
    enum class PlayState { Stopped, Playing, Paused };

    // The timeline's name, as its lines show it.
    std::string timelineName;
    std::vector<std::unique_ptr<TimelineTrack>> tracks;

    // Playing again from 0 when already playing or paused.
    void Play();
    void Pause();
    void Resume();
    void Stop();
    bool IsPlaying() const { return state_ == PlayState::Playing; }
    PlayState state() const { return state_; }
    double time() const { return time_; }
    // The end of the last clip of any track.
    double duration() const;

    Event<> played;
    Event<> paused;
    Event<> resumed;
    // Stopped by Stop or by reaching the end.
    Event<> stopped;
    // A button clip paused the timeline until its button is pressed: the button's object
    // name and the caption shown beside it.
    Event<const std::string&, const std::string&> waitingForButton;

protected:
    void Update() override;
    void OnDisable() override;

private:
    void Finish(const char* how);
    void Raise(const char* state) const;

    PlayState state_ = PlayState::Stopped;
    double time_ = 0.0;
};

}  // namespace lumi::engine
