/*
 * Gives each bubble kind the spelling of its enumerator as a string literal, so the caller never
 * frees the result.
 */
#include "avatar/SpeechbubbleType.h"

namespace lumi {

const char* SpeechbubbleTypeName(SpeechbubbleType type) {
    switch (type) {
        case SpeechbubbleType::NORMAL:
            return "NORMAL";
        case SpeechbubbleType::SERIOUS:
            return "SERIOUS";
        case SpeechbubbleType::ANGRY:
            return "ANGRY";
        case SpeechbubbleType::THINKING:
            return "THINKING";
        case SpeechbubbleType::TOP_2D:
            return "TOP_2D";
        case SpeechbubbleType::BOTTOM_2D:
            return "BOTTOM_2D";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "UNKNOWN";
}

}  // namespace lumi
