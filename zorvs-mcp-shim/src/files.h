// POSIX descriptor and file operations under the bridge's Env: writing a
// descriptor whole, waiting on one, and replacing writes for the tool-list
// cache.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "env.h"

namespace zorvs_mcp {

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), or has hung up
// or failed, which the next read or write then reports.
std::optional<SystemError> wait_for(int fd, short events);

// Writes `pieces` to `fd` one after another, with gather writes, repeating
// interrupted and partial writes and waiting while a non-blocking `fd` is
// full. After an error, how much was written is unknown.
std::optional<SystemError> write_all(int fd, std::span<const std::string_view> pieces);

// Creates `dir` and every missing directory above it (0777 before umask).
// Errors are ignored: the caller finds out when it writes.
void create_directories(const std::string& dir);

// Replaces the file at `path` with `pieces` one after another: written to a
// temporary file in the same directory and renamed over `path`, so that a
// reader, or a process killed in the middle, never sees a partial file. The
// new file has the old one's permission bits (a new one 0666 before umask);
// when `path` is a symbolic link, the file it points to is replaced, in that
// file's directory, and the link stays. Returns false, leaving the file as
// it was and no temporary file, on failure.
bool replace_file(const std::string& path, std::span<const std::string_view> pieces);

// The directory part of `path` ("/a/b" -> "/a", "/b" -> "/"), or nothing
// when `path` has no "/".
std::optional<std::string> parent_dir(const std::string& path);

}  // namespace zorvs_mcp
