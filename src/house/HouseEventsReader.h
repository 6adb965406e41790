#pragma once

#include "avatar/SpeechbubbleType.h"
#include "engine/JsonReader.h"
#include "house/InteractiveCondition.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumi {

// Reads the house events' part of the house data file: the "events" section (the event list,
// the remarks on objects, the conversation groups), the "timelines" and the "tutorial", and the
// settings under settings.EventManager. A missing key, a wrong type or an unknown key throws
// engine::JsonError naming the file and the key; a setting left out keeps its default.
class HouseEventsReader {
public:
    struct Event {
        std::string kind = "event";  // event, playable, speaking
        std::string role;            // which of the manager's named actions it is, if any
        std::string object;          // its own child object of the manager; empty: on the manager
        std::string EventName;
        float RetrigerableTime = 5.0f;
        InteractiveCondition condition;
        std::string eventLocation, lookTransform;
        bool isNeedAvartRotation = false;
        std::string AnimationName;
        int AnimationLayer = 0;
        std::string musicClip;
        bool stopMusicWhenEnd = false;
        std::string timeline;
        std::vector<std::string> speakingText, voiceClips;
    };
    struct Turn {
        std::string object, message;
        SpeechbubbleType bubble = SpeechbubbleType::NORMAL;
    };
    struct Conversation {
        float timeBetweenSpeak = 7.0f;
        std::vector<Turn> turns;
    };
    struct TutorialStep {
        std::string button, caption;
        double duration = 4.0;
        float pauseTimeDelay = 1.0f;
        bool interactive = true;
        std::optional<std::vector<float>> hand;  // x, y on the button
        std::vector<float> captionPosition{0.0f, 80.0f};
    };
    struct Sections {
        float WalkingTimeCycle = 120.0f;
        float eventTrigerCycle = 2.0f;
        bool isRandomActionMode = false;
        std::string walkingPoints = "WalkingPoints";  // the parent of the walking points
        std::vector<Event> events;
        std::vector<std::pair<std::string, std::vector<std::string>>> remarks;
        std::vector<Conversation> conversations;
        // Each timeline by name, checked as it was read; the builder reads its tracks.
        std::vector<std::pair<std::string, engine::JsonValue>> timelines;
        float tutorialStartDelay = 1.0f;
        std::vector<TutorialStep> tutorial;

        const engine::JsonValue* Timeline(const std::string& name) const;
    };

    static Sections Read(const engine::JsonValue& house);
    // The house data file, scenes/U_ElfHouse.json under the resources.
    static Sections Load(const std::string& relativePath = "scenes/U_ElfHouse.json");

    // The names the manager's actions go by in "role".
    static const std::vector<std::string>& Roles();
};

}  // namespace lumi
