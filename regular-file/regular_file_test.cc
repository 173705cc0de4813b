#include "regular-file/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace zorvs::files {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zorvs-regular-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  fs::path dir_;
};

TEST_F(RegularFileTest, ReadsARegularFileWhole) {
  std::string bytes("\x89PNG\0\xFF", 6);
  bytes += std::string(200000, 'x');  // more than one read
  EXPECT_EQ(read_regular_file(file("a.png", bytes)), bytes);
  EXPECT_EQ(read_regular_file(file("empty.json", "")), "");
  fs::create_symlink(dir_ / "a.png", dir_ / "link.png");
  EXPECT_EQ(read_regular_file(dir_ / "link.png"), bytes);
}

TEST_F(RegularFileTest, GivesNothingForWhatIsNotARegularFile) {
  file("secret", "not the picture");
  fs::create_directory(dir_ / "folder.png");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing", dir_ / "missing.png"},
      {"directory", dir_ / "folder.png"},
      {"endless device", "/dev/zero"},
      {"NUL inside the path", (dir_ / "secret").string() + std::string("\0.png", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_regular_file(c.path), std::nullopt);
  }
}

// A shared file may be a temporary copy that is removed once it has been
// handed over: opened before that, it reads whole, as often as asked.
TEST_F(RegularFileTest, AnOpenedFileReadsWholeAfterItsNameIsGone) {
  using Bytes = std::vector<std::uint8_t>;
  std::string bytes = std::string("\xFF\xD8", 2) + std::string(100000, 'j');
  std::string path = file("copy.jpg", bytes);
  std::optional<RegularFile> opened = RegularFile::open(path);
  ASSERT_TRUE(opened);
  fs::remove(path);
  EXPECT_EQ(read_regular_file(path), std::nullopt);
  EXPECT_EQ(opened->read_all<std::string>(), bytes);
  EXPECT_EQ(opened->read_all<Bytes>(), Bytes(bytes.begin(), bytes.end()));
  RegularFile moved = std::move(*opened);
  EXPECT_EQ(moved.read_all<std::string>(), bytes);
}

// A FIFO with no writer: reading must not wait for one. Should the reader
// wait anyway, a writer turns up after ten seconds to release it, and the
// test fails instead of hanging.
TEST_F(RegularFileTest, GivesNothingForAFifoAtOnce) {
  std::string fifo = dir_ / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  bool released = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (returned.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    released = fd >= 0;
    if (fd >= 0) ::close(fd);
  });
  std::optional<std::string> bytes = read_regular_file(fifo);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  EXPECT_FALSE(released) << "the read waited for a writer";
  EXPECT_EQ(bytes, std::nullopt);
}

}  // namespace
}  // namespace zorvs::files
