#pragma once

#include <filesystem>

namespace lumi::platform {

// The device id in the data dir is the only credential the conversation server sees, so the
// dir is the user's alone: 0700, its files 0600. Files made later in this process are made so
// too (the file-creation mask), and what an older version left readable to others is tightened
// with a log line naming it.
class DataDirPermissions {
public:
    // Creates `dir` if needed. Throws std::runtime_error when it cannot be created.
    static void Secure(const std::filesystem::path& dir);
};

}  // namespace lumi::platform
