#pragma once

#include <string_view>

namespace lumi::platform {

// A test hook for crash safety: when the environment variable LUMI_CRASH_AT names `point`,
// the process kills itself there with SIGKILL (no clean-up, no flush), as a power cut or an
// out-of-memory kill would. Read each time, so one process can be told only once it runs.
class CrashPoint {
public:
    static void Reach(std::string_view point);
};

}  // namespace lumi::platform
