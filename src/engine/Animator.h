#pragma once

#include "engine/AnimationLibrary.h"
#include "engine/AnimationStateInfo.h"
#include "engine/AnimatorLayerState.h"
#include "engine/Component.h"
#include "engine/Event.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::engine {

// One clip event as listeners receive it: the clip's call and where it came from.
struct AnimationEventInfo {
    std::string functionName;
    int intParameter = 0;
    std::string stringParameter;
    std::string state;
    int layer = 0;
    float time = 0.0f;  // the event's clip time
};

// A character's animation state machine over an AnimationLibrary. Each layer plays one state
// at a time and can cross-fade between two; time advances with the engine's scaled frame time
// times `speed`. Clip events fire as their clip time is passed. A clip that does not loop
// returns its layer to the layer's default state when it ends (the set has no transitions of
// its own).
//
// While a cross-fade runs, the layer's current state is the one it fades into; the state it
// leaves keeps playing under the fade until it is done, but fires no more events.
class Animator : public Component {
public:
    // Play's normalised time meaning "a state already playing goes on; another starts at 0".
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // Over the avatar's set, resources/avatar/animations.json, read once per process.
    Animator();
    explicit Animator(std::shared_ptr<const AnimationLibrary> library);

    // The avatar's set, loaded on first use. Throws std::runtime_error when it cannot be read.
    static std::shared_ptr<const AnimationLibrary> DefaultLibrary();

    const AnimationLibrary& Library() const { return *library_; }

    // Playback rate of every layer; 0 freezes them in their pose. Non-finite or negative
    // values count as 0.
    float speed = 1.0f;

    // Switches `layer` at once (ending any cross-fade) to `state` at `normalizedTime` of its
    // clip. A layer of -1 means the lowest layer that has the state. False, with one warning
    // naming the state, when the layer has no such state; nothing changes then.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    // Fades into `state` over `normalizedTransitionDuration` times the length of the state
    // being left; the new state starts at `normalizedTimeOffset` of its clip.
    bool CrossFade(std::string_view state, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = 0.0f);
    // As CrossFade with the duration and offset in seconds.
    bool CrossFadeInFixedTime(std::string_view state, float transitionSeconds, int layer = -1,
                              float fixedTimeOffset = 0.0f);

    // Parameters of the set. Setting one the set does not declare, or with another type,
    // logs one warning per name and changes nothing; reading one gives its type's zero.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    bool HasState(std::string_view name, int layer) const;
    // Empty for a layer that does not exist.
    std::string GetCurrentStateName(int layer) const;
    // The state being left during a cross-fade, empty otherwise.
    std::string GetPreviousStateName(int layer) const;
    // Clip time of the current state in seconds, and as a fraction of its clip (not wrapped:
    // 2.5 is half-way through a looping clip's third cycle).
    double GetCurrentStateTime(int layer) const;
    float GetCurrentStateNormalizedTime(int layer) const;
    bool IsInTransition(int layer) const;
    // 0..1 through the running cross-fade; 1 when none runs.
    float GetTransitionProgress(int layer) const;
    float GetLayerWeight(int layer) const;
    // Clamped to 0..1; non-finite values are refused with a warning.
    void SetLayerWeight(int layer, float weight);
    // Null for a layer that does not exist.
    const AnimatorLayerState* LayerState(int layer) const;

    // Clip events, in clip-time order per layer, lower layers first.
    Event<const AnimationEventInfo&> onAnimationEvent;
    // A layer began a state (name, layer): by Play, CrossFade or returning to its default.
    Event<const std::string&, int> onStateChanged;

protected:
    void Update() override;

private:
    struct ParameterValue {
        AnimationLibrary::Parameter::Type type;
        float number = 0.0f;  // bools and triggers as 0/1, ints exactly
    };

    // The state a request names, with `layer` resolved when it was -1; null after warning.
    const AnimationStateInfo* Resolve(std::string_view state, int& layer, const char* operation) const;
    // Fades `layer` into `state` over `seconds`, the new state starting at `clipOffset`.
    void FadeTo(int layer, const AnimationStateInfo& state, double seconds, double clipOffset);
    void Begin(int layer, const AnimationStateInfo& state, double clipTime);
    double ClipSeconds(const AnimationStateInfo& state) const;
    ParameterValue* WritableParameter(std::string_view name, AnimationLibrary::Parameter::Type type);
    const ParameterValue* ReadableParameter(std::string_view name, AnimationLibrary::Parameter::Type type) const;
    void AdvanceLayer(int layer, double dt);

    std::shared_ptr<const AnimationLibrary> library_;
    std::vector<AnimatorLayerState> layers_;
    std::vector<unsigned> generation_;  // bumped whenever a layer begins a state
    std::map<std::string, ParameterValue, std::less<>> parameters_;
    mutable std::set<std::string, std::less<>> warnedParameters_;
};

}  // namespace lumi::engine
