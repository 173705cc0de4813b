// Reading a whole regular file, as the bridge reads its tool lists and the
// extensions read shared pictures and the pattern index.
#pragma once

#include <optional>
#include <string>

namespace zorvs::files {

// The whole content of the regular file at `path`, or nothing when there is
// none there or it cannot be read. Anything else in its place (a FIFO, a
// device, a directory) gives nothing at once: it is opened without waiting
// for a writer and refused before a byte is read. A path with a NUL byte
// names no file.
std::optional<std::string> read_regular_file(const std::string& path);

}  // namespace zorvs::files
