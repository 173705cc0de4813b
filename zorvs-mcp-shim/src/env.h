// Everything the bridge asks of the operating system: its standard streams,
// connections to the host's socket, files, the environment, the clock and
// the programs it starts. `PosixEnv` (env_posix.h) is the real one; tests
// give the bridge an in-memory one, so that its loop, fallbacks, launch wait
// and the programs it runs can be checked without waiting or touching the
// machine.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvs_mcp {

// An operating-system error number, worded as the bridge shows it:
// "<the system's text> (os error N)".
struct SystemError {
  int code;
  std::string description() const;
};

// A stream of bytes: standard input or output, or a connection to the host.
// Both calls wait until they can go on, whatever the descriptor's blocking
// mode, so nothing is lost or torn when the other end is slow.
class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to `size` bytes into `into`: how many were read, 0 at the end
  // of the stream. Interrupted reads are repeated.
  virtual std::variant<std::size_t, SystemError> read(char* into, std::size_t size) = 0;

  // Writes `pieces` one after another, all of them. Interrupted and partial
  // writes are repeated; after an error, how much was written is unknown.
  virtual std::optional<SystemError> write(std::span<const std::string_view> pieces) = 0;
  std::optional<SystemError> write(std::string_view text) { return write(std::span(&text, 1)); }
};

class Env {
 public:
  virtual ~Env() = default;

  // Descriptors 0, 1 and 2.
  virtual Stream& standard_input() = 0;
  virtual Stream& standard_output() = 0;
  virtual Stream& standard_error() = 0;

  // A blocking connection to the Unix-domain socket at `path`, or nothing
  // when it is refused, missing or the path is longer than 104 bytes. A path
  // with a NUL byte names no socket; callers skip it first (build_name).
  // Closed when the stream is destroyed.
  virtual std::unique_ptr<Stream> connect(const std::string& path) = 0;

  // The raw bytes of an environment variable, or nothing when it is unset.
  virtual std::optional<std::string> get_var(const char* name) const = 0;
  // The home directory the user database records for the current user.
  virtual std::optional<std::string> user_home() const = 0;
  // The platform's per-user temporary directory (macOS only).
  virtual std::optional<std::string> user_temp_dir() const = 0;
  // The path this executable was started from, as given, not resolved.
  virtual std::optional<std::string> executable_path() const = 0;

  // Whether anything exists at `path` (stat succeeds).
  virtual bool exists(const std::string& path) const = 0;
  // The whole content of the regular file at `path`; nothing for anything
  // else (a directory, a FIFO, a device), which is refused without waiting,
  // and when it cannot be read.
  virtual std::optional<std::string> read_file(const std::string& path) const = 0;
  // Creates `dir` and every missing directory above it (0777 before umask).
  // Errors are ignored: the caller finds out when it writes.
  virtual void create_directories(const std::string& dir) = 0;
  // Replaces the file at `path` with `pieces`, so that no reader ever sees a
  // partial file. False, with the file as it was, on failure.
  virtual bool replace_file(const std::string& path, std::span<const std::string_view> pieces) = 0;

  // Monotonic time and plain sleeps.
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;

  // Runs `program` (looked up through PATH unless it contains a "/") with
  // `args`, standard streams on the null device, the environment inherited,
  // and waits for it. Returns its exit code, or nothing when it could not be
  // started or did not exit normally.
  virtual std::optional<int> run_program(const std::string& program,
                                         const std::vector<std::string>& args) = 0;
};

}  // namespace zorvs_mcp
