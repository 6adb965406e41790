#pragma once

#include <filesystem>
#include <string>

namespace lumi::platform {

// The device's unique identifier: 32 lower-case hex characters, made at random on the first
// launch and kept in the data dir ("device_id"), so it stays the same across runs.
class DeviceIdentifier {
public:
    static constexpr const char* kFileName = "device_id";

    // Reads the id, or makes and stores a new one. A file holding anything but a valid id is
    // renamed aside (one error line names it) before the new id is written. Throws
    // std::system_error when the new id cannot be stored.
    explicit DeviceIdentifier(const std::filesystem::path& dataDir);

    const std::string& Id() const { return id_; }

    static bool IsValid(std::string_view id);
    static std::string MakeRandomId();

private:
    std::string id_;
};

}  // namespace lumi::platform
