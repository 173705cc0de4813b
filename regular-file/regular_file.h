// Reading a whole regular file, as the bridge reads its tool lists, the
// share extension the pictures it is handed and the controls extension the
// pattern index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvs::files {

// A regular file opened for reading, closed when the object ends. Once open
// it stays readable whatever becomes of its name: a shared file the system
// removes after handing it over can still be read through it.
class RegularFile {
 public:
  // The regular file at `path`, or nothing when there is none there or it
  // cannot be opened. Anything else (a FIFO, a device, a directory) gives
  // nothing at once: it is opened without waiting for a writer and refused
  // before a byte is read. A path with a NUL byte names no file.
  static std::optional<RegularFile> open(const std::string& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  ~RegularFile();

  // The whole content, from its first byte, as a std::string or a
  // std::vector<std::uint8_t>; nothing on a read error or when it cannot be
  // held in memory.
  template <class Bytes>
  std::optional<Bytes> read_all() const;

 private:
  explicit RegularFile(int fd) : fd_(fd) {}
  int fd_;
};

// The whole content of the regular file at `path`, as RegularFile::open and
// read_all give it.
template <class Bytes = std::string>
std::optional<Bytes> read_regular_file(const std::string& path) {
  std::optional<RegularFile> file = RegularFile::open(path);
  if (!file) return std::nullopt;
  return file->read_all<Bytes>();
}

extern template std::optional<std::string> RegularFile::read_all() const;
extern template std::optional<std::vector<std::uint8_t>> RegularFile::read_all() const;

}  // namespace zorvs::files
