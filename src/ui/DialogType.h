#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lumi {

// The kinds of dialog, each the index of its template in a dialog controller.
enum class DialogType {
    PromoteQuit = 0,
    PromotePopup = 1,
    QuitGame = 2,
    Pause = 3,
    Settings = 4,
    YesNo = 5,
    Ok = 6,
    Shop = 7,
    InviteFriends = 8,
    HowtoPlay = 9,
    ExtraWord = 10,
    Win = 11,
    RewardedVideo = 12,
    RateGame = 13,
};

struct DialogTypes {
    static constexpr int kCount = 14;
    static std::string_view Name(DialogType type);
    static std::optional<DialogType> Parse(std::string_view name);
    static const std::array<DialogType, kCount>& All();
};

}  // namespace lumi
