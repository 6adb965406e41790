/*
 * Writes the bytes to a uniquely named temporary file, forces them to disk and renames the result
 * over the target. A failure once the temporary exists removes it and throws with the errno of the
 * failed step; only the final folder sync goes unchecked.
 */
#include "platform/device/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace lumi::platform {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

}  // namespace

void AtomicFile::Write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // The temporary shares the target's folder because rename cannot cross file systems. mkstemp
    // replaces the X characters in this string.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        Fail("Cannot create a temporary file for", file);
    }
    std::filesystem::path temporary = pattern;
    auto abandon = [&](const std::string& what) {
        // Fail reads errno, which the cleanup calls may change.
        int saved = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
        Fail(what, file);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            abandon("Cannot write");
        }
        // A write may take fewer bytes than asked, so the loop resumes where it stopped.
        written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the target name on
    // incomplete content.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        abandon("Cannot flush");
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        Fail("Cannot close", file);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        Fail("Cannot replace", file);
    }
    // The rename itself is only durable once the folder entry is on disk.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace lumi::platform
