/*
 * Adds points for cores, memory and a hardware GL renderer, then caps the sum when the renderer is
 * software or unnamed. ThisMachine gathers the system's figures for Score, and AutomaticLevel
 * turns a score into a quality level.
 */
#include "platform/device/DeviceRating.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <thread>

namespace lumi::platform {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters, as tolower is undefined for negative values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

bool DeviceRating::IsSoftwareRenderer(std::string_view glRenderer) {
    static constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swiftshader", "software",
                                                                  "swrast"};
    const std::string lower = Lower(glRenderer);
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

int DeviceRating::Score(unsigned cores, std::uint64_t memoryBytes, std::string_view glRenderer) {
    // Up to 4 points for cores (2, 4, 8, 16), up to 4 for memory (2, 4, 8, 16 GiB), 4 for a GPU.
    auto steps = [](std::uint64_t value, std::uint64_t first) {
        int points = 0;
        // The bound doubles until the value falls short: 6 cores pass 2 and 4 but not 8, for 2
        // points.
        for (std::uint64_t bound = first; points < 4 && value >= bound; bound *= 2) ++points;
        return points;
    };
    constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
    int score = steps(cores, 2) + steps(memoryBytes, 2 * kGiB);
    // An empty name is rated as software. With 8 cores and 16 GiB (3 + 4 points) a GPU brings 11,
    // a software renderer 3.
    const bool software = glRenderer.empty() || IsSoftwareRenderer(glRenderer);
    if (!software) score += 4;
    score = std::clamp(score, 0, kMaxScore);
    return software ? std::min(score, kSoftwareRendererCap) : score;
}

int DeviceRating::ThisMachine(std::string_view glRenderer) {
    // hardware_concurrency returns 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure; the memory then counts as 0 and earns no points.
    const std::uint64_t memory =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    return Score(cores, memory, glRenderer);
}

int DeviceRating::AutomaticLevel(int score) {
    if (score <= 3) return 0;
    if (score <= 7) return 1;
    return 2;
}

}  // namespace lumi::platform
