// The share requests that every platform answers alike
// (testing/share_requests.json), answered by the stand-in. A Mac answers the
// same table over Foundation and AppKit in its own test.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host-contract/url_query.h"
#include "host_contract.h"
#include "share/src/run_loop.h"
#include "share/src/share_handover.h"
#include "share/src/standin/share_request.h"
#include "share/src/standin/standin_context.h"
#include "share/src/standin/standin_platform.h"
#include "share/src/testing/temporary_directory.h"

namespace zorvs::share::standin {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again: with from "{dir}" and to "/t/{dir}", one pass over "{dir}" gives "/t/{dir}".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<fs::path> files_in(const fs::path& directory) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error code is taken and not checked, so a missing or unreadable directory yields an empty
  // list instead of throwing. A case that stages nothing therefore reads as no files.
  for (const auto& entry : fs::directory_iterator(directory, ec)) files.push_back(entry.path());
  return files;
}

// What one handover left behind, read back after the run loop has finished.
struct Answer {
  std::string opened;  // the URL printed, without its line feed
  // How many completions the extension context counted; each case expects exactly one.
  int completions = 0;
  std::vector<fs::path> staged;
};

// One handover of `request` on the stand-in, with `home` as the home
// directory.
Answer hand_over(const std::string& request, const fs::path& home) {
  RunLoop loop;
  CompletionThreads threads;
  // The same threads object goes to the parser and to the platform.
  RequestResult parsed = parse_share_request(request, threads);
  if (const auto* error = std::get_if<RequestError>(&parsed)) {
    // The failure is recorded and the test goes on, so the caller gets an empty Answer and its own
    // checks fail too.
    ADD_FAILURE() << error->description;
    return {};
  }
  StandinContext context(std::move(std::get<std::vector<InputItem>>(parsed)));
  // An anonymous temporary file catches what OpenMode::kPrint writes, so no desktop opener is
  // started.
  std::FILE* printed = std::tmpfile();
  StandinPlatform platform(&context, home.string(), OpenMode::kPrint, printed, threads);
  ShareHandover handover(platform, loop);
  loop.run(handover.handOver());
  Answer answer;
  // The platform writes and flushes through this FILE, so rewinding lets fgets read the first line
  // back. At most 4095 characters are read.
  std::rewind(printed);
  char line[4096] = {};
  if (std::fgets(line, sizeof line, printed)) answer.opened = line;
  std::fclose(printed);
  if (answer.opened.ends_with('\n')) answer.opened.pop_back();
  answer.completions = context.completions();
  // This mirrors StandinPlatform's container: the given home, then Library/Group
  // Containers/<group>.
  answer.staged = files_in(home / "Library" / "Group Containers" /
                           std::string(host::kAppGroupIdentifier) / host::kShareDirectoryName);
  return answer;
}

TEST(ShareRequests, TheStandinAnswersEachAsTheTableSays) {
  json::value table = json::parse(contents(SHARE_REQUESTS_JSON));
  for (const json::value& entry : table.at("cases").as_array()) {
    SCOPED_TRACE(std::string(entry.at("name").as_string()));
    // A fresh home for each case, so files staged by an earlier case are never counted by a later
    // one.
    testing::TemporaryDirectory home("zorvs-share-requests");
    fs::path dir = home.path() / "files";
    fs::create_directories(dir);
    std::ofstream(dir / "Photo.JPG", std::ios::binary) << "\xFF\xD8\xFF\xE0jfif";
    // The request is the case's JSON turned back into text, with each "{dir}" replaced by the real
    // directory path.
    std::string request = replace_all(json::serialize(entry.at("request")), "{dir}", dir.string());

    Answer answer = hand_over(request, home.path());
    std::string expected(entry.at("url").as_string());
    // The staged file's name is not known beforehand. Its expected URL therefore names it through
    // "{image}", which is filled in with the path percent-encoded as a query component.
    if (const json::value* staged = entry.as_object().if_contains("staged")) {
      ASSERT_EQ(answer.staged.size(), 1u);
      EXPECT_EQ(answer.staged[0].extension().string(), "." + std::string(staged->as_string()));
      expected =
          replace_all(expected, "{image}", host::encode_query_component(answer.staged[0].string()));
    } else {
      EXPECT_TRUE(answer.staged.empty());
    }
    EXPECT_EQ(answer.opened, expected);
    EXPECT_EQ(answer.completions, 1);
  }
}

}  // namespace
}  // namespace zorvs::share::standin
