#pragma once

#include "engine/AudioClip.h"
#include "engine/TimelineTrack.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {

class JsonValue;
class PlayableDirector;

// Reads a timeline from data and binds it to a scene:
//   {"tracks": [{"kind": "animation" | "audio" | "audioLevel" | "button", "binding": NAME,
//                "clips": [{"start": S, "duration": D, "easeIn": E, "easeOut": E, ...}]}]}
// Clip fields per kind: animation "state", "layer", "keys" [{"time", "position", "rotation",
// "scale"}]; audio "sound"; audioLevel "volume"; button "interactive", "hand", "handRotation",
// "caption", "captionPosition", "pauseTimeDelay". A missing key or a wrong type throws
// JsonError naming the file and the key.
class TimelineReader {
public:
    using Tracks = std::vector<std::unique_ptr<TimelineTrack>>;
    // Finds the scene object a track is bound to; none when the scene lacks it.
    using ObjectFinder = std::function<GameObject*(const std::string& name)>;
    // Loads a sound by name; none when there is no such sound.
    using SoundFinder = std::function<std::shared_ptr<const AudioClip>(const std::string& name)>;

    static Tracks Read(const JsonValue& timeline);
    // Binds every track and sound; returns the binding names that were not found.
    static std::vector<std::string> Bind(Tracks& tracks, const ObjectFinder& objects, const SoundFinder& sounds);
};

}  // namespace lumi::engine
