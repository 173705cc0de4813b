// Whole-process tests of starting the host app: the bridge runs from inside a
// temporary "Zorvs.app/Contents/Helpers/" folder, and a fake `open` first
// on PATH records its arguments and exits as the test decides.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "bridge_process.h"
#include "scripted_host.h"

namespace zorvs_mcp::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Each test gets its own temporary home holding a fakebin folder with a fake `open`, a bundle path
// inside that home, and possibly one fake app process that the destructor removes.
class LaunchProcessTest : public ::testing::Test {
 protected:
  // The launcher fails by default, so a test that never replaces it sees an app that couldn't be
  // started rather than one that is waited for.
  LaunchProcessTest() {
    fs::create_directories(home / "fakebin");
    fake_open("exit 1");
  }
  // Kills and reaps the copied `sleep` started by start_app so it does not outlive the test;
  // app_pid stays -1 when start_app never forked.
  ~LaunchProcessTest() override {
    if (app_pid > 0) {
      kill(app_pid, SIGKILL);
      waitpid(app_pid, nullptr, 0);
    }
  }

  // The fake launcher appends its arguments, one line per run, then runs `then`.
  void fake_open(const std::string& then) {
    // printf writes each argument followed by "|" and the echo ends the line, so one run logs one
    // line such as "-g|<bundle>|--args|--background-launch|"; `then` comes last, so "exit 0" or
    // "exit 1" sets the launcher's status.
    const std::string path = home / "fakebin/open";
    write_file(path, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + open_log() + "'\necho >> '" +
                         open_log() + "'\n" + then + "\n");
    // Without the execute bit the script could not be run as the first `open` on PATH.
    fs::permissions(path, fs::perms::owner_all);
  }
  std::string open_log() const { return home / "open.log"; }
  std::vector<std::string> open_runs() const {
    std::vector<std::string> runs;
    std::string log = read_whole_file(open_log()).value_or("");
    // Only lines ended by "\n" count, so a run still between its printf and its echo is not seen
    // yet; a missing log gives no runs.
    for (size_t start = 0, nl; (nl = log.find('\n', start)) != std::string::npos; start = nl + 1) {
      runs.push_back(log.substr(start, nl - start));
    }
    return runs;
  }
  // A bridge inside `bundle_dir`/Contents/Helpers.
  std::string bridge_in(const std::string& bundle_dir) {
    // The bundle that the bridge names in its messages follows from where this copy lives, as
    // DiagnosticTexts checks with nested and misnamed folders.
    return copy_bridge_to(bundle_dir + "/Contents/Helpers");
  }
  BridgeProcess::Environment env(BridgeProcess::Environment extra = {}) const {
    extra["HOME"] = home.path();
    // fakebin comes first so `open` resolves to the fake; /usr/bin and /bin keep sh and the other
    // tools reachable.
    extra["PATH"] = home.path() + "/fakebin:/usr/bin:/bin";
    return extra;
  }
  // Runs a process from the bundle's Contents/MacOS, as the running app would.
  void start_app(const std::string& bundle_dir) {
    // A copy of /bin/sleep under the bundle's Contents/MacOS, running for 60 s, stands as the
    // running app; _exit(127) keeps a child whose exec failed from running the rest of the test.
    fs::create_directories(bundle_dir + "/Contents/MacOS");
    const std::string exe = bundle_dir + "/Contents/MacOS/Zorvs";
    fs::copy_file("/bin/sleep", exe);
    app_pid = fork();
    if (app_pid == 0) {
      execl(exe.c_str(), exe.c_str(), "60", nullptr);
      _exit(127);
    }
  }
  std::string socket() const { return app_data_dir(home.path()) + "/mcp.sock"; }
  // The host comes up `later` after the launcher has run, as an app does.
  std::unique_ptr<LineServer> host_after_launch(std::chrono::milliseconds later) {
    // Polls for at most 200 × 10 ms = 2 s for the launcher's first log line, then waits `later`;
    // if the launcher never ran, the host still starts after about 2 s plus `later`.
    for (int i = 0; i < 200 && open_runs().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(later);
    return start_echo_host(socket());
  }
  // Runs the bridge until it exits, requires status 0, and returns all it wrote to standard
  // output.
  std::string call(const std::string& bridge, BridgeProcess::Environment e,
                   const std::string& input = "{\"id\":1,\"method\":\"tools/call\"}\n") {
    Finished done = run_bridge(input, std::move(e), bridge);
    EXPECT_EQ(done.status, 0);
    return done.out;
  }
  // The whole output line for a tool call that failed with `text`, newline included, so answers
  // can be compared by concatenation.
  static std::string tool_error(const std::string& text, int id = 1) {
    return "{\"id\":" + std::to_string(id) +
           ",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"" + text +
           "\",\"type\":\"text\"}],\"isError\":true}}\n";
  }
  static std::string not_running(const std::string& bundle) {
    return "Zorvs isn't running and couldn't be started automatically. Open Zorvs from " + bundle +
           " and try again.";
  }

  // Must stay declared before `bundle`, whose initializer uses it.
  TempDir home;
  const std::string bundle = home / "Zorvs.app";
  pid_t app_pid = -1;
};

// Only the tool call starts the app, once; the host's first connection carries nothing, and the
// second begins with initialize ahead of the call.
TEST_F(LaunchProcessTest, ToolCallStartsTheAppAndIsDelivered) {
  fake_open("exit 0");
  const std::string bridge = bridge_in(bundle);
  BridgeProcess process(bridge, env());
  process.send("{\"id\":0,\"method\":\"initialize\"}\n");
  process.send("{\"id\":1,\"method\":\"tools/call\"}\n");
  // The host listens about 700 ms after the launcher ran, so the bridge has to keep waiting for
  // the socket meanwhile.
  auto host = host_after_launch(std::chrono::milliseconds(700));
  ASSERT_TRUE(host) << socket();
  EXPECT_THAT(process.read_line(),
              ::testing::Optional(::testing::HasSubstr("\"protocolVersion\"")));
  EXPECT_EQ(process.read_line(),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"echo\":\"tools/call\"}}");
  EXPECT_THAT(open_runs(), ElementsAre("-g|" + bundle + "|--args|--background-launch|"));
  EXPECT_THAT(host->transcript(),
              ElementsAre(ElementsAre(), ElementsAre("{\"id\":0,\"method\":\"initialize\"}",
                                                     "{\"id\":1,\"method\":\"tools/call\"}")));

  // The host goes away while the app's process still runs: the next call
  // waits for the socket without starting the app again.
  host->stop();
  // With a process running from the bundle, the next call waits for the socket instead of running
  // the launcher a second time, as the count of 1 confirms.
  start_app(bundle);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it exec
  process.send("{\"id\":2,\"method\":\"tools/call\"}\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  host = start_echo_host(socket());
  ASSERT_TRUE(host) << socket();
  EXPECT_EQ(process.read_line(),
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"echo\":\"tools/call\"}}");
  process.finish();
  EXPECT_EQ(open_runs().size(), 1u);
  // The new host again receives initialize first, ahead of the call with id 2.
  EXPECT_THAT(host->transcript(),
              ElementsAre(ElementsAre(), ElementsAre("{\"id\":0,\"method\":\"initialize\"}",
                                                     "{\"id\":2,\"method\":\"tools/call\"}")));
}

// A parent that ignores SIGCHLD passes that on through exec; the bridge must
// still learn how the launcher and pgrep ended.
TEST_F(LaunchProcessTest, ParentIgnoringChildrenDoesNotFailTheLaunch) {
  fake_open("exit 0");
  const std::string bridge = bridge_in(bundle);
  // The child inherits the ignored SIGCHLD through exec; restoring it right after the spawn lets
  // the test wait for the bridge's exit status.
  signal(SIGCHLD, SIG_IGN);
  BridgeProcess process(bridge, env());
  signal(SIGCHLD, SIG_DFL);  // before the bridge can end, so it is waited for
  process.send("{\"id\":1,\"method\":\"tools/call\"}\n");
  auto host = host_after_launch(std::chrono::milliseconds(300));
  ASSERT_TRUE(host) << socket();
  EXPECT_EQ(process.read_line(),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"echo\":\"tools/call\"}}");
  EXPECT_EQ(process.finish().status, 0);
  EXPECT_EQ(open_runs().size(), 1u);
}

// initialize, tools/list and both notifications run no launcher, even the tools/call without an
// id.
TEST_F(LaunchProcessTest, HandshakeMethodsNeverLaunch) {
  fake_open("exit 0");
  call(bridge_in(bundle), env(),
       "{\"id\":0,\"method\":\"initialize\"}\n{\"id\":1,\"method\":\"tools/list\"}\n"
       "{\"method\":\"notifications/initialized\"}\n{\"method\":\"tools/call\"}\n");
  EXPECT_TRUE(open_runs().empty());
}

// With the failing default launcher, both calls get the same tool error and the launcher runs only
// for the first.
TEST_F(LaunchProcessTest, FailedLauncherIsAnsweredAtOnceAndNeverRetried) {
  const std::string out = call(bridge_in(bundle), env(),
                               "{\"id\":1,\"method\":\"tools/call\"}\n"
                               "{\"id\":2,\"method\":\"tools/call\"}\n");
  EXPECT_EQ(out, tool_error(not_running(bundle), 1) + tool_error(not_running(bundle), 2));
  EXPECT_EQ(open_runs().size(), 1u);
}

// Only an unset variable, "0" or "" allows launching; "false", " 0", "00" and "1" block it, and so
// does ZORVS_MCP_FLAVOR=dev.
TEST_F(LaunchProcessTest, LaunchGate) {
  struct Case {
    BridgeProcess::Environment vars;
    bool launches;
  } cases[] = {
      {{}, true},
      {{{"ZORVS_SHIM_NO_AUTOLAUNCH", "0"}}, true},
      {{{"ZORVS_SHIM_NO_AUTOLAUNCH", ""}}, true},
      {{{"ZORVS_SHIM_NO_AUTOLAUNCH", "1"}}, false},
      {{{"ZORVS_SHIM_NO_AUTOLAUNCH", "false"}}, false},
      {{{"ZORVS_SHIM_NO_AUTOLAUNCH", " 0"}}, false},
      {{{"ZORVS_SHIM_NO_AUTOLAUNCH", "00"}}, false},
      {{{"ZORVS_MCP_FLAVOR", "dev"}}, false},
  };
  const std::string bridge = bridge_in(bundle);
  for (const Case& c : cases) {
    // Removing the log makes each case count its own runs from zero.
    fs::remove(open_log());
    call(bridge, env(c.vars));
    EXPECT_EQ(open_runs().size(), c.launches ? 1u : 0u)
        << (c.vars.empty() ? "<none>" : c.vars.begin()->first + "=" + c.vars.begin()->second);
  }
}

// Launching is blocked in every case, so each text is what the bridge answers without trying the
// launcher.
TEST_F(LaunchProcessTest, DiagnosticTexts) {
  const BridgeProcess::Environment blocked = {{"ZORVS_SHIM_NO_AUTOLAUNCH", "1"}};
  const std::string bridge = bridge_in(bundle);
  const std::string d = app_data_dir(home.path());

  auto with = [&](BridgeProcess::Environment vars) {
    vars.insert(blocked.begin(), blocked.end());
    return env(vars);
  };
  EXPECT_EQ(call(bridge, with({{"ZORVS_MCP_FLAVOR", "dev"}})),
            tool_error("ZORVS_MCP_FLAVOR=dev but the dev bridge isn't listening at " + d +
                       "/mcp-dev.sock. Start it with `tauri dev`."));
  // The value "bundle" is reported as "release" in the text.
  EXPECT_EQ(call(bridge, with({{"ZORVS_MCP_FLAVOR", "bundle"}})),
            tool_error("ZORVS_MCP_FLAVOR=release but the bundled Zorvs app isn't listening at " +
                       d + "/mcp.sock. Open the Zorvs app."));
  EXPECT_EQ(call(bridge, with({})), tool_error(not_running(bundle)));

  // Nested bundles: the inner one is the app.
  const std::string inner = bundle + "/Contents/Helpers/Inner.app";
  EXPECT_EQ(call(bridge_in(inner), with({})), tool_error(not_running(inner)));

  // A folder named ".app" is no bundle.
  EXPECT_EQ(call(bridge_in(home / ".app"), with({})),
            tool_error("Can't find the Zorvs app from this extension. It normally lives at "
                       "/Applications/Zorvs.app. If you moved or uninstalled Zorvs, reinstall it "
                       "\xE2\x80\x94 or open Claude Desktop's extension settings and point "
                       "\\\"Zorvs app location\\\" at wherever Zorvs is now."));

  // A process running from the bundle changes the text to say the app runs but does not accept
  // connections.
  start_app(bundle);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it exec
  EXPECT_EQ(call(bridge, with({})),
            tool_error("Zorvs is running, but it isn't accepting connections from Claude yet. "
                       "Open Zorvs, go to Settings then MCP setup, and press \\\"Connect to "
                       "Claude Desktop\\\"."));
}

// The bundle is renamed after the bridge has answered initialize; the next call names the path the
// bundle had at start.
TEST_F(LaunchProcessTest, BundleMovedAwayAfterStart) {
  BridgeProcess process(bridge_in(bundle), env({{"ZORVS_SHIM_NO_AUTOLAUNCH", "1"}}));
  process.send("{\"id\":0,\"method\":\"initialize\"}\n");
  ASSERT_TRUE(process.read_line());
  fs::rename(bundle, home / "Moved.app");
  process.send("{\"id\":1,\"method\":\"tools/call\"}\n");
  EXPECT_EQ(process.read_line().value_or("") + "\n",
            tool_error("Zorvs is no longer at " + bundle +
                       ". If you moved it, open Claude Desktop's extension settings and point "
                       "\\\"Zorvs app location\\\" at its new home. If you uninstalled it, "
                       "remove this extension too."));
  process.finish();
}

}  // namespace
}  // namespace zorvs_mcp::testing
