/*
 * Compares the reached point with LUMI_CRASH_AT and raises SIGKILL only on an exact match.
 */
#include "platform/store/CrashPoint.h"

#include <csignal>
#include <cstdlib>

namespace lumi::platform {

void CrashPoint::Reach(std::string_view point) {
    const char* wanted = std::getenv("LUMI_CRASH_AT");
    if (wanted && point == wanted) std::raise(SIGKILL);
}

}  // namespace lumi::platform
