/*
 * Tests LineReader by draining a MemoryStream into a list of strings, with a marker for the end or
 * for an error. The same input is read with several piece sizes, and errors are injected into the
 * reads.
 */
#include "line_reader.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_env.h"

namespace zorvs_mcp {
namespace {

using testing::MemoryStream;

// Every line, then "<end>", or "<error N>" in place of the line it ended.
std::vector<std::string> lines_of(MemoryStream& stream) {
  // One buffer is reused for every call, and next clears it each time, so each entry holds one
  // line.
  LineReader reader(stream);
  json::TextBuffer line;
  std::vector<std::string> lines;
  while (true) {
    auto result = reader.next(line);
    if (std::holds_alternative<LineReader::End>(result)) {
      lines.push_back("<end>");
      return lines;
    }
    if (auto* error = std::get_if<SystemError>(&result)) {
      // An error must leave nothing in the buffer, not even a partial line.
      EXPECT_EQ(line.size(), 0u);
      lines.push_back("<error " + std::to_string(error->code) + ">");
      return lines;
    }
    lines.push_back(std::string(line.view()));
  }
}

TEST(LineReader, CutsAtLineFeedsWhateverTheReadsDeliver) {
  // Three full buffers plus 5 bytes, so the line takes several reads and no single buffer can hold
  // it.
  const std::string long_line(3 * LineReader::kBufferSize + 5, 'x');
  // "\r" is not a line end. "last\r" has no line feed and comes out as the final line before
  // "<end>".
  const std::string input = "a\r\n\n" + long_line + "\nb\nlast\r";
  // Each piece size must give exactly the same lines.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, input.size()}) {
    SCOPED_TRACE(piece);
    MemoryStream stream;
    stream.input = input;
    stream.piece = piece;
    EXPECT_EQ(lines_of(stream), (std::vector<std::string>{"a\r\n", "\n", long_line + "\n", "b\n",
                                                          "last\r", "<end>"}));
  }
}

TEST(LineReader, ErrorsDropThePartialLine) {
  struct Case {
    const char* name;
    int error;
    std::vector<std::string> expected;
  } cases[] = {
      {"a read error", EIO, {"one\n", "<error 5>"}},
      {"a descriptor that is not open counts as the end", EBADF, {"one\n", "two", "<end>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream;
    stream.input = "one\ntwo";
    stream.read_error = c.error;
    EXPECT_EQ(lines_of(stream), c.expected);
  }
}

}  // namespace
}  // namespace zorvs_mcp
