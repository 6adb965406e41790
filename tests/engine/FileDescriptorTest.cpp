#include "engine/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <type_traits>
#include <utility>

namespace lumi::engine {
namespace {

// A pipe's read end sees end-of-file once every write end is closed: proof the descriptor
// holding the write end was closed, without guessing at reused numbers.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() { ::close(read); }
    bool WriteEndClosed() const {
        char byte;
        return ::read(read, &byte, 1) == 0;
    }
};

static_assert(!std::is_copy_constructible_v<FileDescriptor> && !std::is_copy_assignable_v<FileDescriptor>);
static_assert(std::is_nothrow_move_constructible_v<FileDescriptor>);

TEST(FileDescriptorTest, ClosesWhenItGoesAndOnlyOnce) {
    Pipe pipe;
    {
        FileDescriptor fd(pipe.write);
        EXPECT_TRUE(fd.Valid());
        FileDescriptor moved(std::move(fd));
        EXPECT_FALSE(fd.Valid());
        EXPECT_EQ(moved.Get(), pipe.write);
        FileDescriptor& same = moved;
        moved = std::move(same);  // self-move keeps it
        EXPECT_FALSE(pipe.WriteEndClosed());
    }
    EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(FileDescriptorTest, ResetAssignAndRelease) {
    Pipe first, second, third;
    FileDescriptor fd(first.write);
    fd.Reset(second.write);
    EXPECT_TRUE(first.WriteEndClosed());
    fd = FileDescriptor(third.write);
    EXPECT_TRUE(second.WriteEndClosed());
    const int raw = fd.Release();
    EXPECT_FALSE(fd.Valid());
    EXPECT_FALSE(third.WriteEndClosed());
    ::close(raw);
    EXPECT_TRUE(third.WriteEndClosed());
    EXPECT_FALSE(FileDescriptor(-5).Valid());  // a failed open stays empty
}

}  // namespace
}  // namespace lumi::engine
