/*
 * Runs clips on independent layers, switching them on request and moving them on with the frame
 * time. Play, CrossFade and CrossFadeInFixedTime check a request through Resolve and end in Begin,
 * the one place that installs a state after construction, bumps the layer's generation and tells
 * listeners. Update hands the scaled frame time to AdvanceLayer, which collects the clip events
 * passed, stores the new time and only then calls listeners, since they may start another state in
 * mid-frame. The generation counter is how AdvanceLayer notices that. Parameters are plain stored
 * values here: setting one starts no state.
 */
#include "engine/Animator.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace lumi::engine {
namespace {

// Float sums of frame times fall a hair short of the duration they add up to.
constexpr double kTimeSlack = 1e-6;

const char* TypeName(AnimationLibrary::Parameter::Type type) {
    switch (type) {
        case AnimationLibrary::Parameter::Type::Bool:
            return "bool";
        case AnimationLibrary::Parameter::Type::Trigger:
            return "trigger";
        case AnimationLibrary::Parameter::Type::Int:
            return "int";
        case AnimationLibrary::Parameter::Type::Float:
            return "float";
    }
    return "?";
}

}  // namespace

Animator::Animator() : Animator(DefaultLibrary()) {}

// Slots are addressed by layer index, so the vector is sized by the highest index, not by the
// number of layers: indices 0 and 2 give three slots, and slot 1 keeps a null state that marks it
// as no layer. A library without layers leaves top at -1 and gives no slots. Default states are
// set directly, without Begin, so onStateChanged does not fire for them.
Animator::Animator(std::shared_ptr<const AnimationLibrary> library) : library_(std::move(library)) {
    if (!library_) throw std::invalid_argument("Animator: no animation library");
    int top = -1;
    for (const AnimationLibrary::Layer& layer : library_->Layers()) top = std::max(top, layer.index);
    layers_.resize(static_cast<std::size_t>(top + 1));
    generation_.assign(layers_.size(), 0);
    for (const AnimationLibrary::Layer& layer : library_->Layers())
        layers_[static_cast<std::size_t>(layer.index)].state = library_->FindState(layer.defaultState, layer.index);
    for (const AnimationLibrary::Parameter& parameter : library_->Parameters())
        parameters_[parameter.name] = ParameterValue{parameter.type, 0.0f};
}

// The lock is held while the file loads, so a second thread waits and then shares the same
// library. If loading throws, `loaded` stays empty and the next call tries again.
std::shared_ptr<const AnimationLibrary> Animator::DefaultLibrary() {
    static std::mutex mutex;
    static std::shared_ptr<const AnimationLibrary> loaded;
    std::lock_guard lock(mutex);
    if (!loaded)
        loaded = std::make_shared<const AnimationLibrary>(
            AnimationLibrary::LoadFile(Resources::Root() / "avatar" / "animations.json"));
    return loaded;
}

// `layer` is passed by reference because callers index layers_ with it afterwards: a -1 is
// replaced by the found state's layer. An explicit layer must be in range and hold a state, which
// rules out gaps in the numbering.
const AnimationStateInfo* Animator::Resolve(std::string_view state, int& layer, const char* operation) const {
    const AnimationStateInfo* found = nullptr;
    if (layer == -1) {
        found = library_->FindState(state);
        if (found) layer = found->layer;
    } else if (layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].state) {
        found = library_->FindState(state, layer);
    } else {
        Log::Warning(std::string("Animator.") + operation + ": no layer " + std::to_string(layer) + " for state \"" +
                     std::string(state) + "\"");
        return nullptr;
    }
    if (!found)
        Log::Warning(std::string("Animator.") + operation + ": state \"" + std::string(state) + "\" not found on " +
                     (layer == -1 ? std::string("any layer") : "layer " + std::to_string(layer)));
    return found;
}

// Playing time of one pass at the state's own speed, without the animator's: a 2 s clip at speed
// -0.5 takes 4 s. A speed of 0 would divide by zero, so the plain clip length is used.
double Animator::ClipSeconds(const AnimationStateInfo& state) const {
    const double length = library_->ClipOf(state).length;
    const double rate = std::abs(state.speed);
    return rate > 0.0 ? length / rate : length;
}

// Leaves fromState alone, so callers must set up or clear the fade first. The listeners come last
// because one may start another state from inside the call; by then this one is completely in
// place.
void Animator::Begin(int layer, const AnimationStateInfo& state, double clipTime) {
    AnimatorLayerState& l = layers_[static_cast<std::size_t>(layer)];
    l.state = &state;
    l.stateTime = clipTime;
    l.fresh = true;
    ++generation_[static_cast<std::size_t>(layer)];
    onStateChanged.Invoke(state.name, layer);
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    const AnimationStateInfo* target = Resolve(state, layer, "Play");
    if (!target) return false;
    // Negative infinity is the kKeepTime marker, so it has to be told apart before the finiteness
    // test, which refuses NaN and positive infinity.
    const bool keep = std::isinf(normalizedTime) && normalizedTime < 0;
    if (!keep && !std::isfinite(normalizedTime)) {
        Log::Warning("Animator.Play: normalized time for \"" + std::string(state) + "\" is not a number");
        return false;
    }
    AnimatorLayerState& l = layers_[static_cast<std::size_t>(layer)];
    l.fromState = nullptr;
    // The state goes on from its present time with no onStateChanged and no new generation, though
    // a fade into it has just been cut short.
    if (keep && l.state == target) return true;
    // The fraction becomes clip seconds: 0.25 of a 2 s clip starts at 0.5.
    Begin(layer, *target, keep ? 0.0 : normalizedTime * static_cast<double>(library_->ClipOf(*target).length));
    return true;
}

void Animator::FadeTo(int layer, const AnimationStateInfo& state, double seconds, double clipOffset) {
    AnimatorLayerState& l = layers_[static_cast<std::size_t>(layer)];
    if (seconds <= 0.0) {
        l.fromState = nullptr;
    } else {
        // A fade already under way is cut: the state it was reaching is the one now left.
        l.fromState = l.state;
        // Has to be saved before Begin, which overwrites stateTime with the new state's offset.
        l.fromTime = l.stateTime;
        l.transitionDuration = seconds;
        l.transitionElapsed = 0.0;
    }
    Begin(layer, state, clipOffset);
}

bool Animator::CrossFade(std::string_view state, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset) {
    const AnimationStateInfo* target = Resolve(state, layer, "CrossFade");
    if (!target) return false;
    if (!std::isfinite(normalizedTransitionDuration) || !std::isfinite(normalizedTimeOffset)) {
        Log::Warning("Animator.CrossFade: duration or offset for \"" + std::string(state) + "\" is not a number");
        return false;
    }
    const AnimatorLayerState& l = layers_[static_cast<std::size_t>(layer)];
    // Measured on the state being left, with its speed counted: a 2 s clip at speed 2 lasts 1 s,
    // so a duration of 0.25 fades for 0.25 s. Zero or a negative result makes FadeTo switch at
    // once.
    const double seconds = normalizedTransitionDuration * ClipSeconds(*l.state);
    FadeTo(layer, *target, seconds, normalizedTimeOffset * static_cast<double>(library_->ClipOf(*target).length));
    return true;
}

bool Animator::CrossFadeInFixedTime(std::string_view state, float transitionSeconds, int layer, float fixedTimeOffset) {
    const AnimationStateInfo* target = Resolve(state, layer, "CrossFadeInFixedTime");
    if (!target) return false;
    if (!std::isfinite(transitionSeconds) || !std::isfinite(fixedTimeOffset)) {
        Log::Warning("Animator.CrossFadeInFixedTime: duration or offset for \"" + std::string(state) +
                     "\" is not a number");
        return false;
    }
    FadeTo(layer, *target, transitionSeconds, fixedTimeOffset);
    return true;
}

Animator::ParameterValue* Animator::WritableParameter(std::string_view name, AnimationLibrary::Parameter::Type type) {
    // The cast is sound because this method is non-const, so the map entry behind the pointer is
    // not const either.
    return const_cast<ParameterValue*>(ReadableParameter(name, type));
}

// Null means missing or of another type, and the setters and getters turn that into no change or a
// zero. Both problems share one warning per name. The set of warned names is mutable so that const
// getters can record them too.
const Animator::ParameterValue* Animator::ReadableParameter(std::string_view name,
                                                            AnimationLibrary::Parameter::Type type) const {
    auto it = parameters_.find(name);
    if (it != parameters_.end() && it->second.type == type) return &it->second;
    // Once per name: a controller setting a missing parameter every frame would flood the log.
    if (warnedParameters_.insert(std::string(name)).second) {
        if (it == parameters_.end())
            Log::Warning("Animator: parameter \"" + std::string(name) + "\" does not exist");
        else
            Log::Warning("Animator: parameter \"" + std::string(name) + "\" is a " + TypeName(it->second.type) +
                         ", not a " + TypeName(type));
    }
    return nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (ParameterValue* p = WritableParameter(name, AnimationLibrary::Parameter::Type::Bool))
        p->number = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
    // A trigger reads as a bool: set until reset.
    auto it = parameters_.find(name);
    // Checked ahead of ReadableParameter, which would report a trigger as a type mismatch.
    if (it != parameters_.end() && it->second.type == AnimationLibrary::Parameter::Type::Trigger)
        return it->second.number != 0.0f;
    const ParameterValue* p = ReadableParameter(name, AnimationLibrary::Parameter::Type::Bool);
    return p && p->number != 0.0f;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("Animator: value for parameter \"" + std::string(name) + "\" is not a number");
        return;
    }
    if (ParameterValue* p = WritableParameter(name, AnimationLibrary::Parameter::Type::Float)) p->number = value;
}

float Animator::GetFloat(std::string_view name) const {
    const ParameterValue* p = ReadableParameter(name, AnimationLibrary::Parameter::Type::Float);
    return p ? p->number : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (ParameterValue* p = WritableParameter(name, AnimationLibrary::Parameter::Type::Int))
        p->number = static_cast<float>(value);
}

int Animator::GetInteger(std::string_view name) const {
    const ParameterValue* p = ReadableParameter(name, AnimationLibrary::Parameter::Type::Int);
    return p ? static_cast<int>(p->number) : 0;
}

void Animator::SetTrigger(std::string_view name) {
    if (ParameterValue* p = WritableParameter(name, AnimationLibrary::Parameter::Type::Trigger)) p->number = 1.0f;
}

void Animator::ResetTrigger(std::string_view name) {
    if (ParameterValue* p = WritableParameter(name, AnimationLibrary::Parameter::Type::Trigger)) p->number = 0.0f;
}

// Null also covers an index inside the range whose slot has no state. The per-layer getters rely
// on this one test for their empty, zero or false answers.
const AnimatorLayerState* Animator::LayerState(int layer) const {
    if (layer < 0 || layer >= layerCount()) return nullptr;
    const AnimatorLayerState& l = layers_[static_cast<std::size_t>(layer)];
    return l.state ? &l : nullptr;
}

bool Animator::HasState(std::string_view name, int layer) const {
    return LayerState(layer) && library_->FindState(name, layer) != nullptr;
}

std::string Animator::GetCurrentStateName(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    return l ? l->state->name : std::string();
}

std::string Animator::GetPreviousStateName(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    return l && l->fromState ? l->fromState->name : std::string();
}

double Animator::GetCurrentStateTime(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    return l ? l->stateTime : 0.0;
}

float Animator::GetCurrentStateNormalizedTime(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    return l ? static_cast<float>(l->stateTime / library_->ClipOf(*l->state).length) : 0.0f;
}

bool Animator::IsInTransition(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    return l && l->InTransition();
}

float Animator::GetTransitionProgress(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    if (!l || !l->InTransition()) return 1.0f;
    // The duration is above zero here, since FadeTo sets fromState only for positive seconds. With
    // 0.3 s elapsed of 1.2 s the result is 0.25.
    return static_cast<float>(std::clamp(l->transitionElapsed / l->transitionDuration, 0.0, 1.0));
}

float Animator::GetLayerWeight(int layer) const {
    const AnimatorLayerState* l = LayerState(layer);
    return l ? l->weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!LayerState(layer)) {
        Log::Warning("Animator.SetLayerWeight: no layer " + std::to_string(layer));
        return;
    }
    if (!std::isfinite(weight)) {
        Log::Warning("Animator.SetLayerWeight: weight for layer " + std::to_string(layer) + " is not a number");
        return;
    }
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// A frozen animator or a frame without time returns early, so a fresh state stays fresh and its
// starting events wait for the first frame that moves. Layers go in rising order: a state that a
// listener starts on a higher layer still advances this frame, one on a lower layer waits for the
// next.
void Animator::Update() {
    const double rate = std::isfinite(speed) && speed > 0.0f ? speed : 0.0;
    const double dt = static_cast<double>(Engine::Current().Time().deltaTime) * rate;
    if (dt <= 0.0) return;
    for (int layer = 0; layer < layerCount(); ++layer)
        if (layers_[static_cast<std::size_t>(layer)].state) AdvanceLayer(layer, dt);
}

void Animator::AdvanceLayer(int layer, double dt) {
    AnimatorLayerState& l = layers_[static_cast<std::size_t>(layer)];
    // Taken before any listener runs; a different value later means that the layer has begun a
    // state in between, even if it is the same one again.
    const unsigned generation = generation_[static_cast<std::size_t>(layer)];
    std::vector<AnimationEventInfo> fired;
    auto collect = [&](const AnimationStateInfo& state, double from, double to) {
        try {
            for (const AnimationClipInfo::Event& e : library_->EventsBetween(state, from, to))
                fired.push_back({e.functionName, e.intParameter, e.stringParameter, state.name, layer, e.time});
        } catch (const std::invalid_argument&) {
            // A frame spanning thousands of loops: its events are dropped, the clock still moves on.
            Log::Warning("Animator: events of state \"" + state.name + "\" skipped for a frame of " +
                         std::to_string(dt) + " s");
        }
    };

    if (l.fromState) {
        // The state being left plays on under the fade but reports nothing: its events would
        // tell listeners about a state the layer has already left (an idle clip's "back to
        // idle" arriving after the next animation announced its start).
        l.fromTime += dt * l.fromState->speed;
        l.transitionElapsed += dt;
        // Cleared before `ended` is worked out, so a clip that ran out under the fade can return
        // to the default state in the very frame the fade finishes.
        if (l.transitionElapsed >= l.transitionDuration - kTimeSlack) l.fromState = nullptr;
    }

    // A fresh state gets a lower bound just below its starting time, so an event exactly there is
    // still passed: a start at 0.5 searches from a hair under 0.5, a start at 0 from -1. Later
    // frames continue from the stored time.
    const double from = !l.fresh ? l.stateTime : l.stateTime > 0.0 ? std::nextafter(l.stateTime, -1.0) : -1.0;
    const double to = l.stateTime + dt * l.state->speed;
    const double length = library_->ClipOf(*l.state).length;
    const AnimationLibrary::Layer* info = library_->FindLayer(layer);
    const AnimationStateInfo* rest = info ? library_->FindState(info->defaultState, layer) : nullptr;
    // Only a non-looping clip outside a fade returns, and only if the layer has a default state
    // other than the current one. For a 1 s clip, a summed time of 0.9999995 already counts as the
    // end. A non-looping default state has nowhere to return to, so its time just runs on.
    const bool ended = !l.state->loop && !l.InTransition() && rest && l.state != rest && to >= length - kTimeSlack;
    // An ending clip passes its last events even when summed frame times stop a hair short.
    collect(*l.state, from, ended ? std::max(to, length) : to);
    // Stored before the listeners run: they read the advanced time, and a state they begin sets
    // stateTime and fresh itself, which a later write here would spoil.
    l.stateTime = to;
    l.fresh = false;

    for (const AnimationEventInfo& event : fired) {
        // A listener that starts another state ends this state's events for the frame.
        if (generation_[static_cast<std::size_t>(layer)] != generation) return;
        onAnimationEvent.Invoke(event);
    }
    // The loop tests the generation only before an event, so a state begun by the last listener is
    // caught here. Time past the end is dropped: a 1 s clip reaching 1.02 starts the default state
    // at 0, not 0.02.
    if (ended && generation_[static_cast<std::size_t>(layer)] == generation) Begin(layer, *rest, 0.0);
}

}  // namespace lumi::engine
