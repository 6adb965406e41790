/*
 * Discards the samples it is given and adds their number to a counter, after refusing a rate of 0
 * or below.
 */
#include "platform/audio/NullAudioSink.h"

#include <stdexcept>
#include <string>

namespace lumi::platform {

NullAudioSink::NullAudioSink(int sampleRate) : sampleRate_(sampleRate) {
    if (sampleRate <= 0)
        throw std::invalid_argument("Audio output rate must be positive, not " + std::to_string(sampleRate));
}

void NullAudioSink::Write(const float* /*samples*/, std::size_t count) { dropped_ += count; }

}  // namespace lumi::platform
