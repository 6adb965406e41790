#pragma once

#include <string>

namespace lumi {

// One day slot of the bonus panel: the gems it pays, its day number and the look it shows.
class DailyBonusItemController {
public:
    enum class Mark { Initial, Received, Available, Countdown };

    DailyBonusItemController(int dailyIndex, int claimGemCount)
        : claimGemCount(claimGemCount), dailyIndex(dailyIndex) {}

    int claimGemCount = 0;
    int dailyIndex = 0;  // the slot at position i carries i + 1
    Mark mark = Mark::Initial;
    bool isPrepairState = false;  // showing the countdown

    // "Day N" and "+ N" + "Gems", as its labels read.
    std::string DailyIndexText() const { return "Day " + std::to_string(dailyIndex); }
    std::string BonusMarkText() const { return "+ " + std::to_string(claimGemCount) + "Gems"; }

    void ShowMark(Mark shown) {
        mark = shown;
        isPrepairState = shown == Mark::Countdown;
    }
};

}  // namespace lumi
