#pragma once

#include <filesystem>
#include <stdexcept>

namespace lumi::platform {

// One running copy per data dir: an exclusive flock on "lumi.lock" in it, holding the owner's
// pid as text. Released when the object goes (or the process ends, however it ends).
class DataDirLock {
public:
    static constexpr const char* kFileName = "lumi.lock";

    // Another process holds the lock; the message names the dir and that process.
    struct HeldElsewhere : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Creates the dir when missing, then takes the lock without waiting. Throws HeldElsewhere
    // when another process has it, std::runtime_error when the lock file cannot be used.
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace lumi::platform
