#include "HouseEventsGenerator.h"

namespace lumi::contentgen {

namespace {

using Json = nlohmann::ordered_json;

// The named actions start with the chat panel open or closed: only another running event holds
// them back.
Json Action(const char* name, const char* role, const char* spot, const char* animation, const char* music) {
    return {{"EventName", name},
            {"role", role},
            {"eventLocation", spot},
            {"isNeedAvartRotation", true},
            {"lookTransform", "HouseCamera"},
            {"AnimationName", animation},
            {"musicClip", music},
            {"stopMusicWhenEnd", true}};
}

// What she does on her own waits for a closed chat panel and a silent Lumi.
Json OnHerOwn() {
    return {{"isDependsChatWindow", true}, {"chatWindowOpenState", false}, {"isDependsOnSpeaking", true}};
}

Json Events() {
    Json list = Json::array();
    list.push_back(Action("Yoga", "YogaAction", "YogaSpot", "yoga", "yoga"));
    list.push_back(Action("Dance 1", "Dance1Action", "DanceSpot", "female_ac_dance_01", "dance"));
    list.push_back(Action("Dance 2", "Dance2Action", "DanceSpot", "dance", "dance"));
    list.push_back(Action("Dance 3", "Dance3Action", "YogaSpot", "yoga1", "calm"));
    list.push_back(Action("Hiphop Dance", "HiphopDanceAction", "DanceSpot", "hiphopdance", "hiphop"));
    list.push_back({{"EventName", "Cat Caress"},
                    {"role", "CatCaressEvent"},
                    {"eventLocation", "Cat"},
                    {"lookTransform", "Cat"},
                    {"AnimationName", "female_sit_down"},
                    {"condition", {{"isStartableWithOther", true}}}});
    list.push_back(
        {{"EventName", "Speaking"},
         {"kind", "speaking"},
         {"role", "SpeakingAction"},
         {"RetrigerableTime", 40},
         {"condition", OnHerOwn()},
         {"speakingText", {"It is cosy in here.", "I wonder what the ladybugs are up to.", "Shall we play a game?"}},
         {"voiceClips", {"hmm", "giggle", "yawn"}}});
    // Random mode's own: a plain one with a place, an animation and music; a playable; a speaking.
    list.push_back({{"EventName", "Look Outside"},
                    {"object", "LookOutside"},
                    {"RetrigerableTime", 30},
                    {"condition", OnHerOwn()},
                    {"eventLocation", "WalkingPoint_5"},
                    {"AnimationName", "female_looking_around"},
                    {"musicClip", "calm"},
                    {"stopMusicWhenEnd", true}});
    list.push_back({{"EventName", "Happy Spin"},
                    {"object", "HappySpin"},
                    {"kind", "playable"},
                    {"RetrigerableTime", 30},
                    {"condition", OnHerOwn()},
                    {"timeline", "HappySpin"}});
    list.push_back({{"EventName", "Hum A Tune"},
                    {"object", "HumATune"},
                    {"kind", "speaking"},
                    {"RetrigerableTime", 30},
                    {"condition", OnHerOwn()},
                    {"speakingText", {"La la la, la la.", "Hmm hmm hmm, hmm."}},
                    {"voiceClips", {"hmm"}}});

    Json remarks = Json::object();
    remarks["Table"] = {"This table is where I keep my puzzles.", "A good table for a cup of acorn tea."};
    remarks["Sofa"] = {"The sofa is the softest seat in the house.", "I nap on this sofa in the afternoon."};
    remarks["Bed"] = {"My bed! I sleep like a log in it.", "The blanket on my bed is knitted from moss."};
    remarks["Bookshelf"] = {"So many books, so little time.", "My favourite book is about a brave little leaf."};
    remarks["Wardrobe"] = {"My clothes live in the wardrobe.", "Shall I try something new from the wardrobe?"};

    Json conversation = {{"timeBetweenSpeak", 9},
                         {"turns",
                          {{{"object", "Cat"}, {"message", "Meow?"}, {"bubble", "THINKING"}},
                           {{"object", "JackInTheBox"}, {"message", "Boing!"}, {"bubble", "NORMAL"}},
                           {{"object", "Cat"}, {"message", "Purr..."}, {"bubble", "NORMAL"}}}}};
    return {{"list", list}, {"remarks", remarks}, {"conversationGroups", Json::array({conversation})}};
}

Json Key(double time, const Json& values) {
    Json key = {{"time", time}};
    for (const auto& [name, value] : values.items()) key[name] = value;
    return key;
}

Json Timelines() {
    Json timelines = Json::object();
    // The doll springs up out of the box with a "wow", wobbles and sinks back; the sound fades.
    timelines["JackInTheBox"] = {
        {"tracks",
         {{{"kind", "animation"},
           {"binding", "JackInTheBoxDoll"},
           {"clips",
            {{{"start", 0.0},
              {"duration", 3.0},
              {"keys",
               {Key(0.0, {{"position", {0.0, 0.0, 0.0}}, {"scale", {1.0, 0.4, 1.0}}}),
                Key(0.25, {{"position", {0.0, 0.28, 0.0}}, {"scale", {1.0, 1.2, 1.0}}}),
                Key(0.5, {{"rotation", {0.0, 0.0, 12.0}}, {"scale", {1.0, 1.0, 1.0}}}),
                Key(0.9, {{"rotation", {0.0, 0.0, -12.0}}}), Key(1.3, {{"rotation", {0.0, 0.0, 8.0}}}),
                Key(1.7, {{"rotation", {0.0, 0.0, 0.0}}}), Key(2.4, {{"position", {0.0, 0.28, 0.0}}}),
                Key(3.0, {{"position", {0.0, 0.12, 0.0}}})}}}}}},
          {{"kind", "audio"},
           {"binding", "JackInTheBox"},
           {"clips", {{{"start", 0.2}, {"duration", 2.8}, {"sound", "wow"}}}}},
          {{"kind", "audioLevel"},
           {"binding", "JackInTheBox"},
           {"clips", {{{"start", 0.0}, {"duration", 3.0}, {"easeOut", 1.0}, {"volume", 1.0}}}}}}}};
    // Lumi turns round once on the spot with a giggle.
    timelines["HappySpin"] = {
        {"tracks",
         {{{"kind", "animation"},
           {"binding", "Lumi"},
           {"clips",
            {{{"start", 0.0},
              {"duration", 2.0},
              {"keys",
               {Key(0.0, {{"rotation", {0.0, 0.0, 0.0}}}), Key(0.5, {{"rotation", {0.0, 90.0, 0.0}}}),
                Key(1.0, {{"rotation", {0.0, 180.0, 0.0}}}), Key(1.5, {{"rotation", {0.0, 270.0, 0.0}}}),
                Key(2.0, {{"rotation", {0.0, 360.0, 0.0}}})}}}}}},
          {{"kind", "audio"},
           {"binding", "HappySpin"},
           {"clips", {{{"start", 0.3}, {"duration", 1.5}, {"sound", "giggle"}}}}}}}};
    return timelines;
}

Json Tutorial() {
    return {{"startDelay", 1.5},
            {"steps",
             {{{"button", "ActionBarButton"},
               {"caption", "Tap here to see what Lumi can do"},
               {"duration", 3.0},
               {"pauseTimeDelay", 1.0},
               {"hand", {40.0, -20.0}},
               {"captionPosition", {230.0, 0.0}}},
              {{"button", "Dance1Button"},
               {"caption", "Ask her for a dance"},
               {"duration", 3.0},
               {"pauseTimeDelay", 1.0},
               {"hand", {40.0, -20.0}},
               {"captionPosition", {230.0, 0.0}}}}}};
}

}  // namespace

void HouseEventsGenerator::AddEventSections(nlohmann::ordered_json& house) {
    house["settings"]["EventManager"] = {
        {"WalkingTimeCycle", 120.0}, {"eventTrigerCycle", 2.0}, {"isRandomActionMode", false}};
    house["events"] = Events();
    house["timelines"] = Timelines();
    house["tutorial"] = Tutorial();
}

}  // namespace lumi::contentgen
