/*
 * Gives the controls code its platform calls through plain POSIX. The container path is built from
 * a home directory, and whole files are read through read_regular_file. A URL is opened by
 * spawning the opener program given at construction and waiting for it to end. Failures come back
 * as PlatformError: a failed spawn or wait is in the "POSIX" domain with its errno, and a failed
 * run is in the opener's own domain. The two fields are set once by the constructor and only read
 * afterwards.
 */
#include "controls/src/standin/standin_platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "regular-file/regular_file.h"

// Declared so that posix_spawnp can hand this process's own environment to the opener.
extern char** environ;

namespace zorvs::controls {
namespace {

// The description is the caller's action followed by the system's text for the number, for example
// "cannot start " plus the opener name, then ": ", then the strerror text.
PlatformError posixError(int number, const std::string& doing) {
  return {"POSIX", number, doing + ": " + std::strerror(number)};
}

// Exit status 0 is success; anything else is the opener's failure.
std::optional<PlatformError> waitFor(pid_t child, const std::string& opener) {
  int status = 0;
  // A signal that interrupts the wait gives EINTR and the wait is retried; any other failure is
  // reported.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return posixError(errno, "cannot wait for " + opener);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    return PlatformError{opener, code, opener + " exited with status " + std::to_string(code)};
  }
  // With no options, waitpid reports only children that have ended, so a status that is not an
  // exit is a signal. The signal is negated, so signal 9 gives -9 and can never equal an exit
  // status.
  int signal = WTERMSIG(status);
  return PlatformError{opener, -signal, opener + " was ended by signal " + std::to_string(signal)};
}

}  // namespace

StandInPlatform::StandInPlatform(std::optional<std::filesystem::path> home, std::string opener)
    : home_(std::move(home)), opener_(std::move(opener)) {}

std::optional<std::filesystem::path> StandInPlatform::containerURL(
    std::string_view appGroupIdentifier) const {
  if (!home_ || home_->empty()) return std::nullopt;
  return *home_ / "Library" / "Group Containers" / appGroupIdentifier;
}

std::optional<std::string> StandInPlatform::readWholeFile(const std::filesystem::path& path) const {
  return files::read_regular_file(path.string());
}

std::optional<PlatformError> StandInPlatform::openWithoutActivation(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input becomes /dev/null. Standard output becomes a copy of standard error, so
  // anything the opener prints goes to standard error.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // These are copies because argv needs non-const char pointers.
  std::string program = opener_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns its error number instead of setting errno. The actions can be destroyed
  // once the spawn has used them.
  int failed = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return posixError(failed, "cannot start " + opener_);
  return waitFor(child, opener_);
}

}  // namespace zorvs::controls
