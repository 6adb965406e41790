#pragma once

#include "engine/AnimationClipInfo.h"
#include "engine/AnimationStateInfo.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::engine {

class JsonValue;

// A character's animation set as data: layers, states, clips with their events, the animator
// parameters the states are driven by, and the character's morph targets. Loaded once and
// read-only afterwards; the pointers it hands out stay valid as long as the library.
class AnimationLibrary {
public:
    struct Layer {
        int index = 0;
        std::string name;
        std::string defaultState;  // the state the layer rests in
    };

    struct Parameter {
        enum class Type { Bool, Trigger, Int, Float };
        std::string name;
        Type type = Type::Bool;
    };

    // A morph target with the value the character wears it at.
    struct Morph {
        std::string name;
        float value = 0.0f;
    };

    // Throws JsonError (a std::runtime_error) naming the file and the offending entry's path
    // when the file cannot be read, is not JSON, or breaks a rule of the set (unknown clip or
    // layer, duplicate names, a length that is not positive, an event outside its clip).
    static AnimationLibrary LoadFile(const std::filesystem::path& path);
    // As LoadFile, from text; sourceName stands for the file in messages.
    static AnimationLibrary Parse(std::string_view json, std::string_view sourceName);

    const std::vector<Layer>& Layers() const { return layers_; }
    const Layer* FindLayer(int index) const;

    const std::vector<AnimationStateInfo>& States() const { return states_; }
    const AnimationStateInfo* FindState(std::string_view name, int layer) const;
    // The state of that name on the lowest layer that has one.
    const AnimationStateInfo* FindState(std::string_view name) const;

    const std::vector<AnimationClipInfo>& Clips() const { return clips_; }
    const AnimationClipInfo* FindClip(std::string_view name) const;
    // Every state's clip exists once the library has loaded.
    const AnimationClipInfo& ClipOf(const AnimationStateInfo& state) const;

    // Events the state's clip passes while its clip time moves from `from` to `to` (seconds of
    // clip time since the state began, not wrapped): those at times in (from, to], in order. A
    // looping clip repeats its events in every cycle the window crosses; a clip that does not
    // loop has them once. A state that has just begun passes a negative `from` so events at
    // time 0 are included. Empty when to <= from. Throws std::invalid_argument for non-finite
    // times or a window of more than 10000 cycles.
    std::vector<AnimationClipInfo::Event> EventsBetween(const AnimationStateInfo& state, double from, double to) const;

    const std::vector<Parameter>& Parameters() const { return parameters_; }
    const Parameter* FindParameter(std::string_view name) const;

    // Face morphs the conversation's emotes set by name.
    const std::vector<std::string>& EmoteMorphs() const { return emoteMorphs_; }
    // The elf-ear morphs and the values the character wears them at.
    const std::vector<Morph>& EarMorphs() const { return earMorphs_; }
    // Every morph name above, emotes first.
    std::vector<std::string> MorphNames() const;

private:
    static AnimationLibrary FromDocument(const JsonValue& root);

    std::vector<Layer> layers_;
    std::vector<AnimationStateInfo> states_;
    std::vector<AnimationClipInfo> clips_;
    std::vector<Parameter> parameters_;
    std::vector<std::string> emoteMorphs_;
    std::vector<Morph> earMorphs_;
};

}  // namespace lumi::engine
