/*
 * Maps each saved-game status to a string literal, so the returned view stays valid for the whole
 * run.
 */
#include "platform/savedgames/SavedGames.h"

namespace lumi::platform {

std::string_view SavedGameStatusText(SavedGameStatus status) {
    switch (status) {
        case SavedGameStatus::Success:
            return "Success";
        case SavedGameStatus::AuthenticationError:
            return "AuthenticationError";
        case SavedGameStatus::BadInputError:
            return "BadInputError";
        case SavedGameStatus::InternalError:
            return "InternalError";
    }
    // Reached by a value outside the enum, such as one cast from an integer.
    return "InternalError";
}

}  // namespace lumi::platform
