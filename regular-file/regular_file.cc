#include "regular-file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

namespace zorvs::files {

std::optional<RegularFile> RegularFile::open(const std::string& path) {
  // c_str() would end the path at the NUL and name another file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  // It changes nothing for the regular file that is then read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  RegularFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

template <class Bytes>
std::optional<Bytes> RegularFile::read_all() const {
  try {
    Bytes bytes;
    struct stat info {};
    if (::fstat(fd_, &info) == 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    // Reads by offset, so that every reading starts at the first byte.
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) return bytes;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

template std::optional<std::string> RegularFile::read_all() const;
template std::optional<std::vector<std::uint8_t>> RegularFile::read_all() const;

}  // namespace zorvs::files
