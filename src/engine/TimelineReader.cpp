/*
 * Turns timeline JSON into typed track objects, then connects them to a scene in a separate step.
 * Read picks a builder by the track's kind; the builders share Timing for the placement and fades
 * of a clip, and Vector for number lists of fixed size. Tracks leave Read with names only, so Bind
 * must follow before they have an object or a sound to work with. Bad data is reported through the
 * JSON value it was read from.
 */
#include "engine/TimelineReader.h"

#include "engine/AnimationTrack.h"
#include "engine/AudioSourceControlTrack.h"
#include "engine/AudioTrack.h"
#include "engine/JsonReader.h"
#include "engine/UIButtonTrack.h"

namespace lumi::engine {

namespace {

constexpr double kLongest = 24.0 * 3600.0;

TimelineClip Timing(const JsonValue& clip) {
    TimelineClip timing;
    timing.start = clip.At("start").Number(0.0, kLongest);
    timing.duration = clip.At("duration").Number(0.0, kLongest);
    timing.easeIn = clip.NumberOr("easeIn", 0.0);
    timing.easeOut = clip.NumberOr("easeOut", 0.0);
    // An absent easeIn is 0 and passes, because a duration is at least 0, so At is reached here
    // only with the key present. For a 2 s clip an ease of 2 is accepted and 2.5 fails.
    if (timing.easeIn < 0.0 || timing.easeIn > timing.duration) clip.At("easeIn").Fail("must lie within the clip");
    // The two eases are checked separately and may together exceed the duration; WeightAt then
    // takes the smaller of the two ramps.
    if (timing.easeOut < 0.0 || timing.easeOut > timing.duration) clip.At("easeOut").Fail("must lie within the clip");
    return timing;
}

template <int N>
glm::vec<N, float> Vector(const JsonValue& value) {
    const std::vector<float> numbers = value.Floats(N);
    glm::vec<N, float> v(0.0f);
    // Reads N entries, so Floats(N) has to return at least that many.
    for (int i = 0; i < N; ++i) v[i] = numbers[i];
    return v;
}

std::unique_ptr<TimelineTrack> Animation(const JsonValue& clips) {
    auto track = std::make_unique<AnimationTrack>();
    for (const JsonValue& entry : clips.Items()) {
        AnimationTrack::Clip clip;
        clip.timing = Timing(entry.Object());
        clip.state = entry.StringOr("state", "");
        clip.layer = entry.IntOr("layer", 0);
        if (auto keys = entry.Find("keys")) {
            // Key times start at 0, so -1 lets the first key through. Equal times pass too: 0, 1,
            // 1 is accepted, 0, 1, 0.5 fails.
            double last = -1.0;
            for (const JsonValue& k : keys->Items()) {
                AnimationTrack::Key key;
                // The upper bound is the clip's duration, which is why Timing has to fill the clip
                // before its keys are read.
                key.time = k.Object().At("time").Number(0.0, clip.timing.duration);
                if (key.time < last) k.At("time").Fail("keys must be in time order");
                last = key.time;
                if (auto p = k.Find("position")) key.position = Vector<3>(*p);
                if (auto r = k.Find("rotation")) key.eulerDegrees = Vector<3>(*r);
                if (auto s = k.Find("scale")) key.scale = Vector<3>(*s);
                clip.keys.push_back(key);
            }
        }
        // A clip may have both a state and keys, but one with neither would have nothing to play.
        if (clip.state.empty() && clip.keys.empty()) entry.Fail("an animation clip needs a state or keys");
        track->clips.push_back(std::move(clip));
    }
    return track;
}

std::unique_ptr<TimelineTrack> Audio(const JsonValue& clips) {
    auto track = std::make_unique<AudioTrack>();
    for (const JsonValue& entry : clips.Items())
        track->clips.push_back({Timing(entry.Object()), entry.At("sound").NonEmptyString(), nullptr});
    return track;
}

std::unique_ptr<TimelineTrack> AudioLevel(const JsonValue& clips) {
    auto track = std::make_unique<AudioSourceControlTrack>();
    for (const JsonValue& entry : clips.Items()) {
        AudioSourceControlClip clip;
        clip.timing = Timing(entry.Object());
        if (auto volume = entry.Find("volume")) clip.templateBehaviour.AudioSourceVolume = volume->Float(0.0f, 1.0f);
        track->clips.push_back(clip);
    }
    return track;
}

std::unique_ptr<TimelineTrack> Buttons(const JsonValue& clips) {
    auto track = std::make_unique<UIButtonTrack>();
    for (const JsonValue& entry : clips.Items()) {
        UIButtonClip clip;
        clip.timing = Timing(entry.Object());
        UIButtonControllBehavior& b = clip.templateBehaviour;
        b.isInteractive = entry.BoolOr("interactive", true);
        // Giving a hand position is what turns the pointer on; handRotation alone stores the
        // rotation and leaves the flag as it was. The caption and captionPosition work the same
        // way.
        if (auto hand = entry.Find("hand")) {
            b.isShownHandPointer = true;
            b.HandObjectPosition = Vector<2>(*hand);
        }
        if (auto turn = entry.Find("handRotation")) b.HandObjectRotation = Vector<3>(*turn);
        if (auto caption = entry.Find("caption")) {
            b.isShownText = true;
            b.descString = caption->String();
        }
        if (auto at = entry.Find("captionPosition")) b.TextPosition = Vector<2>(*at);
        if (auto delay = entry.Find("pauseTimeDelay")) b.pauseTimeDelay = delay->Float(0.0f, 3600.0f);
        track->clips.push_back(std::move(clip));
    }
    return track;
}

}  // namespace

TimelineReader::Tracks TimelineReader::Read(const JsonValue& timeline) {
    Tracks tracks;
    for (const JsonValue& entry : timeline.Object().At("tracks").Items()) {
        const std::string kind = entry.Object().At("kind").String();
        const JsonValue clips = entry.At("clips");
        // Called for its type check, with the result dropped, so a wrong value is rejected before
        // a builder loops over it.
        clips.Array();
        std::unique_ptr<TimelineTrack> track;
        if (kind == "animation")
            track = Animation(clips);
        else if (kind == "audio")
            track = Audio(clips);
        else if (kind == "audioLevel")
            track = AudioLevel(clips);
        else if (kind == "button")
            track = Buttons(clips);
        else
            entry.At("kind").Fail("unknown track kind \"" + kind + "\" (animation, audio, audioLevel, button)");
        // The track is still null if no kind matched, so this line depends on Fail throwing.
        track->bindingName = entry.At("binding").NonEmptyString();
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Overwrites binding and sound, so it can run again for another scene. A name is listed once per
// unbound track: two tracks that name the same missing object give it twice. Sounds that are not
// found stay null and do not appear in the result.
std::vector<std::string> TimelineReader::Bind(Tracks& tracks, const ObjectFinder& objects, const SoundFinder& sounds) {
    std::vector<std::string> missing;
    for (auto& track : tracks) {
        // An empty finder counts as finding nothing; calling an empty std::function would throw
        // instead.
        track->binding = objects ? objects(track->bindingName) : nullptr;
        if (!track->binding) missing.push_back(track->bindingName);
        if (auto* audio = dynamic_cast<AudioTrack*>(track.get()))
            for (auto& clip : audio->clips) clip.sound = sounds ? sounds(clip.soundName) : nullptr;
    }
    return missing;
}

}  // namespace lumi::engine
