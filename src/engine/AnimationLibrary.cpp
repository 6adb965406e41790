#include "engine/AnimationLibrary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace lumi::engine {

namespace {

using nlohmann::json;

constexpr double kMaxCyclesPerWindow = 10000.0;

// Reads one file's entries, naming the file and the entry in every error.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw std::runtime_error(source_ + ": " + where + ": " + what);
    }

    const json& Array(const json& parent, const char* key, const std::string& where, bool required) const {
        static const json empty = json::array();
        if (!parent.contains(key)) {
            if (required) Fail(where, std::string("\"") + key + "\" is missing");
            return empty;
        }
        const json& value = parent.at(key);
        if (!value.is_array()) Fail(where, std::string("\"") + key + "\" must be an array");
        return value;
    }

    const json& Object(const json& value, const std::string& where) const {
        if (!value.is_object()) Fail(where, "must be an object");
        return value;
    }

    std::string String(const json& entry, const char* key, const std::string& where,
                       const std::string* fallback = nullptr) const {
        if (!entry.contains(key)) {
            if (fallback) return *fallback;
            Fail(where, std::string("\"") + key + "\" is missing");
        }
        const json& value = entry.at(key);
        if (!value.is_string()) Fail(where, std::string("\"") + key + "\" must be a string");
        return value.get<std::string>();
    }

    std::string Name(const json& entry, const std::string& where) const {
        std::string name = String(entry, "name", where);
        if (name.empty()) Fail(where, "\"name\" is empty");
        return name;
    }

    double Number(const json& entry, const char* key, const std::string& where, const double* fallback = nullptr) const {
        if (!entry.contains(key)) {
            if (fallback) return *fallback;
            Fail(where, std::string("\"") + key + "\" is missing");
        }
        const json& value = entry.at(key);
        if (!value.is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
        const double number = value.get<double>();
        if (!std::isfinite(number)) Fail(where, std::string("\"") + key + "\" must be finite");
        return number;
    }

    int Integer(const json& entry, const char* key, const std::string& where, const int* fallback = nullptr) const {
        if (!entry.contains(key)) {
            if (fallback) return *fallback;
            Fail(where, std::string("\"") + key + "\" is missing");
        }
        const json& value = entry.at(key);
        if (!value.is_number_integer()) Fail(where, std::string("\"") + key + "\" must be an integer");
        const auto number = value.get<long long>();
        if (number < INT32_MIN || number > INT32_MAX) Fail(where, std::string("\"") + key + "\" is out of range");
        return static_cast<int>(number);
    }

    bool Bool(const json& entry, const char* key, const std::string& where, bool fallback) const {
        if (!entry.contains(key)) return fallback;
        const json& value = entry.at(key);
        if (!value.is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
        return value.get<bool>();
    }

private:
    std::string source_;
};

std::string Where(const char* list, std::size_t index, const std::string& name = {}) {
    std::string where = std::string(list) + "[" + std::to_string(index) + "]";
    if (!name.empty()) where += " \"" + name + "\"";
    return where;
}

AnimationLibrary::Parameter::Type ParameterType(const Reader& reader, const std::string& text,
                                                const std::string& where) {
    using Type = AnimationLibrary::Parameter::Type;
    if (text == "bool") return Type::Bool;
    if (text == "trigger") return Type::Trigger;
    if (text == "int") return Type::Int;
    if (text == "float") return Type::Float;
    reader.Fail(where, "type \"" + text + "\" is none of bool, trigger, int, float");
}

}  // namespace

AnimationLibrary AnimationLibrary::LoadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path.string() + ": cannot be read");
    return Parse(text.str(), path.string());
}

AnimationLibrary AnimationLibrary::Parse(std::string_view text, std::string_view sourceName) {
    const Reader reader{std::string(sourceName)};
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        throw std::runtime_error(std::string(sourceName) + ": not valid JSON: " + error.what());
    }
    reader.Object(root, "the document");

    AnimationLibrary library;

    const json& layers = reader.Array(root, "layers", "the document", true);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::string where = Where("layers", i);
        const json& entry = reader.Object(layers[i], where);
        Layer layer;
        layer.name = reader.Name(entry, where);
        where = Where("layers", i, layer.name);
        layer.index = reader.Integer(entry, "index", where);
        layer.defaultState = reader.String(entry, "defaultState", where);
        if (layer.index < 0) reader.Fail(where, "index " + std::to_string(layer.index) + " is negative");
        for (const Layer& other : library.layers_) {
            if (other.index == layer.index) reader.Fail(where, "duplicate layer index " + std::to_string(layer.index));
            if (other.name == layer.name) reader.Fail(where, "duplicate layer name");
        }
        library.layers_.push_back(std::move(layer));
    }
    if (library.layers_.empty()) reader.Fail("layers", "no layer is defined");
    std::sort(library.layers_.begin(), library.layers_.end(),
              [](const Layer& a, const Layer& b) { return a.index < b.index; });

    const json& clips = reader.Array(root, "clips", "the document", true);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        std::string where = Where("clips", i);
        const json& entry = reader.Object(clips[i], where);
        AnimationClipInfo clip;
        clip.name = reader.Name(entry, where);
        where = Where("clips", i, clip.name);
        if (library.FindClip(clip.name)) reader.Fail(where, "duplicate clip name");
        const double length = reader.Number(entry, "length", where);
        if (length <= 0.0) reader.Fail(where, "length " + std::to_string(length) + " must be positive");
        clip.length = static_cast<float>(length);
        const json& events = reader.Array(entry, "events", where, false);
        for (std::size_t e = 0; e < events.size(); ++e) {
            const std::string eventWhere = where + " events[" + std::to_string(e) + "]";
            const json& item = reader.Object(events[e], eventWhere);
            AnimationClipInfo::Event event;
            const double time = reader.Number(item, "time", eventWhere);
            if (time < 0.0 || time > length)
                reader.Fail(eventWhere, "time " + std::to_string(time) + " lies outside the clip (0 to " +
                                            std::to_string(length) + " s)");
            event.time = static_cast<float>(time);
            event.functionName = reader.String(item, "functionName", eventWhere);
            if (event.functionName.empty()) reader.Fail(eventWhere, "\"functionName\" is empty");
            const int noInt = 0;
            const std::string noString;
            event.intParameter = reader.Integer(item, "intParameter", eventWhere, &noInt);
            event.stringParameter = reader.String(item, "stringParameter", eventWhere, &noString);
            clip.events.push_back(std::move(event));
        }
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationClipInfo::Event& a, const AnimationClipInfo::Event& b) {
                             return a.time < b.time;
                         });
        library.clips_.push_back(std::move(clip));
    }

    const json& states = reader.Array(root, "states", "the document", true);
    for (std::size_t i = 0; i < states.size(); ++i) {
        std::string where = Where("states", i);
        const json& entry = reader.Object(states[i], where);
        AnimationStateInfo state;
        state.name = reader.Name(entry, where);
        where = Where("states", i, state.name);
        state.layer = reader.Integer(entry, "layer", where);
        state.clip = reader.String(entry, "clip", where);
        state.loop = reader.Bool(entry, "loop", where, false);
        const double normalSpeed = 1.0;
        state.speed = static_cast<float>(reader.Number(entry, "speed", where, &normalSpeed));
        if (!library.FindLayer(state.layer)) reader.Fail(where, "unknown layer " + std::to_string(state.layer));
        if (!library.FindClip(state.clip)) reader.Fail(where, "unknown clip \"" + state.clip + "\"");
        if (library.FindState(state.name, state.layer))
            reader.Fail(where, "duplicate state name on layer " + std::to_string(state.layer));
        library.states_.push_back(std::move(state));
    }
    for (const Layer& layer : library.layers_) {
        if (!library.FindState(layer.defaultState, layer.index))
            reader.Fail("layer \"" + layer.name + "\"",
                        "default state \"" + layer.defaultState + "\" is not a state of this layer");
    }

    const json& parameters = reader.Array(root, "parameters", "the document", false);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        std::string where = Where("parameters", i);
        const json& entry = reader.Object(parameters[i], where);
        Parameter parameter;
        parameter.name = reader.Name(entry, where);
        where = Where("parameters", i, parameter.name);
        parameter.type = ParameterType(reader, reader.String(entry, "type", where), where);
        if (library.FindParameter(parameter.name)) reader.Fail(where, "duplicate parameter name");
        library.parameters_.push_back(std::move(parameter));
    }

    std::set<std::string> morphNames;
    const json& emotes = reader.Array(root, "emoteMorphs", "the document", false);
    for (std::size_t i = 0; i < emotes.size(); ++i) {
        const std::string where = Where("emoteMorphs", i);
        if (!emotes[i].is_string() || emotes[i].get<std::string>().empty())
            reader.Fail(where, "must be a non-empty string");
        std::string name = emotes[i].get<std::string>();
        if (!morphNames.insert(name).second) reader.Fail(Where("emoteMorphs", i, name), "duplicate morph name");
        library.emoteMorphs_.push_back(std::move(name));
    }
    const json& ears = reader.Array(root, "earMorphs", "the document", false);
    for (std::size_t i = 0; i < ears.size(); ++i) {
        std::string where = Where("earMorphs", i);
        const json& entry = reader.Object(ears[i], where);
        Morph morph;
        morph.name = reader.Name(entry, where);
        where = Where("earMorphs", i, morph.name);
        morph.value = static_cast<float>(reader.Number(entry, "value", where));
        if (!morphNames.insert(morph.name).second) reader.Fail(where, "duplicate morph name");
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
    if (!clip) throw std::invalid_argument("AnimationLibrary: state \"" + state.name + "\" is not of this library");
    return *clip;
}

std::vector<AnimationClipInfo::Event> AnimationLibrary::EventsBetween(const AnimationStateInfo& state, double from,
                                                                      double to) const {
    if (!std::isfinite(from) || !std::isfinite(to))
        throw std::invalid_argument("AnimationLibrary: event window times must be finite");
    std::vector<AnimationClipInfo::Event> passed;
    if (to <= from) return passed;
    const AnimationClipInfo& clip = ClipOf(state);
    const double length = clip.length;

    if (!state.loop) {
        for (const AnimationClipInfo::Event& event : clip.events)
            if (event.time > from && event.time <= to) passed.push_back(event);
        return passed;
    }

    // Cycle k plays clip time t at k * length + t; visit every cycle the window touches.
    const double firstCycle = std::max(0.0, std::floor(from / length));
    const double lastCycle = std::floor(to / length);
    if (lastCycle < firstCycle) return passed;
    if (lastCycle - firstCycle > kMaxCyclesPerWindow)
        throw std::invalid_argument("AnimationLibrary: event window spans more than 10000 loops of \"" + clip.name +
                                    "\"");
    for (double cycle = firstCycle; cycle <= lastCycle; cycle += 1.0) {
        for (const AnimationClipInfo::Event& event : clip.events) {
            const double at = cycle * length + event.time;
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
