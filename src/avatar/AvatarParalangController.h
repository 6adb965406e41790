#pragma once

#include "core/Singleton.h"
#include "engine/AudioClip.h"

#include <memory>
#include <string>
#include <vector>

namespace lumi {

// Loads Lumi's recorded phrase clips by name (resources/para/) and plays short voice
// one-shots through the speech controller's output.
class AvatarParalangController : public Singleton<AvatarParalangController> {
public:
    std::vector<std::shared_ptr<engine::AudioClip>> clips;

    // "para/" + name; none (with a warning) if missing or refused because it would leave para/.
    std::shared_ptr<engine::AudioClip> LoadPharesSound(const std::string& soundName);
    // Plays once, overlapping, but only when `clips` is not empty.
    void PlayVoiceClip(std::shared_ptr<engine::AudioClip> clip);
    bool isPlaying() const;
    void PlayRandomVoiceClip() {}
};

}  // namespace lumi
