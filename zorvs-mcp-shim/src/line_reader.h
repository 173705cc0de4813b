// Cuts a stream into lines through an 8192-byte buffer: the client's
// messages on standard input and the host's answers on its socket alike.
#pragma once

#include <cstddef>
#include <memory>
#include <variant>

#include "env.h"
#include "json.h"

namespace zorvs_mcp {

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  struct Line {};
  struct End {};
  using Result = std::variant<Line, End, SystemError>;

  explicit LineReader(Stream& stream);

  // Reads the next line, with its "\n" if it had one, into `line`. At the
  // end of the stream the bytes left without a "\n" are the last line, and
  // after them comes End. A read that fails because the descriptor is not
  // open counts as the end. On an error nothing is left in `line`: a read
  // error, or ENOMEM for a line that cannot be held in memory, after which
  // the rest of that line is still unread and the stream is of no more use.
  Result next(json::TextBuffer& line);

 private:
  Result collect(json::TextBuffer& line);
  // Moves the buffered bytes up to and including the first line feed, or all
  // of them when there is none, to the end of `line`. Returns whether it
  // found the line feed.
  bool take_buffered(json::TextBuffer& line);
  // Reads once straight onto the end of `line`; bytes after a line feed
  // among them go to the buffer. Returns whether the line is complete.
  std::variant<bool, SystemError> read_onto(json::TextBuffer& line);

  Stream* stream_;  // not owned
  std::unique_ptr<char[]> buffer_;
  std::size_t read_pos_ = 0;
  std::size_t fill_ = 0;
  bool at_end_ = false;
};

}  // namespace zorvs_mcp
