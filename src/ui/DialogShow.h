#pragma once

#include <optional>
#include <string_view>

namespace lumi {

// What showing a dialog does to the one already in front.
enum class DialogShow {
    DONT_SHOW_IF_OTHERS_SHOWING = 0,  // the new one is discarded
    REPLACE_CURRENT = 1,              // the front one closes
    STACK = 2,                        // the front one is hidden until the new one closes
    SHOW_PREVIOUS = 3,                // shown over it, untracked: the stack is not touched
    OVER_CURRENT = 4,                 // shown over it, tracked; the front one stays visible
};

struct DialogShows {
    static constexpr int kCount = 5;
    static std::string_view Name(DialogShow show);
    static std::optional<DialogShow> Parse(std::string_view name);
};

}  // namespace lumi
