#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace zorvs_mcp {

LineReader::LineReader(Stream& stream) : stream_(&stream), buffer_(new char[kBufferSize]) {}

LineReader::Result LineReader::next(json::TextBuffer& line) {
  line.clear();
  Result result = End{};
  try {
    result = collect(line);
  } catch (const std::bad_alloc&) {
    result = SystemError{ENOMEM};
  }
  if (std::holds_alternative<SystemError>(result)) line.clear();
  return result;
}

LineReader::Result LineReader::collect(json::TextBuffer& line) {
  while (true) {
    if (read_pos_ < fill_) {
      if (take_buffered(line)) return Line{};
      continue;
    }
    if (at_end_) return line.size() == 0 ? Result{End{}} : Result{Line{}};
    auto read = read_onto(line);
    if (auto* error = std::get_if<SystemError>(&read)) return *error;
    if (std::get<bool>(read)) return Line{};
  }
}

bool LineReader::take_buffered(json::TextBuffer& line) {
  const char* start = buffer_.get() + read_pos_;
  const void* newline = std::memchr(start, '\n', fill_ - read_pos_);
  const std::size_t take =
      newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1
              : fill_ - read_pos_;
  line.append(start, take);
  read_pos_ += take;
  return newline != nullptr;
}

std::variant<bool, SystemError> LineReader::read_onto(json::TextBuffer& line) {
  // The buffer is empty: a read of up to its size goes straight to the end
  // of the line, so that a long line is not copied piece by piece out of
  // the buffer.
  const std::size_t at = line.size();
  line.resize(at + kBufferSize);
  auto read = stream_->read(line.data() + at, kBufferSize);
  const std::size_t n = std::holds_alternative<std::size_t>(read) ? std::get<std::size_t>(read) : 0;
  line.resize(at + n);
  if (auto* error = std::get_if<SystemError>(&read)) {
    if (error->code != EBADF) return *error;
    at_end_ = true;
    return false;
  }
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  const char* start = line.data() + at;
  const void* newline = std::memchr(start, '\n', n);
  if (newline == nullptr) return false;
  // What follows the line feed waits in the buffer for the next line.
  const std::size_t end =
      static_cast<std::size_t>(static_cast<const char*>(newline) - line.data()) + 1;
  read_pos_ = 0;
  fill_ = line.size() - end;
  std::memcpy(buffer_.get(), line.data() + end, fill_);
  line.resize(end);
  return true;
}

}  // namespace zorvs_mcp
