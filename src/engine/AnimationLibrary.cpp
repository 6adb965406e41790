/*
 * Builds an animation set from JSON and answers lookups on it. LoadFile and Parse both end in
 * FromDocument, which reads layers, clips and then states, because a state is checked against the
 * layers and clips already stored. A broken rule is reported on the JSON value concerned. The Find
 * methods are linear scans that return null when nothing matches, while ClipOf throws for a state
 * whose clip is not here. EventsBetween turns a stretch of clip time into the events passed in it.
 */
#include "engine/AnimationLibrary.h"

#include "engine/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

namespace lumi::engine {

namespace {

// Bounds the cycle loop in EventsBetween, which goes through the clip's events once per cycle.
constexpr double kMaxCyclesPerWindow = 10000.0;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whole seconds print bare (2.5, not 2.500000) in messages.
std::string Seconds(double value) {
    // to_string writes six decimals: 2.5 gives 2.500000 and is cut to 2.5, while 10 gives
    // 10.000000, is cut to "10." and then loses the point. The point stops the cut, so the zero of
    // 10 survives.
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

AnimationLibrary::Parameter::Type ParameterType(const JsonValue& value) {
    using Type = AnimationLibrary::Parameter::Type;
    const std::string text = value.String();
    if (text == "bool") return Type::Bool;
    if (text == "trigger") return Type::Trigger;
    if (text == "int") return Type::Int;
    if (text == "float") return Type::Float;
    // No return follows, so this relies on Fail throwing.
    value.Fail(Quoted(text) + " is none of bool, trigger, int, float");
}

// The items of an optional array member; none when it is absent.
std::vector<JsonValue> OptionalItems(const JsonValue& object, const char* key) {
    auto member = object.Find(key);
    return member ? member->Items() : std::vector<JsonValue>{};
}

}  // namespace

AnimationLibrary AnimationLibrary::LoadFile(const std::filesystem::path& path) {
    return FromDocument(JsonReader::LoadFile(path).Root());
}

AnimationLibrary AnimationLibrary::Parse(std::string_view text, std::string_view sourceName) {
    return FromDocument(JsonReader::Parse(text, std::string(sourceName)).Root());
}

AnimationLibrary AnimationLibrary::FromDocument(const JsonValue& root) {
    root.Object();
    AnimationLibrary library;

    // Kept after the loop: layers[i] and library.layers_[i] describe the same layer until the
    // sort, and the default state check below pairs them.
    const std::vector<JsonValue> layers = root.At("layers").Items();
    for (const JsonValue& entry : layers) {
        entry.Object();
        Layer layer;
        layer.name = entry.At("name").NonEmptyString();
        const JsonValue index = entry.At("index");
        layer.index = index.Int(0);
        layer.defaultState = entry.At("defaultState").String();
        for (const Layer& other : library.layers_) {
            if (other.index == layer.index) index.Fail("duplicate layer index " + std::to_string(layer.index));
            if (other.name == layer.name) entry.At("name").Fail("duplicate layer name " + Quoted(layer.name));
        }
        library.layers_.push_back(std::move(layer));
    }
    if (library.layers_.empty()) root.At("layers").Fail("no layer is defined");

    for (const JsonValue& entry : root.At("clips").Items()) {
        entry.Object();
        AnimationClipInfo clip;
        clip.name = entry.At("name").NonEmptyString();
        if (library.FindClip(clip.name)) entry.At("name").Fail("duplicate clip name " + Quoted(clip.name));
        const JsonValue lengthValue = entry.At("length");
        const double length = lengthValue.Number();
        // EventsBetween divides by the length, so zero is refused along with negatives.
        if (length <= 0.0) lengthValue.Fail("must be positive (is " + Seconds(length) + ")");
        clip.length = static_cast<float>(length);
        for (const JsonValue& item : OptionalItems(entry, "events")) {
            item.Object();
            AnimationClipInfo::Event event;
            const JsonValue timeValue = item.At("time");
            const double time = timeValue.Number();
            // Both ends count as inside: in a 2 s clip, 0 and 2 pass and 2.1 fails. The comparison
            // uses the doubles as read, before either is narrowed to float.
            if (time < 0.0 || time > length)
                timeValue.Fail(Seconds(time) + " lies outside the clip (0 to " + Seconds(length) + " s)");
            event.time = static_cast<float>(time);
            event.functionName = item.At("functionName").NonEmptyString();
            event.intParameter = item.IntOr("intParameter", 0);
            event.stringParameter = item.StringOr("stringParameter", {});
            clip.events.push_back(std::move(event));
        }
        // Stable, so events at the same time keep their order in the file; EventsBetween hands
        // them out in this order.
        std::stable_sort(
            clip.events.begin(), clip.events.end(),
            [](const AnimationClipInfo::Event& a, const AnimationClipInfo::Event& b) { return a.time < b.time; });
        library.clips_.push_back(std::move(clip));
    }

    for (const JsonValue& entry : root.At("states").Items()) {
        entry.Object();
        AnimationStateInfo state;
        state.name = entry.At("name").NonEmptyString();
        state.layer = entry.At("layer").Int();
        state.clip = entry.At("clip").String();
        state.loop = entry.BoolOr("loop", false);
        state.speed = entry.FloatOr("speed", 1.0f);
        if (!library.FindLayer(state.layer)) entry.At("layer").Fail("unknown layer " + std::to_string(state.layer));
        if (!library.FindClip(state.clip)) entry.At("clip").Fail("unknown clip " + Quoted(state.clip));
        // Uniqueness is per layer: the same state name on layers 0 and 1 passes, twice on layer 0
        // fails.
        if (library.FindState(state.name, state.layer))
            entry.At("name").Fail("duplicate state name " + Quoted(state.name) + " on layer " +
                                  std::to_string(state.layer));
        library.states_.push_back(std::move(state));
    }
    // Checked in the file's order, before sorting, so the message points at the right entry.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // This has to wait until the states are read, since a layer names its default state before
        // any state is stored.
        const Layer& layer = library.layers_[i];
        if (!library.FindState(layer.defaultState, layer.index))
            layers[i].At("defaultState").Fail(Quoted(layer.defaultState) + " is not a state of this layer");
    }
    std::sort(library.layers_.begin(), library.layers_.end(),
              [](const Layer& a, const Layer& b) { return a.index < b.index; });

    for (const JsonValue& entry : OptionalItems(root, "parameters")) {
        entry.Object();
        Parameter parameter;
        parameter.name = entry.At("name").NonEmptyString();
        parameter.type = ParameterType(entry.At("type"));
        if (library.FindParameter(parameter.name))
            entry.At("name").Fail("duplicate parameter name " + Quoted(parameter.name));
        library.parameters_.push_back(std::move(parameter));
    }

    // One set serves both lists, so a name used as an emote morph is refused as an ear morph and
    // MorphNames holds no duplicates.
    std::set<std::string> morphNames;
    for (const JsonValue& item : OptionalItems(root, "emoteMorphs")) {
        std::string name = item.NonEmptyString();
        if (!morphNames.insert(name).second) item.Fail("duplicate morph name " + Quoted(name));
        library.emoteMorphs_.push_back(std::move(name));
    }
    for (const JsonValue& entry : OptionalItems(root, "earMorphs")) {
        entry.Object();
        Morph morph;
        morph.name = entry.At("name").NonEmptyString();
        morph.value = entry.At("value").Float();
        if (!morphNames.insert(morph.name).second) entry.At("name").Fail("duplicate morph name " + Quoted(morph.name));
        library.earMorphs_.push_back(std::move(morph));
    }

    return library;
}

const AnimationLibrary::Layer* AnimationLibrary::FindLayer(int index) const {
    for (const Layer& layer : layers_)
        if (layer.index == index) return &layer;
    return nullptr;
}

const AnimationStateInfo* AnimationLibrary::FindState(std::string_view name, int layer) const {
    for (const AnimationStateInfo& state : states_)
        if (state.layer == layer && state.name == name) return &state;
    return nullptr;
}

const AnimationStateInfo* AnimationLibrary::FindState(std::string_view name) const {
    const AnimationStateInfo* found = nullptr;
    // A strictly lower layer replaces the match, so for a name on layers 2 and 0 the result is the
    // one on 0, whatever the order in the file.
    for (const AnimationStateInfo& state : states_)
        if (state.name == name && (!found || state.layer < found->layer)) found = &state;
    return found;
}

const AnimationClipInfo* AnimationLibrary::FindClip(std::string_view name) const {
    for (const AnimationClipInfo& clip : clips_)
        if (clip.name == name) return &clip;
    return nullptr;
}

const AnimationClipInfo& AnimationLibrary::ClipOf(const AnimationStateInfo& state) const {
    const AnimationClipInfo* clip = FindClip(state.clip);
    // Reached when the state names a clip this library lacks; the states it loaded itself have
    // passed that check.
    if (!clip) throw std::invalid_argument("AnimationLibrary: state \"" + state.name + "\" is not of this library");
    return *clip;
}

std::vector<AnimationClipInfo::Event> AnimationLibrary::EventsBetween(const AnimationStateInfo& state, double from,
                                                                      double to) const {
    // Checked first, because comparisons with NaN are false and the empty-window test below would
    // let it through.
    if (!std::isfinite(from) || !std::isfinite(to))
        throw std::invalid_argument("AnimationLibrary: event window times must be finite");
    std::vector<AnimationClipInfo::Event> passed;
    if (to <= from) return passed;
    const AnimationClipInfo& clip = ClipOf(state);
    const double length = clip.length;

    // Each event can pass only once. With one at 2 s, the window (1.9, 2.3] gives it and the next,
    // (2.3, 2.6], gives nothing.
    if (!state.loop) {
        for (const AnimationClipInfo::Event& event : clip.events)
            if (event.time > from && event.time <= to) passed.push_back(event);
        return passed;
    }

    // Cycle k plays clip time t at k * length + t; visit every cycle the window touches.
    const double firstCycle = std::max(0.0, std::floor(from / length));
    // For a 2 s clip with an event at 0.5 and the window (1.5, 4.6], cycles 0 to 2 are visited,
    // placing it at 0.5, 2.5 and 4.5; the last two are returned. A negative from is clamped to
    // cycle 0, so a state that has just begun gets its events at time 0.
    const double lastCycle = std::floor(to / length);
    // Happens when the whole window lies before time 0.
    if (lastCycle < firstCycle) return passed;
    if (lastCycle - firstCycle > kMaxCyclesPerWindow)
        throw std::invalid_argument("AnimationLibrary: event window spans more than 10000 loops of \"" + clip.name +
                                    "\"");
    for (double cycle = firstCycle; cycle <= lastCycle; cycle += 1.0) {
        for (const AnimationClipInfo::Event& event : clip.events) {
            const double at = cycle * length + event.time;
            // The first and last cycles may be only partly inside the window, so each event is
            // tested against both ends.
            if (at > from && at <= to) passed.push_back(event);
        }
    }
    return passed;
}

const AnimationLibrary::Parameter* AnimationLibrary::FindParameter(std::string_view name) const {
    for (const Parameter& parameter : parameters_)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

std::vector<std::string> AnimationLibrary::MorphNames() const {
    std::vector<std::string> names = emoteMorphs_;
    for (const Morph& morph : earMorphs_) names.push_back(morph.name);
    return names;
}

}  // namespace lumi::engine
