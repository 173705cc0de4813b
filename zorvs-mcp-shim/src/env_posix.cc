#include "env_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

#include "files.h"
#include "host-contract/launch_command.h"
#include "host_contract.h"
#include "regular-file/regular_file.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#else
#include <sys/auxv.h>
#endif

namespace zorvs_mcp {
namespace {

// A connected, blocking, close-on-exec Unix-domain socket, or -1.
int connect_unix(const std::string& path) {
  sockaddr_un address{};
  // The path field is 104 bytes on macOS; the same limit holds everywhere so
  // that the bridge behaves alike on every system.
  if (path.size() > zorvs::host::kMaxSocketPathBytes || path.size() > sizeof(address.sun_path)) {
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // A path that fills the whole field goes without its terminating NUL.
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
#if defined(__APPLE__)
  address.sun_len = static_cast<uint8_t>(length);
#endif
  // macOS cannot make a socket close-on-exec as it creates it, so the flag
  // is set right after, on every system alike. Nothing is started in
  // between: the bridge has one thread. A write to a closed socket fails
  // with EPIPE, as SIGPIPE is ignored from the start.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free descriptor, which is this one.
      int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  // A parent that ignores SIGCHLD passes that on through exec, and then no
  // child's exit status can be had: every launch would count as failed and
  // pgrep would never find the app.
  signal(SIGCHLD, SIG_DFL);
}

FdStream::~FdStream() {
  if (ownership_ == Ownership::Owned) ::close(fd_);
}

std::variant<std::size_t, SystemError> FdStream::read(char* into, std::size_t size) {
  while (true) {
    const ssize_t n = ::read(fd_, into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return SystemError{errno};
    if (auto error = wait_for(fd_, POLLIN)) return *error;
  }
}

std::optional<SystemError> FdStream::write(std::span<const std::string_view> pieces) {
  return write_all(fd_, pieces);
}

PosixEnv::PosixEnv()
    : stdin_(STDIN_FILENO, FdStream::Ownership::Borrowed),
      stdout_(STDOUT_FILENO, FdStream::Ownership::Borrowed),
      stderr_(STDERR_FILENO, FdStream::Ownership::Borrowed) {}

std::unique_ptr<Stream> PosixEnv::connect(const std::string& path) {
  const int fd = connect_unix(path);
  if (fd < 0) return nullptr;
  return std::make_unique<FdStream>(fd, FdStream::Ownership::Owned);
}

std::optional<std::string> PosixEnv::get_var(const char* name) const {
  return dirs_.get_var(name);
}

std::optional<std::string> PosixEnv::user_home() const {
  return dirs_.user_home();
}

std::optional<std::string> PosixEnv::user_temp_dir() const {
  return dirs_.user_temp_dir();
}

std::optional<std::string> PosixEnv::executable_path() const {
#if defined(__APPLE__)
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
#else
  // The path as given to exec, like the macOS call: not resolved.
  const char* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (path == nullptr) return std::nullopt;
  return std::string(path);
#endif
}

bool PosixEnv::exists(const std::string& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> PosixEnv::read_file(const std::string& path) const {
  return zorvs::files::read_regular_file(path);
}

void PosixEnv::create_directories(const std::string& dir) {
  zorvs_mcp::create_directories(dir);
}

bool PosixEnv::replace_file(const std::string& path, std::span<const std::string_view> pieces) {
  return zorvs_mcp::replace_file(path, pieces);
}

std::chrono::steady_clock::time_point PosixEnv::now() const {
  return std::chrono::steady_clock::now();
}

void PosixEnv::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

std::optional<int> PosixEnv::run_program(const std::string& program,
                                         const std::vector<std::string>& args) {
  return zorvs::host::run_program(program, args);
}

}  // namespace zorvs_mcp
