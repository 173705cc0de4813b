/*
 * Exercises the endpoint helpers through FakeEnv. It covers how ZORVS_MCP_FLAVOR values map to a
 * flavor, which socket paths each flavor tries and in what order, the fallback chain for the data
 * directory, and refusal of paths with an interior NUL. Directories are checked through legacy_dir
 * (the data directory plus /zorvs) and through zorvs_dir (the data directory plus the app
 * identifier).
 */
#include "endpoints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_env.h"
#include "host_contract.h"

namespace zorvs_mcp {
namespace {

using ::testing::ElementsAre;
using testing::FakeEnv;

// "dev" gives Dev; "release", "bundle", "bundled" and "prod" give Release. Near misses such as
// "devel" give Auto. Only A to Z are lowered, so a non-ASCII capital leaves the name unmatched,
// and invalid UTF-8 gives Auto before any matching.
TEST(Flavor, ValuesAfterTrimmingAndAsciiLowercasing) {
  struct Case {
    std::optional<std::string> value;
    Flavor flavor;
  } cases[] = {
      {std::nullopt, Flavor::Auto},
      {"", Flavor::Auto},
      {"   ", Flavor::Auto},
      {"dev", Flavor::Dev},
      {"  Dev\n", Flavor::Dev},
      {"\xE3\x80\x80"
       "DEV\xC2\xA0",
       Flavor::Dev},  // Unicode blanks are trimmed too
      {"release", Flavor::Release},
      {"bundle", Flavor::Release},
      {"Bundled", Flavor::Release},
      {"PROD", Flavor::Release},
      {"devel", Flavor::Auto},
      {"production", Flavor::Auto},
      {"d\xC3\x89v", Flavor::Auto},  // only A to Z are lowered
      {"D\xC4\xB0V", Flavor::Auto},
      {"dev\xFF", Flavor::Auto},  // not valid UTF-8
  };
  for (const Case& c : cases) {
    // value_or labels the unset case in failure output.
    EXPECT_EQ(parse_flavor(c.value), c.flavor) << c.value.value_or("<unset>");
  }
}

// Auto tries release before dev within each directory, and the identifier directory before the
// legacy one, giving four paths. An explicit flavor keeps only its own socket name, in the same
// directory order.
TEST(Endpoints, CandidateListPerFlavor) {
  FakeEnv env;
  env.vars["HOME"] = "/Users/ann";
  const std::string d =
      "/Users/ann/Library/Application Support/" + std::string(zorvs::host::kAppIdentifier);
  // The legacy directory sits under the same Application Support base as d.
  const std::string l = "/Users/ann/Library/Application Support/zorvs";

  Endpoints endpoints = resolve_endpoints(env);
  EXPECT_EQ(endpoints.flavor, Flavor::Auto);
  EXPECT_THAT(endpoints.candidates, ElementsAre(d + "/mcp.sock", d + "/mcp-dev.sock",
                                                l + "/mcp.sock", l + "/mcp-dev.sock"));

  env.vars["ZORVS_MCP_FLAVOR"] = "dev";
  endpoints = resolve_endpoints(env);
  EXPECT_EQ(endpoints.flavor, Flavor::Dev);
  EXPECT_THAT(endpoints.candidates, ElementsAre(d + "/mcp-dev.sock", l + "/mcp-dev.sock"));

  env.vars["ZORVS_MCP_FLAVOR"] = "prod";
  endpoints = resolve_endpoints(env);
  EXPECT_EQ(endpoints.flavor, Flavor::Release);
  EXPECT_THAT(endpoints.candidates, ElementsAre(d + "/mcp.sock", l + "/mcp.sock"));
}

// The data directory order is HOME if non-empty, then the user-database home if non-empty, each
// followed by Library/Application Support. After those come TMPDIR even when empty, then the
// platform temp directory, then /tmp. For example, an empty TMPDIR gives "", so legacy_dir becomes
// the relative "zorvs".
TEST(Endpoints, DataDirectoryFallbacks) {
  struct Case {
    const char* label;
    std::optional<std::string> home_var, user_home, tmpdir, user_temp;
    std::string expected;
  } cases[] = {
      {"HOME", "/h", "/db", "/t", "/ut", "/h/Library/Application Support"},
      {"empty HOME uses the user database", "", "/db", "/t", "/ut",
       "/db/Library/Application Support"},
      {"no home at all: TMPDIR", std::nullopt, std::nullopt, "/t", "/ut", "/t"},
      {"empty user home counts as none", "", "", "/t", "/ut", "/t"},
      {"empty TMPDIR is taken as it is", std::nullopt, std::nullopt, "", "/ut", ""},
      {"platform temp dir", std::nullopt, std::nullopt, std::nullopt, "/ut", "/ut"},
      {"last resort", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/tmp"},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    if (c.home_var) env.vars["HOME"] = *c.home_var;
    if (c.tmpdir) env.vars["TMPDIR"] = *c.tmpdir;
    env.home = c.user_home;
    env.temp_dir = c.user_temp;
    // The legacy directory lies right in the data directory.
    EXPECT_EQ(legacy_dir(env), c.expected.empty() ? "zorvs" : c.expected + "/zorvs") << c.label;
  }
  // A directory taken from TMPDIR gets no Library/Application Support appended.
  FakeEnv env;
  env.vars["TMPDIR"] = "/var/t";
  EXPECT_EQ(zorvs_dir(env), "/var/t/" + std::string(zorvs::host::kAppIdentifier));
  EXPECT_EQ(legacy_dir(env), "/var/t/zorvs");
  env.vars["TMPDIR"] = "";
  EXPECT_EQ(legacy_dir(env), "zorvs");  // relative to the working directory
}

TEST(Endpoints, BuildNameRejectsInteriorNul) {
  EXPECT_EQ(build_name("/a/mcp.sock"), std::optional<std::string_view>("/a/mcp.sock"));
  // The length 13 is passed explicitly so that the string keeps the NUL and the bytes after it;
  // the C-string constructor would stop at the NUL.
  EXPECT_FALSE(build_name(std::string("/a\0b/mcp.sock", 13)));
}

}  // namespace
}  // namespace zorvs_mcp
