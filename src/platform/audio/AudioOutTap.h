#pragma once

#include "platform/audio/SpeechOutTap.h"

namespace lumi::platform {

// --audio-out: every playback of every channel as one numbered WAV file of what the mixer
// played there after volume and mute, "NNNN-CHANNEL-NAME.wav" ("0003-music-Main_1.wav");
// utterances are named "say" ("0004-speech-say.wav").
class AudioOutTap : public SpeechOutTap {
public:
    // Throws std::runtime_error when the directory cannot be created.
    explicit AudioOutTap(std::filesystem::path directory);
    ~AudioOutTap() override;

protected:
    bool Keeps(std::string_view /*channel*/) const override { return true; }
    std::optional<std::filesystem::path> Write(SpeechOutWriter& writer, const std::string& channel,
                                               const std::string& clipName, const AudioBuffer& audio) override;
};

}  // namespace lumi::platform
