#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumi::platform {

// A performance score of this machine from 0 (weakest) to 12, from its cores, its memory and
// the GL renderer that draws the picture. A software renderer scores at most 3, however many
// cores it has, because the vertex work then runs on the CPU.
class DeviceRating {
public:
    static constexpr int kMaxScore = 12;
    static constexpr int kSoftwareRendererCap = 3;

    static int Score(unsigned cores, std::uint64_t memoryBytes, std::string_view glRenderer);
    // The same for the machine the app runs on (cores and memory read from the system).
    static int ThisMachine(std::string_view glRenderer);
    // The automatic quality level for a score: 0-3 -> 0, 4-7 -> 1, 8-12 -> 2.
    static int AutomaticLevel(int score);
    static bool IsSoftwareRenderer(std::string_view glRenderer);
};

}  // namespace lumi::platform
