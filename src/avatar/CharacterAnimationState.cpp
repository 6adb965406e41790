/*
 * Looks up a state's name by using its number as an array index, so the list must keep the enum's
 * order without gaps.
 */
#include "avatar/CharacterAnimationState.h"

#include <array>

namespace lumi {

std::string CharacterAnimationStateName(character_animation_state state) {
    // The size is fixed at 25: removing a name without lowering it would leave a null pointer in
    // the last slot, which cannot be turned into a string.
    static constexpr std::array<const char*, 25> names = {
        "idle",
        "yoga_started",
        "yoga_ended",
        "yoga1_started",
        "yoga1_ended",
        "yoga2_started",
        "yoga2_ended",
        "yoga3_started",
        "yoga3_ended",
        "yoga4_started",
        "yoga4_ended",
        "hiphopdance_started",
        "hiphopdance_end",
        "female_ac_dance_01",
        "female_ac_dance_01_end",
        "female_yown_idle",
        "female_yown_idle_end",
        "female_sit_down",
        "female_sit_down_end",
        "female_sit_down_idle",
        "female_sit_down_idle_end",
        "female_stand_up",
        "female_stand_up_end",
        "female_looking_around",
        "female_looking_around_end",
    };
    // An enum can hold numbers it does not name: 12 gives "hiphopdance_end", while 25 is outside
    // the list and gives "25".
    int value = static_cast<int>(state);
    if (value >= 0 && value < static_cast<int>(names.size())) return names[value];
    return std::to_string(value);
}

}  // namespace lumi
