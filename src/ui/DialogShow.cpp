/*
 * Converts show modes to names and back through one table; its order must match the enum's values,
 * because a name's position is taken as the mode itself.
 */
#include "ui/DialogShow.h"

#include <array>

namespace lumi {

namespace {
constexpr std::array<std::string_view, DialogShows::kCount> kNames = {
    "DONT_SHOW_IF_OTHERS_SHOWING", "REPLACE_CURRENT", "STACK", "SHOW_PREVIOUS", "OVER_CURRENT"};
}  // namespace

std::string_view DialogShows::Name(DialogShow show) { return kNames.at(static_cast<std::size_t>(show)); }

std::optional<DialogShow> DialogShows::Parse(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<DialogShow>(i);
    return std::nullopt;
}

}  // namespace lumi
