#pragma once

#include <string>

namespace lumi {

// The numbers the avatar's animation clips report through their events. Every value that
// marks the start of an animation is directly followed by the one that marks its end.
enum class character_animation_state {
    idle = 0,
    yoga_started = 1,
    yoga_ended = 2,
    yoga1_started = 3,
    yoga1_ended = 4,
    yoga2_started = 5,
    yoga2_ended = 6,
    yoga3_started = 7,
    yoga3_ended = 8,
    yoga4_started = 9,
    yoga4_ended = 10,
    hiphopdance_started = 11,
    hiphopdance_end = 12,
    female_ac_dance_01 = 13,
    female_ac_dance_01_end = 14,
    female_yown_idle = 15,
    female_yown_idle_end = 16,
    female_sit_down = 17,
    female_sit_down_end = 18,
    female_sit_down_idle = 19,
    female_sit_down_idle_end = 20,
    female_stand_up = 21,
    female_stand_up_end = 22,
    female_looking_around = 23,
    female_looking_around_end = 24,
};

// The state's name, or the bare number for a value without one.
std::string CharacterAnimationStateName(character_animation_state state);

}  // namespace lumi
