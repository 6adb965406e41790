#pragma once

#include "engine/AudioTap.h"
#include "platform/speech/SpeechOutWriter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::platform {

// --speech-out: keeps every playback on the speech channel as one numbered WAV file of what
// the mixer played there (after volume and mute, at the mixer's rate). Utterances, the clips
// the app makes from synthesised speech and names UtteranceClipName, are written as "say"
// files, every other clip under its own name. A playback cut short is written as far as it
// got; so is one still running when the tap goes away.
class SpeechOutTap : public engine::AudioTap {
public:
    static constexpr std::string_view UtteranceClipName = "tts-utterance";

    // Throws std::runtime_error when the directory cannot be created.
    explicit SpeechOutTap(std::filesystem::path directory, std::string channel = "speech");
    ~SpeechOutTap() override;
    SpeechOutTap(const SpeechOutTap&) = delete;
    SpeechOutTap& operator=(const SpeechOutTap&) = delete;

    void PlaybackStarted(std::uint64_t playback, std::string_view channel, std::string_view clipName,
                         int sampleRate) override;
    void PlaybackSamples(std::uint64_t playback, const float* samples, std::size_t count) override;
    void PlaybackEnded(std::uint64_t playback) override;

    // Every file written so far, in order.
    const std::vector<std::filesystem::path>& Written() const { return written_; }
    const std::filesystem::path& Directory() const { return writer_.Directory(); }

protected:
    // Whether playbacks of `channel` are kept.
    virtual bool Keeps(std::string_view channel) const { return channel == channel_; }
    // Writes one kept playback; the file, or none when writing failed (the writer logs it).
    virtual std::optional<std::filesystem::path> Write(SpeechOutWriter& writer, const std::string& channel,
                                                       const std::string& clipName, const AudioBuffer& audio);
    // Writes what is still being recorded. A derived tap calls it in its own destructor, where
    // its own Write is still the one called.
    void SaveUnfinished();

private:
    struct Recording {
        std::string channel;
        std::string clipName;
        AudioBuffer audio;
    };
    void Save(const Recording& recording);

    SpeechOutWriter writer_;
    std::string channel_;
    std::map<std::uint64_t, Recording> recording_;
    std::vector<std::filesystem::path> written_;
};

}  // namespace lumi::platform
