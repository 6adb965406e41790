#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumi::platform {

// Fixed-size sample queue between the main thread (Write) and a device thread (Read).
// Neither side ever waits for the other beyond a short copy under the lock: a full buffer
// drops its oldest samples, an empty one reads as silence.
class AudioRingBuffer {
public:
    // Throws std::invalid_argument when `capacity` is 0.
    explicit AudioRingBuffer(std::size_t capacity);

    // Returns how many queued samples were dropped to make room.
    std::size_t Write(const float* samples, std::size_t count);
    // Fills `out` with up to `count` queued samples and silence after them; returns how many
    // were real samples.
    std::size_t Read(float* out, std::size_t count);

    std::size_t Capacity() const { return buffer_.size(); }
    std::size_t Size() const;
    std::uint64_t DroppedSamples() const;
    std::uint64_t UnderrunSamples() const;  // silence handed out for want of samples

private:
    mutable std::mutex lock_;
    std::vector<float> buffer_;
    std::size_t head_ = 0;  // oldest sample
    std::size_t size_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t underrun_ = 0;
};

}  // namespace lumi::platform
