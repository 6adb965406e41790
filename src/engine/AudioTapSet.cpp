/*
 * Forwards each playback call to the added taps in turn, so a mixer's single tap slot can serve
 * several listeners.
 */
#include "engine/AudioTapSet.h"

#include <utility>

namespace lumi::engine {

void AudioTapSet::Add(std::shared_ptr<AudioTap> tap) {
    // Null taps are dropped here, which lets the loops below call each entry unchecked.
    if (tap) taps_.push_back(std::move(tap));
}

void AudioTapSet::PlaybackStarted(std::uint64_t playback, std::string_view channel, std::string_view clipName,
                                  int sampleRate) {
    for (const auto& tap : taps_) tap->PlaybackStarted(playback, channel, clipName, sampleRate);
}

void AudioTapSet::PlaybackSamples(std::uint64_t playback, const float* samples, std::size_t count) {
    for (const auto& tap : taps_) tap->PlaybackSamples(playback, samples, count);
}

void AudioTapSet::PlaybackEnded(std::uint64_t playback) {
    for (const auto& tap : taps_) tap->PlaybackEnded(playback);
}

}  // namespace lumi::engine
