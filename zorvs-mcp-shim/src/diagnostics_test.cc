/*
 * Checks the message unreachable_message gives when no candidate socket answers, across flavors,
 * executable locations and pgrep outcomes, all through FakeEnv so that no real process or file is
 * touched. Each case builds a fresh FakeEnv, sets its executable path, creates the bundle's
 * Contents/Helpers directory, and may fix the exit code of /usr/bin/pgrep. It then compares the
 * message and checks whether any program ran. Among these cases, a program runs only for the Auto
 * flavor when the executable sits inside the bundle that exists.
 */
#include "diagnostics.h"

#include <gtest/gtest.h>

#include "fake_env.h"

namespace zorvs_mcp {
namespace {

using testing::FakeEnv;

// There are seven cases. Dev and Release name only the first candidate. Auto covers three
// settings: an executable outside any .app, one inside a .app that is gone, and one inside the
// existing bundle with pgrep exiting 0, exiting 1, or not registered.
TEST(UnreachableMessage, SixSituations) {
  const std::string dir = "/Users/ann/Apps";
  const std::string bundle = dir + "/Zorvs.app";
  const std::string inside = bundle + "/Contents/Helpers/zorvs-mcp-shim";
  const CandidateList dev = {"/d/mcp-dev.sock", "/l/mcp-dev.sock"};
  const CandidateList release = {"/d/mcp.sock", "/l/mcp.sock"};

  struct Case {
    Flavor flavor;
    const CandidateList* candidates;
    std::optional<std::string> exe;
    // The exit code FakeEnv reports for /usr/bin/pgrep; with nothing set, no code is registered
    // for it.
    std::optional<int> pgrep;
    std::string expected;
    // Expected value of whether env.runs is non-empty after the call, that is, whether the message
    // needed a program run.
    bool runs_finder;
  } cases[] = {
      {Flavor::Dev, &dev, inside, 0,
       "ZORVS_MCP_FLAVOR=dev but the dev bridge isn't listening at /d/mcp-dev.sock. Start it with "
       "`tauri dev`.",
       false},
      {Flavor::Release, &release, inside, 0,
       "ZORVS_MCP_FLAVOR=release but the bundled Zorvs app isn't listening at /d/mcp.sock. Open "
       "the Zorvs app.",
       false},
      {Flavor::Auto, &release, "/usr/bin/zorvs-mcp-shim", 0,
       "Can't find the Zorvs app from this extension. It normally lives at "
       "/Applications/Zorvs.app. "
       "If you moved or uninstalled Zorvs, reinstall it \xE2\x80\x94 or open Claude Desktop's "
       "extension settings and point \"Zorvs app location\" at wherever Zorvs is now.",
       false},
      {Flavor::Auto, &release, dir + "/Gone.app/Contents/Resources/shim", 0,
       "Zorvs is no longer at " + dir + "/Gone.app" +
           ". If you moved it, open Claude Desktop's extension settings and point \"Zorvs app "
           "location\" at its new home. If you uninstalled it, remove this extension too.",
       false},
      {Flavor::Auto, &release, inside, 0,
       "Zorvs is running, but it isn't accepting connections from Claude yet. Open Zorvs, go to "
       "Settings then MCP setup, and press \"Connect to Claude Desktop\".",
       true},
      {Flavor::Auto, &release, inside, 1,
       "Zorvs isn't running and couldn't be started automatically. Open Zorvs from " + bundle +
           " and try again.",
       true},
      {Flavor::Auto, &release, inside, std::nullopt,  // finder cannot be started
       "Zorvs isn't running and couldn't be started automatically. Open Zorvs from " + bundle +
           " and try again.",
       true},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    env.exe = c.exe;
    // Only Zorvs.app is created, so the Gone.app case sees a missing bundle and the inside cases
    // see an existing one.
    env.create_directories(bundle + "/Contents/Helpers");
    if (c.pgrep) env.exit_codes["/usr/bin/pgrep"] = *c.pgrep;
    EXPECT_EQ(unreachable_message(env, c.flavor, *c.candidates), c.expected);
    // The expected message is streamed as context, so a failure shows which case it came from.
    EXPECT_EQ(!env.runs.empty(), c.runs_finder) << c.expected;
  }
  // An empty candidate list still gives the dev wording, with nothing after "at".
  FakeEnv env;
  EXPECT_EQ(
      unreachable_message(env, Flavor::Dev, {}),
      "ZORVS_MCP_FLAVOR=dev but the dev bridge isn't listening at . Start it with `tauri dev`.");
}

// The 0xFF byte is not UTF-8, so it comes back as U+FFFD in the message while the rest of the path
// stays as it was. With no candidates and a missing .app, the Gone-style wording is chosen.
TEST(UnreachableMessage, PathsShownAsLossyUtf8) {
  FakeEnv env;
  env.exe = "/x/Zo\xFFrvs.app/Contents/Resources/shim";
  EXPECT_EQ(
      unreachable_message(env, Flavor::Auto, {}),
      "Zorvs is no longer at /x/Zo\xEF\xBF\xBDrvs.app. If you moved it, open Claude Desktop's "
      "extension settings and point \"Zorvs app location\" at its new home. If you "
      "uninstalled it, remove this extension too.");
}

}  // namespace
}  // namespace zorvs_mcp
