/*
 * Maps dialog types to names and back through one table in the order of the enum's values. The
 * names are also the keys looked up in the dialog resource, so renaming one means changing both.
 */
#include "ui/DialogType.h"

namespace lumi {

namespace {
constexpr std::array<std::string_view, DialogTypes::kCount> kNames = {
    "PromoteQuit", "PromotePopup", "QuitGame",      "Pause",    "Settings", "YesNo",         "Ok",
    "Shop",        "InviteFriends", "HowtoPlay",    "ExtraWord", "Win",     "RewardedVideo", "RateGame"};
}  // namespace

std::string_view DialogTypes::Name(DialogType type) { return kNames.at(static_cast<std::size_t>(type)); }

std::optional<DialogType> DialogTypes::Parse(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<DialogType>(i);
    return std::nullopt;
}

// Built once, on the first call, by counting up from 0, so the enum's values must have no gaps.
const std::array<DialogType, DialogTypes::kCount>& DialogTypes::All() {
    static const std::array<DialogType, kCount> all = [] {
        std::array<DialogType, kCount> types{};
        for (int i = 0; i < kCount; ++i) types[static_cast<std::size_t>(i)] = static_cast<DialogType>(i);
        return types;
    }();
    return all;
}

}  // namespace lumi
