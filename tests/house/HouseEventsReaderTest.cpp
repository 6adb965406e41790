/*
 * Checks how the house file's event data is read into Sections: the shipped file is complete,
 * settings left out fall back to defaults, and a faulty file is refused with the path of the key
 * at fault. Tests of changed data edit a parsed copy in memory and pass it through Read, which
 * turns it back into text and parses it with the engine's own reader. No scene or engine is
 * started.
 */
#include "house/HouseEventsReader.h"

#include "engine/JsonReader.h"
#include "engine/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace lumi;

namespace {

nlohmann::json Shipped() { return nlohmann::json::parse(engine::Resources::LoadText("scenes/U_ElfHouse.json")); }

// The source name given to Parse is what a JsonError reports later, so it matches the shipped
// file's name although the text comes from memory.
HouseEventsReader::Sections Read(const nlohmann::json& house) {
    return HouseEventsReader::Read(engine::JsonReader::Parse(house.dump(), "scenes/U_ElfHouse.json").Root());
}

TEST(HouseEventsReaderTest, TheShippedHouseHasEveryNamedActionAndRandomEventsOfEachKind) {
    const auto sections = HouseEventsReader::Load();
    // Exactly one event per role: none would leave a named action without its event, and two would
    // make the role ambiguous.
    for (const auto& role : HouseEventsReader::Roles())
        EXPECT_EQ(std::count_if(sections.events.begin(), sections.events.end(),
                                [&](const auto& e) { return e.role == role; }),
                  1)
            << role;
    int plain = 0, playable = 0, speaking = 0;
    for (const auto& e : sections.events) {
        // Events with a role are named actions; the ones without are counted as random events.
        if (!e.role.empty()) continue;
        // Adding a bool counts 1 or 0, so `plain` grows only for an event that has a place, an
        // animation and music together.
        plain += e.kind == "event" && !e.eventLocation.empty() && !e.AnimationName.empty() && !e.musicClip.empty();
        playable += e.kind == "playable";
        speaking += e.kind == "speaking";
    }
    EXPECT_GE(plain, 1);
    EXPECT_GE(playable, 1);
    EXPECT_GE(speaking, 1);
    EXPECT_TRUE(sections.Timeline("JackInTheBox"));
    EXPECT_GE(sections.remarks.size(), 5u);
    EXPECT_FALSE(sections.tutorial.empty());
}

TEST(HouseEventsReaderTest, SettingsLeftOutKeepTheirDefaults) {
    auto house = Shipped();
    house.erase("settings");
    const auto sections = Read(house);
    EXPECT_FLOAT_EQ(sections.WalkingTimeCycle, 120.0f);
    EXPECT_FLOAT_EQ(sections.eventTrigerCycle, 2.0f);
    EXPECT_FALSE(sections.isRandomActionMode);
    // The settings were erased above, so indexing creates the object anew with this single value.
    // The whole number 4 must also be accepted where a float is kept.
    house["settings"]["EventManager"] = {{"WalkingTimeCycle", 4}};
    EXPECT_FLOAT_EQ(Read(house).WalkingTimeCycle, 4.0f);
}

TEST(HouseEventsReaderTest, EveryFaultNamesTheFileAndTheKey) {
    // `spoil` makes one fault, and `key` is the full path expected in the error. That is the key
    // at fault, not always the edited one: setting entry 0's kind to "playable" is reported at
    // events.list[0].timeline, because that kind needs a timeline.
    struct Case {
        std::function<void(nlohmann::json&)> spoil;
        const char* key;
    };
    const Case cases[] = {
        {[](auto& h) { h.erase("events"); }, "events"},
        {[](auto& h) { h.erase("timelines"); }, "timelines"},
        {[](auto& h) { h.erase("tutorial"); }, "tutorial"},
        {[](auto& h) { h["events"]["list"][0].erase("EventName"); }, "events.list[0].EventName"},
        {[](auto& h) { h["events"]["list"][0]["RetrigerableTime"] = "soon"; }, "events.list[0].RetrigerableTime"},
        {[](auto& h) { h["events"]["list"][0]["AnimationNmae"] = "yoga"; }, "events.list[0].AnimationNmae"},
        {[](auto& h) { h["events"]["list"][0]["role"] = "Boss"; }, "events.list[0].role"},
        {[](auto& h) { h["events"]["list"][1]["role"] = "YogaAction"; }, "events.list[1].role"},
        {[](auto& h) { h["events"]["list"][0]["condition"]["isDependsChatWindow"] = 1; },
         "events.list[0].condition.isDependsChatWindow"},
        {[](auto& h) { h["events"]["list"][0]["kind"] = "playable"; }, "events.list[0].timeline"},
        {[](auto& h) { h["events"]["list"][0]["timeline"] = "Nowhere"; }, "events.list[0].timeline"},
        {[](auto& h) { h["settings"]["EventManager"]["WalkingTimeCycle"] = 0; },
         "settings.EventManager.WalkingTimeCycle"},
        {[](auto& h) { h["timelines"]["JackInTheBox"]["tracks"][0].erase("binding"); },
         "timelines.JackInTheBox.tracks[0].binding"},
        {[](auto& h) { h["tutorial"]["steps"][0]["pauseTimeDelay"] = 99; }, "tutorial.steps[0].pauseTimeDelay"},
        {[](auto& h) { h["events"]["remarks"]["Table"] = nlohmann::json::array(); }, "events.remarks.Table"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one fault cannot hide behind an earlier one.
        auto house = Shipped();
        c.spoil(house);
        try {
            Read(house);
            // Reached only when Read did not throw. ADD_FAILURE records this without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted a house without a good " << c.key;
        } catch (const engine::JsonError& error) {
            EXPECT_EQ(error.Source(), "scenes/U_ElfHouse.json");
            // The whole path must match; an error naming just the parent, such as events.list[0],
            // would fail.
            EXPECT_EQ(error.Path(), c.key) << error.what();
        }
    }
}

}  // namespace
