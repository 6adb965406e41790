#pragma once

#include <filesystem>
#include <optional>

namespace lumi {

// Looks at an SQLite file before a store opens it: a file that is not a database, or fails
// SQLite's quick check, is moved aside (with its -wal and -shm files) as
// FILE.corrupt-YYYYmmdd-HHMMSS so that a fresh store can start without losing the old bytes.
class DatabaseFileCheck {
public:
    // True when `file` exists and SQLite calls it not a database or damaged. Other failures
    // (no permission, locked) are not damage: the store reports them when it opens.
    static bool IsDamaged(const std::filesystem::path& file);
    // Moves a damaged file aside and returns where it went; nothing when it is sound or absent.
    // Throws std::runtime_error when it cannot be moved.
    static std::optional<std::filesystem::path> MoveAsideIfDamaged(const std::filesystem::path& file);
};

}  // namespace lumi
