/*
 * Narrows the process's file-creation mask, creates the dir, then walks the tree and strips group
 * and other access from the dirs and regular files that still have it. A dir that cannot be
 * created throws, while an entry that cannot be changed is logged and the walk goes on.
 */
#include "platform/device/DataDirPermissions.h"

#include "engine/Log.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string>

namespace lumi::platform {

namespace {
namespace fs = std::filesystem;

constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;

// An entry with no group or other bits keeps its mode, so a file at 0400 is not widened to 0600.
void Tighten(const fs::path& path, fs::perms wanted) {
    std::error_code ec;
    const fs::perms now = fs::symlink_status(path, ec).permissions();
    if (ec || (now & kOthers) == fs::perms::none) return;
    fs::permissions(path, wanted, fs::perm_options::replace, ec);
    if (ec)
        engine::Log::Warning(path.string() + " is readable by others and cannot be made private: " + ec.message());
    else
        engine::Log::Message(path.string() + " was readable by others; now only by you");
}
}  // namespace

// The mask comes first so that a new dir starts at 0777 & ~077 = 0700.
void DataDirPermissions::Secure(const fs::path& dir) {
    ::umask(077);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create the data dir " + dir.string() + ": " + ec.message());
    Tighten(dir, fs::perms::owner_all);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink(ec)) continue;  // not ours to change
        if (it->is_directory(ec))
            Tighten(it->path(), fs::perms::owner_all);
        else if (it->is_regular_file(ec))
            Tighten(it->path(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace lumi::platform
