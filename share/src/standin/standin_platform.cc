/*
 * Implements the SharePlatform operations for a plain desktop machine by delegating to the URL
 * parser, the regular-file and atomic-write helpers and a UUID generator. The container path is
 * derived from the stored home. open_url has two modes. In the first it writes the URL as one
 * flushed line to the given FILE and completes at once on the calling thread. In the second it
 * runs the desktop opener on a CompletionThreads thread and completes there.
 */
#include "share/src/standin/standin_platform.h"

#include <filesystem>

#include "regular-file/regular_file.h"
#include "share/src/files/atomic_file.h"
#include "share/src/standin/desktop_open.h"
#include "share/src/standin/random_uuid.h"
#include "share/src/standin/url_parsing.h"

namespace zorvs::share::standin {

std::optional<Url> StandinPlatform::parse_url(std::string_view text) {
  return standin::parse_url(text);
}

std::optional<Url> StandinPlatform::url_from_data_representation(const Bytes& bytes) {
  // Any bytes give a URL here, so this never returns nothing. The bytes are read as text without
  // checking their encoding.
  return lenient_url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> StandinPlatform::app_group_container(std::string_view group_identifier) {
  // The container is where the system says, an absolute path; a home that
  // is relative names no such place.
  if (!home_) return std::nullopt;
  // lexically_normal only rewrites the text and resolves no links: a home of "/Users/a/../b" gives
  // "/Users/b/Library/Group Containers/<group>".
  std::filesystem::path home = std::filesystem::path(*home_).lexically_normal();
  if (!home.is_absolute()) return std::nullopt;
  return (home / "Library" / "Group Containers" / group_identifier).string();
}

void StandinPlatform::create_directories(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
}

std::optional<zorvs::files::RegularFile> StandinPlatform::open_file(const Url& url) {
  // Only local files: the extension has no network access.
  if (!url.file_path) return std::nullopt;
  return zorvs::files::RegularFile::open(*url.file_path);
}

std::optional<Bytes> StandinPlatform::read_file(const zorvs::files::RegularFile& file) {
  return file.read_all<Bytes>();
}

bool StandinPlatform::write_atomically(const std::string& path, const Bytes& bytes) {
  return files::write_file_atomically(path, bytes);
}

std::string StandinPlatform::random_uuid() {
  return standin::random_uuid();
}

void StandinPlatform::open_url(const Url& url, Completion<OpenOutcome> done) {
  if (mode_ == OpenMode::kPrint) {
    std::string line = url.absolute_string + "\n";
    // Success needs both the complete write and the flush, so a partly written or unflushed line
    // reports the URL as not opened.
    bool written = std::fwrite(line.data(), 1, line.size(), printed_) == line.size() &&
                   std::fflush(printed_) == 0;
    done(OpenOutcome{written, written ? "" : "the URL could not be written"});
    return;
  }
  // Only the URL's text is captured, so the Url argument may be gone before the opener runs.
  threads_.run([done = std::move(done), url = url.absolute_string]() mutable {
    OpenOutcome outcome = open_with(desktop_opener(), url);
    if (!outcome.opened) std::fprintf(stderr, "zorvs-share: %s\n", outcome.error.c_str());
    done(std::move(outcome));
  });
}

}  // namespace zorvs::share::standin
