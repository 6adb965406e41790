/*
 * Moves float samples through a fixed circular buffer, with reads, writes and counter queries each
 * under one mutex. The queued range is described by head_ and size_ alone and the write position
 * is derived from them, so the pair has to agree before the lock is released. Two running totals
 * record samples lost to overflow and silence handed out on underrun.
 */
#include "platform/audio/AudioRingBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace lumi::platform {

AudioRingBuffer::AudioRingBuffer(std::size_t capacity) {
    if (capacity == 0) throw std::invalid_argument("Audio ring buffer needs a capacity above 0");
    buffer_.assign(capacity, 0.0f);
}

std::size_t AudioRingBuffer::Write(const float* samples, std::size_t count) {
    std::lock_guard guard(lock_);
    const std::size_t capacity = buffer_.size();
    std::size_t dropped = 0;
    if (count > capacity) {  // only the newest samples can be kept
        dropped += count - capacity;
        samples += count - capacity;
        count = capacity;
    }
    // Moves the head past the oldest samples. With capacity 8, size_ 6 and count 5, excess is 3,
    // size_ falls to 3 and the new samples fill the buffer exactly.
    if (size_ + count > capacity) {
        const std::size_t excess = size_ + count - capacity;
        head_ = (head_ + excess) % capacity;
        size_ -= excess;
        dropped += excess;
    }
    std::size_t tail = (head_ + size_) % capacity;
    for (std::size_t done = 0; done < count;) {
        // A run stops at the end of the storage, so a wrapping copy takes two passes.
        const std::size_t run = std::min(count - done, capacity - tail);
        std::copy_n(samples + done, run, buffer_.begin() + static_cast<std::ptrdiff_t>(tail));
        done += run;
        tail = (tail + run) % capacity;
    }
    size_ += count;
    dropped_ += dropped;
    return dropped;
}

std::size_t AudioRingBuffer::Read(float* out, std::size_t count) {
    std::lock_guard guard(lock_);
    const std::size_t capacity = buffer_.size();
    const std::size_t available = std::min(count, size_);
    for (std::size_t done = 0; done < available;) {
        const std::size_t run = std::min(available - done, capacity - head_);
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(head_), run, out + done);
        done += run;
        head_ = (head_ + run) % capacity;
    }
    size_ -= available;
    std::fill(out + available, out + count, 0.0f);
    underrun_ += count - available;
    return available;
}

std::size_t AudioRingBuffer::Size() const {
    std::lock_guard guard(lock_);
    return size_;
}

std::uint64_t AudioRingBuffer::DroppedSamples() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

std::uint64_t AudioRingBuffer::UnderrunSamples() const {
    std::lock_guard guard(lock_);
    return underrun_;
}

}  // namespace lumi::platform
