/*
 * Keeps one signed-in session as a JSON file. Save writes a complete temporary file and renames it
 * over the old one, so Load finds either the previous session or the new one. Load and Save must
 * agree on the field names.
 */
#include "platform/social/TokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace lumi::platform {

// No file means signed out and leaves `error` alone; a file that cannot be used also returns
// nullopt but sets `error`, which is how the caller tells them apart.
std::optional<SocialSession> TokenStore::Load(std::string& error) const {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return std::nullopt;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        const auto j = nlohmann::json::parse(text.str());
        SocialSession s;
        s.provider = j.at("provider").get<std::string>();
        s.accessToken = j.at("access_token").get<std::string>();
        s.refreshToken = j.at("refresh_token").get<std::string>();
        s.expiresAt = j.at("expires_at").get<std::int64_t>();
        // Fields read with value() may be absent and take a default; those read with at() are
        // required, and a missing one makes the file count as damaged.
        s.scope = j.value("scope", "");
        s.userId = j.at("user_id").get<std::string>();
        s.name = j.at("name").get<std::string>();
        s.pictureWidth = j.value("picture_width", 0);
        s.pictureHeight = j.value("picture_height", 0);
        s.minAge = j.value("min_age", 0);
        s.maxAge = j.value("max_age", 0);
        if (s.accessToken.empty() || s.userId.empty()) throw std::invalid_argument("empty token or user");
        return s;
    } catch (const std::exception&) {
        error = "the sign-in file " + file_.string() + " is damaged; signed out";
        return std::nullopt;
    }
}

void TokenStore::Save(const SocialSession& s) const {
    const nlohmann::json j = {{"provider", s.provider},
                              {"access_token", s.accessToken},
                              {"refresh_token", s.refreshToken},
                              {"expires_at", s.expiresAt},
                              {"scope", s.scope},
                              {"user_id", s.userId},
                              {"name", s.name},
                              {"picture_width", s.pictureWidth},
                              {"picture_height", s.pictureHeight},
                              {"min_age", s.minAge},
                              {"max_age", s.maxAge}};
    // dump throws on text that is not valid UTF-8; this happens before any file is touched.
    const std::string bytes = j.dump();
    // Placed beside the target, since rename replaces a file atomically only within one file
    // system.
    const std::filesystem::path temp = file_.string() + ".tmp";
    ::unlink(temp.c_str());
    // Owner-only from its first byte: the tokens are never readable by others, not even briefly.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write the sign-in file " + temp.string());
    // The umask can take bits away from the mode given to open; this sets it exactly.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write may accept only part of the bytes, so `done` advances until all are out.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // On failure the temporary file goes and the previous sign-in file stays as it was.
    if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write the sign-in file " + file_.string());
    }
}

void TokenStore::Remove() const {
    std::error_code ec;
    // With the error code passed in, a failed removal does not throw; an absent file is no error.
    std::filesystem::remove(file_, ec);
}

}  // namespace lumi::platform
