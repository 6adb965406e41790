/*
 * Collects the samples of kept playbacks in memory, keyed by playback id, and hands each to the
 * writer when it ends. PlaybackStarted decides by channel whether to open an entry; the sample and
 * end calls ignore an id that has none. Playbacks may overlap, since each has its own entry.
 */
#include "platform/audio/SpeechOutTap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumi::platform {

SpeechOutTap::SpeechOutTap(std::filesystem::path directory, std::string channel)
    : writer_(std::move(directory)), channel_(std::move(channel)) {}

SpeechOutTap::~SpeechOutTap() { SaveUnfinished(); }

// Clearing the map after saving means a second call, such as the base destructor's after a derived
// one's, writes nothing twice. Entries are saved in ascending id, the order of the map.
void SpeechOutTap::SaveUnfinished() {
    for (const auto& [playback, recording] : recording_) Save(recording);
    recording_.clear();
}

void SpeechOutTap::PlaybackStarted(std::uint64_t playback, std::string_view channel, std::string_view clipName,
                                   int sampleRate) {
    if (!Keeps(channel)) return;
    Recording recording;
    recording.channel = std::string(channel);
    recording.clipName = std::string(clipName);
    recording.audio.sampleRate = sampleRate;
    recording_[playback] = std::move(recording);
}

void SpeechOutTap::PlaybackSamples(std::uint64_t playback, const float* samples, std::size_t count) {
    const auto found = recording_.find(playback);
    if (found == recording_.end()) return;
    auto& out = found->second.audio.samples;
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        // Rounding NaN or infinity to an integer has no defined result, so such samples become
        // silence.
        const float value = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        // 0.5 becomes 16384, while 1.0 becomes 32768 and is clamped to 32767.
        const long scaled = std::lround(static_cast<double>(value) * 32768.0);
        out.push_back(static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L)));
    }
}

void SpeechOutTap::PlaybackEnded(std::uint64_t playback) {
    const auto found = recording_.find(playback);
    if (found == recording_.end()) return;
    Save(found->second);
    recording_.erase(found);
}

void SpeechOutTap::Save(const Recording& recording) {
    // The writer logs its own failures; the playback itself goes on regardless.
    if (const auto path = Write(writer_, recording.channel, recording.clipName, recording.audio))
        written_.push_back(*path);
}

std::optional<std::filesystem::path> SpeechOutTap::Write(SpeechOutWriter& writer, const std::string& /*channel*/,
                                                         const std::string& clipName, const AudioBuffer& audio) {
    return clipName == UtteranceClipName ? writer.WriteSay(audio) : writer.WriteClip(clipName, audio);
}

}  // namespace lumi::platform
