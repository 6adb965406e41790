#pragma once

#include <unistd.h>

#include <utility>

namespace lumi::engine {

// Owns one POSIX file descriptor and closes it when it goes, on every path. Move-only; an
// empty one holds -1. Depends on nothing else in the engine, so any program can take it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the descriptor up without closing it.
    [[nodiscard]] int Release() noexcept { return std::exchange(fd_, -1); }

    // Closes the one held (if any) and takes `fd`. close() is not retried on EINTR: on Linux
    // the descriptor is gone either way, and a retry could close one another thread just got.
    void Reset(int fd = -1) noexcept {
        const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
        if (old >= 0 && old != fd_) ::close(old);
    }

private:
    int fd_ = -1;
};

}  // namespace lumi::engine
