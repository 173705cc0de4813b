#include "regular-file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace zorvs::files {
namespace {

// Reads `fd` to its end into `content`; false on a read error or when the
// content cannot be held.
bool read_all(int fd, std::size_t expected, std::string& content) {
  try {
    content.reserve(expected);
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      content.append(buffer, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> read_regular_file(const std::string& path) {
  // c_str() would end the path at the NUL and name another file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  // It changes nothing for the regular file that is then read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string content;
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  read_all(fd, static_cast<std::size_t>(info.st_size), content);
  ::close(fd);
  if (!ok) return std::nullopt;
  return content;
}

}  // namespace zorvs::files
