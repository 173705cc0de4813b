/*
 * Tests the file helpers on a real temporary directory. replace_file must leave either the old or
 * the new whole file and never a stray temporary, and it must keep permission bits and symbolic
 * links. New directories and files must follow the umask, write_all must deliver every piece
 * through a slow or non-blocking pipe, and parent_dir must split paths correctly. Local wrappers
 * give replace_file a one-string form and route reads through the test helper.
 */
#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge_process.h"

namespace zorvs_mcp {
namespace {

// The call is qualified so that it reaches the library function and not this overload, which hides
// it within this namespace.
bool replace_file(const std::string& path, std::string_view content) {
  return zorvs_mcp::replace_file(path, std::span(&content, 1));
}

std::optional<std::string> read_file(const std::string& path) {
  return testing::read_whole_file(path);
}

// Counts every entry, so a leftover temporary file shows up as an extra one.
size_t entries_in(const std::string& dir) {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

TEST(ReplaceFile, FailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  testing::TempDir dir;
  const std::string path = dir / "cache.json";
  testing::write_file(path, "old");
  // In a child limited to 1000-byte files, the write stops part way.
  pid_t pid = fork();
  if (pid == 0) {
    // Left at its default, SIGXFSZ would kill the child at the limit. Ignored, the first write
    // stops short at 1000 bytes and the next fails, which replace_file must report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Exit 0 means replace_file returned false, the expected result; exit 1 means it claimed
    // success.
    _exit(replace_file(path, std::string(5000, 'n')) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "replace_file reported success";
  EXPECT_EQ(testing::read_whole_file(path), "old");
  // Only cache.json remains, so the temporary was unlinked after the failure.
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// A writer alternates 200 replacements between 300000 b's and 200000 a's while the main thread
// reads in a loop. A read that fails or matches neither version counts as torn, and the file
// already exists before the loop starts.
TEST(ReplaceFile, ReadersSeeOnlyWholeVersions) {
  testing::TempDir dir;
  const std::string path = dir / "cache.json";
  const std::string a(200000, 'a'), b(300000, 'b');
  ASSERT_TRUE(replace_file(path, a));
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) replace_file(path, i % 2 ? a : b);
    done = true;
  });
  size_t reads = 0, torn = 0;
  while (!done) {
    auto content = read_file(path);
    ++reads;
    if (!content || (*content != a && *content != b)) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// Under umask 022, each new directory gets 0777 & ~022 = 0755 and a new file gets 0666 & ~022 =
// 0644. Writing into a missing directory fails because replace_file creates no directories.
TEST(Files, ModesOfNewDirectoriesAndFiles) {
  testing::TempDir dir;
  mode_t old_mask = umask(022);
  const std::string nested = dir / "a/b/c";
  create_directories(nested);
  ASSERT_TRUE(replace_file(nested + "/f", "x"));
  umask(old_mask);
  auto mode = [](const std::string& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
  };
  using std::filesystem::perms;
  EXPECT_EQ(mode(dir / "a"), perms(0755));
  EXPECT_EQ(mode(nested + "/f"), perms(0644));
  EXPECT_EQ(read_file(nested + "/f"), "x");
  EXPECT_FALSE(replace_file(dir / "missing-dir/f", "x"));
}

// Each mode is set on the existing file and must survive the replacement, which copies the old
// mode & 07777 onto the temporary before the rename.
TEST(ReplaceFile, KeepsPermissionBitsAndSymbolicLinks) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const mode_t old_mask = umask(022);
  auto mode = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::all; };
  for (const fs::perms kept : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    const std::string path = dir / "cache.json";
    ASSERT_TRUE(replace_file(path, "old"));
    fs::permissions(path, kept);
    ASSERT_TRUE(replace_file(path, "new"));
    EXPECT_EQ(mode(path), kept);
    EXPECT_EQ(read_file(path), "new");
  }
  umask(old_mask);

  // Links relative and absolute, a chain of two, and one whose file is not
  // there yet: each stays a link, and the file it leads to gets the content.
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "links");
  // Relative targets resolve against the link's own directory. For example, links/chain leads to
  // links/relative, then to links/../real/a.json, so writing through the chain lands in
  // real/a.json.
  const struct {
    const char* link;
    std::string points_to;
    const char* file;
  } cases[] = {
      {"links/relative", "../real/a.json", "real/a.json"},
      {"links/absolute", dir / "real/b.json", "real/b.json"},
      {"links/chain", "relative", "real/a.json"},
      {"links/dangling", "../real/new.json", "real/new.json"},
  };
  // Only a.json and b.json exist beforehand; new.json is created through the dangling link.
  testing::write_file(dir / "real/a.json", "a");
  testing::write_file(dir / "real/b.json", "b");
  for (const auto& c : cases) {
    fs::create_symlink(c.points_to, dir / c.link);
    // The link's own name is written as the content, so the file check can tell which write
    // reached it.
    ASSERT_TRUE(replace_file(dir / c.link, c.link)) << c.link;
    EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
    EXPECT_EQ(read_file(dir / c.file), c.link) << c.link;
  }
  // Four links and three files: no extra entry means no temporary was left in either directory.
  EXPECT_EQ(entries_in(dir / "links"), 4u);  // no temporary file left anywhere
  EXPECT_EQ(entries_in(dir / "real"), 3u);
}

// More pieces than one gather write takes, empty ones and long ones among
// them, and more bytes than a pipe holds, written to a slow reader that
// keeps the writes partial, on a blocking pipe and on one whose writes
// fail with EAGAIN while it is full.
TEST(Files, WritesPiecesThroughAPipe) {
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh piece is empty, and each 500th piece from i=1 is large (i=1 gives 100001
    // bytes). The rest are 1 to 2000 bytes. 3000 pieces exceed IOV_MAX on common systems, so the
    // write takes several writev calls.
    const size_t size = i % 7 == 0 ? 0 : i % 500 == 1 ? 100'000 + i : 1 + i % 2000;
    texts.push_back(std::string(size, static_cast<char>('a' + i % 26)));
    expected += texts.back();
  }
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "non-blocking" : "blocking");
    bool written = false;
    const std::string received = testing::through_interrupted_pipe(
        [&](int fd) {
          // With O_NONBLOCK, a full pipe makes writev fail with EAGAIN, which sends write_all into
          // its poll wait.
          if (nonblocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
          // The lambda returns true only when write_all reported no error.
          return !write_all(fd, pieces);
        },
        written);
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), expected.size());
    // EXPECT_TRUE on == avoids printing both strings, several megabytes each, on a failure.
    EXPECT_TRUE(received == expected);
  }
}

// A path with no slash has no parent; a relative path with a slash still gives its directory part.
TEST(Files, ParentDir) {
  EXPECT_EQ(parent_dir("/a/b"), "/a");
  EXPECT_EQ(parent_dir("/b"), "/");
  EXPECT_EQ(parent_dir("a/b"), "a");
  EXPECT_EQ(parent_dir("b"), std::nullopt);
}

}  // namespace
}  // namespace zorvs_mcp
