#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/social/SocialSession.h"

namespace lumi::platform {

// The signed-in session in the data dir, in a file only its owner can read or write. A file
// that cannot be read as a session is reported and treated as signed out.
class TokenStore {
public:
    explicit TokenStore(std::filesystem::path file) : file_(std::move(file)) {}

    // nullopt when there is none; `error` says why when a file exists but is unusable.
    std::optional<SocialSession> Load(std::string& error) const;
    // Replaces the file whole (written owner-only, then renamed over); throws std::runtime_error.
    void Save(const SocialSession& session) const;
    void Remove() const;
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace lumi::platform
