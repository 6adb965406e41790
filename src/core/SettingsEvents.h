#pragma once

#include <string>

namespace lumi {

// What the settings tell the user, raised on the engine's event bus as it happens.

// One key written to the prefs or the player data, with the value as stored.
struct SettingStored {
    std::string key;
    std::string value;
};
// The sound or the music switch changed ("sound" or "music").
struct AudioSwitched {
    std::string kind;
    bool on = false;
};
// The microphone permission was answered or changed.
struct MicrophoneAnswered {
    bool granted = false;
};
// The permission has never been answered: start-up asks once.
struct MicrophoneQuestion {};

}  // namespace lumi
