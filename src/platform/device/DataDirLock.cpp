/*
 * Holds one exclusive, non-blocking flock for the life of the object. The lock belongs to the open
 * descriptor, so fd_ stays open after the constructor and closing it is the release. The
 * constructor creates the dir, opens the file, takes the lock and only then writes its own pid,
 * which a refused second copy reads back for its message.
 */
#include "platform/device/DataDirLock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumi::platform {

namespace {
std::string Reason() { return std::strerror(errno); }

// The holder's pid as it wrote it; empty while it has not yet.
std::string ReadHolder(int fd) {
    char buffer[32] = {};
    // A failed or empty read gives an empty string, which the constructor words as "pid unknown".
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}
}  // namespace

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) throw std::runtime_error("cannot create the data dir " + dataDir.string() + ": " + ec.message());
    const std::filesystem::path file = dataDir / kFileName;
    // Opened without O_TRUNC, because the file may hold the pid of a running owner.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open the lock file " + file.string() + ": " + Reason());
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before ReadHolder and close, which can overwrite it.
        const bool held = errno == EWOULDBLOCK;
        const std::string reason = Reason();
        const std::string holder = held ? ReadHolder(fd_) : std::string();
        ::close(fd_);
        fd_ = -1;
        if (held)
            throw HeldElsewhere("the data dir " + dataDir.string() + " is in use by another lumi (" +
                                (holder.empty() ? std::string("pid unknown") : "pid " + holder) +
                                "); quit that one first, or give another --data-dir");
        throw std::runtime_error("cannot lock " + file.string() + ": " + reason);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Without the truncation "123\n" written over "45678\n" would leave "123\n8\n".
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds all the same; only the message a second copy shows is poorer.
    }
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace lumi::platform
