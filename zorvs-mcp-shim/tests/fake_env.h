// An Env in memory, for running the bridge's parts and its whole loop
// in-process: standard streams over strings, hosts that answer line by line
// at socket paths, files in a map, a map for the environment, fixed answers
// for the user database and executable path, a clock that moves only when
// the code under test sleeps, and a recorder for the programs it runs.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "env.h"
#include "scripted_host.h"

namespace zorvs_mcp::testing {

// A stream over strings: reads take `input` in pieces of at most `piece`
// bytes and then end (or fail with `read_error`); writes go to `output`
// (or fail with `write_error`).
class MemoryStream final : public Stream {
 public:
  std::string input;
  std::size_t piece = 4096;
  std::optional<int> read_error;
  std::string output;
  std::optional<int> write_error;

  std::variant<std::size_t, SystemError> read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, piece, input.size() - read_pos_});
    if (n == 0 && read_error) return SystemError{*read_error};
    std::memcpy(into, input.data() + read_pos_, n);
    read_pos_ += n;
    return n;
  }
  std::optional<SystemError> write(std::span<const std::string_view> pieces) override {
    if (write_error) return SystemError{*write_error};
    for (std::string_view text : pieces) output += text;
    return std::nullopt;
  }
  using Stream::write;

 private:
  std::size_t read_pos_ = 0;
};

// A host at one socket path. Each connection hands every line it is sent
// (without its "\n") to `answer` and reads back what that returns; after an
// answer that closes, reads end and writes fail as with a closed socket. A
// read with nothing to read ends too, where a real host would keep the
// bridge waiting.
struct FakeHost {
  std::function<Answer(const std::string& line)> answer = echo_answer;
  bool accepting = true;
  // Set: every read fails with this error number (ENOMEM: an answer too
  // large to hold).
  std::optional<int> read_error;
  // The lines each connection sent, one entry per connection.
  std::vector<std::vector<std::string>> transcript;
};

class FakeHostConnection final : public Stream {
 public:
  explicit FakeHostConnection(FakeHost& host) : host_(host), index_(host.transcript.size()) {
    host.transcript.emplace_back();
  }
  std::variant<std::size_t, SystemError> read(char* into, std::size_t size) override {
    if (host_.read_error) return SystemError{*host_.read_error};
    const std::size_t n = std::min(size, answers_.size());
    std::memcpy(into, answers_.data(), n);
    answers_.erase(0, n);
    return n;
  }
  std::optional<SystemError> write(std::span<const std::string_view> pieces) override {
    if (closed_) return SystemError{EPIPE};
    for (std::string_view text : pieces) sent_ += text;
    for (std::size_t nl; !closed_ && (nl = sent_.find('\n')) != std::string::npos;) {
      std::string line = sent_.substr(0, nl);
      sent_.erase(0, nl + 1);
      host_.transcript[index_].push_back(line);
      Answer answer = host_.answer(line);
      answers_ += answer.bytes;
      closed_ = answer.close_after;
    }
    return std::nullopt;
  }
  using Stream::write;

 private:
  FakeHost& host_;
  std::size_t index_;
  std::string sent_;
  std::string answers_;
  bool closed_ = false;
};

class FakeEnv : public Env {
 public:
  struct Run {
    std::string program;
    std::vector<std::string> args;
    std::chrono::milliseconds at;  // fake time since the start
  };

  MemoryStream in, out, err;
  // Hosts by socket path; a path without one refuses connections.
  std::map<std::string, FakeHost> hosts;
  std::map<std::string, std::string> vars;
  std::optional<std::string> home;
  std::optional<std::string> temp_dir;
  std::optional<std::string> exe;
  // Regular files by path, and what else exists (directories, bundles).
  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  // Exit status per program; a missing entry means it cannot be started.
  std::map<std::string, int> exit_codes;
  std::vector<Run> runs;
  std::vector<std::chrono::milliseconds> sleeps;
  // Called after each sleep with the fake time since the start.
  std::function<void(std::chrono::milliseconds)> on_sleep;

  Stream& standard_input() override { return in; }
  Stream& standard_output() override { return out; }
  Stream& standard_error() override { return err; }
  std::unique_ptr<Stream> connect(const std::string& path) override {
    auto host = hosts.find(path);
    if (host == hosts.end() || !host->second.accepting) return nullptr;
    return std::make_unique<FakeHostConnection>(host->second);
  }

  std::optional<std::string> get_var(const char* name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> user_home() const override { return home; }
  std::optional<std::string> user_temp_dir() const override { return temp_dir; }
  std::optional<std::string> executable_path() const override { return exe; }

  bool exists(const std::string& path) const override {
    return files.contains(path) || directories.contains(path);
  }
  std::optional<std::string> read_file(const std::string& path) const override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  void create_directories(const std::string& dir) override {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
      directories.insert(dir.substr(0, slash));
      if (slash == std::string::npos) break;
    }
  }
  // Writes only into a directory that exists.
  bool replace_file(const std::string& path, std::span<const std::string_view> pieces) override {
    if (!directories.contains(path.substr(0, path.rfind('/')))) return false;
    std::string& content = files[path];
    content.clear();
    for (std::string_view piece : pieces) content += piece;
    return true;
  }

  std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::time_point{} + elapsed_;
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    sleeps.push_back(duration);
    elapsed_ += duration;
    if (on_sleep) on_sleep(elapsed_);
  }
  std::optional<int> run_program(const std::string& program,
                                 const std::vector<std::string>& args) override {
    runs.push_back({program, args, elapsed_});
    auto it = exit_codes.find(program);
    if (it == exit_codes.end()) return std::nullopt;
    return it->second;
  }
  // Lets time pass without a sleep, as a slow probe pass would.
  void advance(std::chrono::milliseconds duration) { elapsed_ += duration; }

 private:
  std::chrono::milliseconds elapsed_{0};
};

}  // namespace zorvs_mcp::testing
