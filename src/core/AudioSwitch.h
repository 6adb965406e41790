#pragma once

namespace lumi {

// The live sound and music switches (ApplicationManager's isSoundMutedPref and
// isMusicMutedPref, true = on), read without creating the manager: with none, both are on.
class AudioSwitch {
public:
    static bool SoundOn();
    static bool MusicOn();
    // Sets the live switch (the settings panel stores it).
    static void SetSound(bool on);
    static void SetMusic(bool on);
};

}  // namespace lumi
