// The bridge's surroundings as POSIX (and, for its own path, macOS) gives
// them.
#pragma once

#include "env.h"
#include "host-contract/host_sockets.h"

namespace zorvs_mcp {

// Readies the process before anything else runs: opens descriptors 0, 1 and
// 2 on /dev/null where they are closed, and ignores SIGPIPE, so that a write
// to a closed pipe fails instead of ending the process.
void prepare_process();

// A stream over a descriptor: writes and reads that would block wait for the
// descriptor with poll(), since the parent may have made standard input or
// output non-blocking. Closes the descriptor when destroyed if it owns it.
class FdStream final : public Stream {
 public:
  enum class Ownership { Borrowed, Owned };
  FdStream(int fd, Ownership ownership) : fd_(fd), ownership_(ownership) {}
  FdStream(const FdStream&) = delete;
  FdStream& operator=(const FdStream&) = delete;
  ~FdStream() override;

  std::variant<std::size_t, SystemError> read(char* into, std::size_t size) override;
  std::optional<SystemError> write(std::span<const std::string_view> pieces) override;
  using Stream::write;

 private:
  int fd_;
  Ownership ownership_;
};

class PosixEnv final : public Env {
 public:
  PosixEnv();

  Stream& standard_input() override { return stdin_; }
  Stream& standard_output() override { return stdout_; }
  Stream& standard_error() override { return stderr_; }
  std::unique_ptr<Stream> connect(const std::string& path) override;

  std::optional<std::string> get_var(const char* name) const override;
  std::optional<std::string> user_home() const override;
  std::optional<std::string> user_temp_dir() const override;
  std::optional<std::string> executable_path() const override;

  bool exists(const std::string& path) const override;
  std::optional<std::string> read_file(const std::string& path) const override;
  void create_directories(const std::string& dir) override;
  bool replace_file(const std::string& path, std::span<const std::string_view> pieces) override;

  std::chrono::steady_clock::time_point now() const override;
  void sleep_for(std::chrono::milliseconds duration) override;
  std::optional<int> run_program(const std::string& program,
                                 const std::vector<std::string>& args) override;

 private:
  FdStream stdin_;
  FdStream stdout_;
  FdStream stderr_;
  zorvs::host::ProcessUserDirectories dirs_;
};

}  // namespace zorvs_mcp
