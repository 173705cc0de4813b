#include "env_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace zorvs_mcp {
namespace {

// A parent may hand the bridge a non-blocking standard input: a read before
// anything was written waits for the bytes instead of failing with EAGAIN.
TEST(FdStream, ReadsOfANonBlockingPipeWaitForData) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  FdStream in(fds[0], FdStream::Ownership::Owned);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    ::close(fds[1]);
  });
  char buffer[16];
  auto first = in.read(buffer, sizeof buffer);
  auto second = in.read(buffer, sizeof buffer);
  writer.join();
  ASSERT_TRUE(std::holds_alternative<std::size_t>(first));
  EXPECT_EQ(std::string(buffer, std::get<std::size_t>(first)), "abc");
  ASSERT_TRUE(std::holds_alternative<std::size_t>(second));
  EXPECT_EQ(std::get<std::size_t>(second), 0u);  // the end, once the writer is gone
}

TEST(FdStream, ErrorsAreWordedWithTheirNumber) {
  FdStream closed(-1, FdStream::Ownership::Borrowed);
  char byte;
  auto read = closed.read(&byte, 1);
  ASSERT_TRUE(std::holds_alternative<SystemError>(read));
  EXPECT_EQ(std::get<SystemError>(read).description(), "Bad file descriptor (os error 9)");
  auto written = closed.write("x");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->code, EBADF);
}

}  // namespace
}  // namespace zorvs_mcp
