/*
 * Checks that an animation set written as JSON becomes linked layers, states and clips, that
 * faulty sets are refused with a message naming the file and the entry, and that a time window
 * yields the right clip events. Most tests take MinimalSet, in some cases spoil it as a JSON tree,
 * and pass it through Load, which turns it back into text so that the whole parser runs. The
 * shipped-file test instead pins the content of the real animation file, down to the numbers its
 * events carry.
 */
#include "engine/AnimationLibrary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi::engine {
namespace {

using nlohmann::json;

// This is the real resource file, so editing it can break the shipped-set test without any change
// in code.
const std::filesystem::path kShippedFile = std::filesystem::path(LUMI_SOURCE_DIR) / "resources/avatar/animations.json";

// The smallest set that loads: one layer resting in a looping state, one one-shot state.
json MinimalSet() {
    // Some gaps here are deliberate test input. The events of idle are listed out of time order to
    // exercise sorting, Idle has no speed and wave has no loop to exercise the defaults, and Half
    // has no intParameter. The error cases address entries by position, such as states[1] for
    // wave, so reordering an array breaks them.
    return json::parse(R"({
      "layers": [{"index": 0, "name": "Base Layer", "defaultState": "Idle"}],
      "parameters": [{"name": "Walking", "type": "bool"}],
      "clips": [
        {"name": "idle", "length": 1.0, "events": [
          {"time": 0.5, "functionName": "Half", "stringParameter": "mid"},
          {"time": 0.0, "functionName": "Start", "intParameter": 7}]},
        {"name": "wave", "length": 2.5, "events": [{"time": 2.5, "functionName": "Done"}]}
      ],
      "states": [
        {"name": "Idle", "layer": 0, "clip": "idle", "loop": true},
        {"name": "wave", "layer": 0, "clip": "wave", "speed": 1.5}
      ],
      "emoteMorphs": ["smile"],
      "earMorphs": [{"name": "PHMEarsElf", "value": 37}]
    })");
}

// The file name is only a label for error messages; nothing is read from disk.
AnimationLibrary Load(const json& set) { return AnimationLibrary::Parse(set.dump(), "test.json"); }

// Keeps order and repeats, so one comparison covers which events came, how often and in what
// sequence.
std::vector<std::string> Names(const std::vector<AnimationClipInfo::Event>& events) {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event.functionName);
    return names;
}

TEST(AnimationLibraryTest, ParsesLayersStatesClipsParametersAndMorphs) {
    const AnimationLibrary library = Load(MinimalSet());

    ASSERT_EQ(library.Layers().size(), 1u);
    EXPECT_EQ(library.FindLayer(0)->defaultState, "Idle");
    EXPECT_EQ(library.FindLayer(1), nullptr);

    // Lookups return pointers, null when nothing matches, so the result is asserted before it is
    // used.
    const AnimationStateInfo* wave = library.FindState("wave", 0);
    ASSERT_NE(wave, nullptr);
    EXPECT_FALSE(wave->loop);
    EXPECT_FLOAT_EQ(wave->speed, 1.5f);
    EXPECT_FLOAT_EQ(library.ClipOf(*wave).length, 2.5f);
    EXPECT_TRUE(library.FindState("Idle")->loop);
    // The state gives no speed in the JSON, so it gets 1.
    EXPECT_FLOAT_EQ(library.FindState("Idle")->speed, 1.0f);
    // A state is looked up by name within a layer: wave exists, but not on layer 1.
    EXPECT_EQ(library.FindState("wave", 1), nullptr);
    // Names are case-sensitive.
    EXPECT_EQ(library.FindState("Wave"), nullptr);

    // Events come sorted by time with their parameters.
    const AnimationClipInfo& idle = *library.FindClip("idle");
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(idle.events.size(), 2u);
    EXPECT_EQ(idle.events[0].functionName, "Start");
    EXPECT_EQ(idle.events[0].intParameter, 7);
    EXPECT_EQ(idle.events[1].stringParameter, "mid");
    EXPECT_EQ(idle.events[1].intParameter, 0);

    EXPECT_EQ(library.FindParameter("Walking")->type, AnimationLibrary::Parameter::Type::Bool);
    EXPECT_EQ(library.FindParameter("Running"), nullptr);
    // Emote morphs come first and ear morphs after them, in one list.
    EXPECT_EQ(library.MorphNames(), (std::vector<std::string>{"smile", "PHMEarsElf"}));
    EXPECT_FLOAT_EQ(library.EarMorphs()[0].value, 37.0f);
}

TEST(AnimationLibraryTest, BadEntriesAreNamedWithTheFile) {
    // One way to spoil a valid set, together with a piece of the message it must cause.
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        const char* message;
    };
    // The full messages show how an entry is addressed: array name, position, then field. Limits
    // follow from the minimal set. An event at 2.6 in the 2.5 s wave clip is refused, while the
    // unspoiled set has one at exactly 2.5 and loads, so the clip's end is a valid event time.
    const Case cases[] = {
        {"unknown clip", [](json& s) { s["states"][1]["clip"] = "wav"; }, "states[1].clip: unknown clip \"wav\""},
        {"negative length", [](json& s) { s["clips"][1]["length"] = -2.5; },
         "clips[1].length: must be positive (is -2.5)"},
        {"zero length", [](json& s) { s["clips"][0]["length"] = 0; }, "must be positive"},
        {"length as text", [](json& s) { s["clips"][0]["length"] = "1"; }, "clips[0].length: expected a number"},
        {"duplicate clip", [](json& s) { s["clips"][1]["name"] = "idle"; },
         "clips[1].name: duplicate clip name \"idle\""},
        {"duplicate state", [](json& s) { s["states"][1]["name"] = "Idle"; },
         "states[1].name: duplicate state name \"Idle\" on layer 0"},
        {"event after the end", [](json& s) { s["clips"][1]["events"][0]["time"] = 2.6; },
         "clips[1].events[0].time: 2.6 lies outside the clip (0 to 2.5 s)"},
        {"event before the start", [](json& s) { s["clips"][0]["events"][0]["time"] = -0.1; }, "lies outside the clip"},
        {"unknown layer", [](json& s) { s["states"][1]["layer"] = 3; }, "states[1].layer: unknown layer 3"},
        {"fractional layer", [](json& s) { s["states"][1]["layer"] = 0.5; }, "states[1].layer: expected an integer"},
        {"negative layer index", [](json& s) { s["layers"][0]["index"] = -1; }, "layers[0].index: must be at least 0"},
        {"loop as text", [](json& s) { s["states"][0]["loop"] = "yes"; }, "states[0].loop: expected true or false"},
        {"default state missing", [](json& s) { s["layers"][0]["defaultState"] = "Rest"; },
         "layers[0].defaultState: \"Rest\" is not a state of this layer"},
        {"duplicate layer",
         [](json& s) {
             // The default state names an existing state, so the repeated index is the fault that
             // gets reported.
             s["layers"].push_back({{"index", 0}, {"name", "B"}, {"defaultState", "Idle"}});
         },
         "layers[1].index: duplicate layer index 0"},
        {"duplicate morph", [](json& s) { s["earMorphs"][0]["name"] = "smile"; },
         "earMorphs[0].name: duplicate morph name \"smile\""},
        {"unknown parameter type", [](json& s) { s["parameters"][0]["type"] = "vector"; },
         "parameters[0].type: \"vector\" is none of"},
        {"missing states", [](json& s) { s.erase("states"); }, "test.json: states: is missing"},
        {"empty state name", [](json& s) { s["states"][0]["name"] = ""; }, "states[0].name: must not be empty"},
        {"state not an object", [](json& s) { s["states"][0] = "Idle"; }, "states[0]: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one fault from leaking into the next.
        json set = MinimalSet();
        c.spoil(set);
        try {
            Load(set);
            // Reached only when no exception came. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(message.rfind("test.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

TEST(AnimationLibraryTest, UnreadableOrMalformedFilesAreReported) {
    // The JSON library's own exceptions do not derive from std::runtime_error, so this also
    // requires that syntax errors are converted.
    EXPECT_THROW(AnimationLibrary::Parse("{\"layers\": [", "broken.json"), std::runtime_error);
    // Valid JSON, but an array at the top where an object is needed.
    EXPECT_THROW(AnimationLibrary::Parse("[1, 2]", "broken.json"), std::runtime_error);
    try {
        // The path is part of the expected message, so a generic read error would not be enough.
        AnimationLibrary::LoadFile("/nonexistent/animations.json");
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/animations.json: not found"), std::string::npos);
    }
}

TEST(AnimationLibraryTest, EventWindowsCountEachEventOncePerPass) {
    const AnimationLibrary library = Load(MinimalSet());
    const AnimationStateInfo& idle = *library.FindState("Idle");  // loops, 1 s: Start at 0, Half at 0.5
    const AnimationStateInfo& wave = *library.FindState("wave");  // once, 2.5 s: Done at 2.5

    // A window leaves out its start and includes its end. Starting at -1 is therefore how a caller
    // catches an event at time 0.
    EXPECT_EQ(Names(library.EventsBetween(idle, -1.0, 0.0)), (std::vector<std::string>{"Start"}));
    // Start at 0.0 sits on the excluded edge and Half at 0.5 on the included one.
    EXPECT_EQ(Names(library.EventsBetween(idle, 0.0, 0.5)), (std::vector<std::string>{"Half"}));
    // The window runs over two loop seams: Half at 0.5, Start at 1.0, Half at 1.5 and Start at
    // 2.0.
    EXPECT_EQ(Names(library.EventsBetween(idle, 0.4, 2.2)),
              (std::vector<std::string>{"Half", "Start", "Half", "Start"}));
    // Half of this pass was at 5.5, before the window, and Start at 6.0 lies exactly on its end.
    EXPECT_EQ(Names(library.EventsBetween(idle, 5.6, 6.0)), (std::vector<std::string>{"Start"}));
    // An empty window and one that runs backwards both yield nothing instead of failing.
    EXPECT_TRUE(library.EventsBetween(idle, 0.6, 0.6).empty());
    EXPECT_TRUE(library.EventsBetween(idle, 0.6, 0.2).empty());

    // The window may reach far past the end of a clip that does not loop; the event at 2.5 still
    // comes once.
    EXPECT_EQ(Names(library.EventsBetween(wave, 2.0, 9.0)), (std::vector<std::string>{"Done"}));
    EXPECT_TRUE(library.EventsBetween(wave, 2.5, 9.0).empty()) << "a clip that does not loop passes its events once";

    // Frame by frame over three loops: each event exactly three times, none lost at the seams.
    int starts = 0;
    int halves = 0;
    double previous = -1.0;
    // Includes frame 180, which lands on 3 s, so the Start at the last seam is counted as well.
    for (int frame = 0; frame <= 180; ++frame) {
        const double now = frame / 60.0;
        // Each window begins with the very value the last one ended on, so neighbouring windows
        // neither overlap nor leave a gap.
        for (const auto& event : library.EventsBetween(idle, previous, now))
            ++(event.functionName == "Start" ? starts : halves);
        previous = now;
    }
    // One more than the number of loops, because the first window, from -1 to 0, already catches
    // the Start at time 0.
    EXPECT_EQ(starts, 4);  // at 0, 1, 2 and 3 s
    EXPECT_EQ(halves, 3);

    EXPECT_THROW(library.EventsBetween(idle, 0.0, std::nan("")), std::invalid_argument);
    // On a one-second loop this window would cover a thousand million passes, so it is refused
    // rather than expanded into a list.
    EXPECT_THROW(library.EventsBetween(idle, 0.0, 1e9), std::invalid_argument);
}

TEST(AnimationLibraryTest, ShippedSetHasTheAvatarsStatesClipEventsAndMorphs) {
    const AnimationLibrary library = AnimationLibrary::LoadFile(kShippedFile);

    // Every layer rests in "Idle", which is what stopping an animation returns it to.
    for (const auto& layer : library.Layers()) EXPECT_EQ(layer.defaultState, "Idle") << layer.name;

    // The layer belongs to the key, since a name such as wave occurs on more than one layer.
    struct Expected {
        const char* state;
        int layer;
        bool loop;
    };
    const Expected states[] = {
        {"Idle", 0, true},
        {"Movement", 0, true},
        {"female-interact-greet", 1, false},
        {"greet", 1, false},
        {"wave", 1, false},
        {"wave", 2, false},
        {"dance", 0, false},
        {"female_ac_dance_01", 0, false},
        {"hiphopdance", 0, false},
        {"jump", 0, false},
        {"yoga", 0, false},
        {"yoga1", 0, false},
        {"yoga2", 0, false},
        {"yoga3", 0, false},
        {"yoga4", 0, false},
        {"female_yown_idle", 0, false},
        {"female_sit_down", 0, false},
        {"female_sit_down_idle", 0, true},
        {"female_stand_up", 0, false},
        {"female_looking_around", 0, false},
    };
    for (const Expected& e : states) {
        SCOPED_TRACE(e.state);
        const AnimationStateInfo* state = library.FindState(e.state, e.layer);
        // A missing state ends the whole test here, as the next line would follow a null pointer.
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->loop, e.loop);
        EXPECT_EQ(library.FindState("Idle", e.layer)->loop, true);
    }
    // The wide margins pin rough lengths only: 2 to 3 s for wave, 6 to 10 s for dance and 0.7 to
    // 1.3 s for Movement.
    EXPECT_NEAR(library.ClipOf(*library.FindState("wave", 1)).length, 2.5f, 0.5f);
    EXPECT_NEAR(library.ClipOf(*library.FindState("dance", 0)).length, 8.0f, 2.0f);
    EXPECT_NEAR(library.ClipOf(*library.FindState("Movement", 0)).length, 1.0f, 0.3f);
    EXPECT_EQ(library.FindParameter("Walking")->type, AnimationLibrary::Parameter::Type::Bool);

    // Each animation with a start number reports it, and later reports its end with the same
    // number (the receiver stores number + 1).
    for (int started = 1; started <= 23; started += 2) {
        SCOPED_TRACE(started);
        bool found = false;
        for (const AnimationClipInfo& clip : library.Clips()) {
            const auto& events = clip.events;
            const auto start = std::find_if(events.begin(), events.end(), [&](const auto& e) {
                return e.functionName == "AnimationStarted" && e.intParameter == started;
            });
            // A clip without this start number is skipped; the test fails only if no clip at all
            // has it.
            if (start == events.end()) continue;
            found = true;
            // The search begins at the start event and the list is sorted by time, so an end
            // placed earlier in the clip does not count.
            EXPECT_TRUE(std::any_of(start, events.end(), [&](const auto& e) {
                return e.functionName == "AnimationEnd" && e.intParameter == started;
            })) << clip.name;
        }
        EXPECT_TRUE(found);
    }

    // The resting idle returns the state to idle and tells when an idle loop has ended.
    const auto idleEvents = library.ClipOf(*library.FindState("Idle", 0)).events;
    // Both numbers must be present in the same clip.
    for (int value : {0, 1})
        EXPECT_TRUE(std::any_of(idleEvents.begin(), idleEvents.end(), [&](const auto& e) {
            return e.functionName == "IdleEvent" && e.intParameter == value;
        })) << value;

    const std::vector<std::string> morphs = library.MorphNames();
    for (const char* morph : {"smile", "sad", "surprised", "angry", "blink", "G2F_EarElfMid", "G2F_EarElfShort",
                              "PHMEarsElf", "PHMEarsElfLong", "G2F_ElfElfln"})
        EXPECT_NE(std::find(morphs.begin(), morphs.end(), morph), morphs.end()) << morph;
    // The loop above looks at the merged list, so the number of ear morphs needs a check of its
    // own.
    EXPECT_EQ(library.EarMorphs().size(), 5u);
}

}  // namespace
}  // namespace lumi::engine
