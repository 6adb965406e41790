/*
 * Checks a fixed-size sample queue by writing counted values, so that a lost, repeated or
 * reordered sample shows up as a wrong number. The first two tests work on one thread through the
 * dry and the full case, where reads are padded with silence and writes push out old samples. The
 * last one puts the writer and the reader on separate threads.
 */
#include "platform/audio/AudioRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumi::platform {
namespace {

std::vector<float> Sequence(float from, std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = from + static_cast<float>(i);
    return values;
}

TEST(AudioRingBuffer, KeepsOrderAcrossTheWrapAndReadsSilenceWhenDry) {
    AudioRingBuffer ring(8);
    auto first = Sequence(1, 6);
    EXPECT_EQ(ring.Write(first.data(), first.size()), 0u);
    std::vector<float> out(4);
    EXPECT_EQ(ring.Read(out.data(), 4), 4u);
    EXPECT_EQ(out, Sequence(1, 4));
    // Two samples are left from the first write, so these five make seven. In a storage of eight
    // they fill the last two places and then the first three.
    auto second = Sequence(7, 5);  // wraps around the end of the storage
    ring.Write(second.data(), second.size());
    // Filled with -1 so that the zeros at the end prove the read wrote silence there.
    out.assign(10, -1.0f);
    EXPECT_EQ(ring.Read(out.data(), 10), 7u);
    EXPECT_EQ(out, (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 0, 0, 0}));
    EXPECT_EQ(ring.UnderrunSamples(), 3u);
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(AudioRingBuffer, FullBufferDropsTheOldestSamples) {
    AudioRingBuffer ring(4);
    auto values = Sequence(1, 3);
    ring.Write(values.data(), values.size());
    auto more = Sequence(4, 3);
    // Three held and three new make six for four places, so 1 and 2 are lost.
    EXPECT_EQ(ring.Write(more.data(), more.size()), 2u);
    auto flood = Sequence(10, 9);  // more than the whole buffer at once
    // The four held samples and the first five of the flood go, which makes 9 here and 11 in
    // total. What remains is 15 to 18.
    EXPECT_EQ(ring.Write(flood.data(), flood.size()), 9u);
    EXPECT_EQ(ring.DroppedSamples(), 11u);
    std::vector<float> out(4);
    ring.Read(out.data(), 4);
    EXPECT_EQ(out, Sequence(15, 4));
    EXPECT_THROW(AudioRingBuffer(0), std::invalid_argument);
}

TEST(AudioRingBuffer, AReaderThreadSeesSamplesInOrderWithoutLossWhenKeptUp) {
    // Far smaller than the total, so the positions must wrap several times.
    AudioRingBuffer ring(1 << 16);
    constexpr int Total = 200000;
    std::atomic<bool> wrote{false};
    std::vector<float> seen;
    std::thread reader([&] {
        std::vector<float> chunk(512);
        while (seen.size() < static_cast<std::size_t>(Total)) {
            const std::size_t got = ring.Read(chunk.data(), chunk.size());
            seen.insert(seen.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
            // Ends the loop if samples went missing, so the size check fails instead of the join
            // hanging.
            if (got == 0 && wrote && ring.Size() == 0) break;
        }
    });
    for (int start = 0; start < Total; start += 100) {
        auto block = Sequence(static_cast<float>(start), 100);
        while (ring.Size() + 100 > ring.Capacity()) std::this_thread::yield();  // never overrun here
        ring.Write(block.data(), block.size());
    }
    wrote = true;
    reader.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Total));
    for (int i = 0; i < Total; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], static_cast<float>(i));
}

}  // namespace
}  // namespace lumi::platform
