// The main loop's decisions, run in-process over an Env in memory: which
// messages may start the app, when the connection is dropped, what reaches
// the tool-list cache, which initialize is replayed, and what a failed
// exchange leaves behind.
#include "bridge.h"

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fake_env.h"
#include "host_contract.h"

namespace zorvs_mcp {
namespace {

using testing::Answer;
using ::testing::ElementsAre;
using testing::FakeEnv;

const std::string kDataDir =
    "/h/Library/Application Support/" + std::string(zorvs::host::kAppIdentifier);
const std::string kSocket = kDataDir + "/mcp.sock";
const std::string kCache = kDataDir + "/mcp-tools-cache.json";

// An Env with a home, an app bundle around the bridge, an app that is not
// running, and a launcher that starts nothing.
FakeEnv surroundings() {
  FakeEnv env;
  env.vars["HOME"] = "/h";
  env.exe = "/Applications/Zorvs.app/Contents/Helpers/zorvs-mcp-shim";
  env.create_directories("/Applications/Zorvs.app/Contents/Helpers");
  env.exit_codes["/usr/bin/pgrep"] = 1;
  env.exit_codes["open"] = 0;
  return env;
}

// The lines, each ended with a line feed.
std::string lines_of(std::initializer_list<std::string_view> lines) {
  std::string input;
  for (std::string_view line : lines) input.append(line).push_back('\n');
  return input;
}

// Runs the loop over `input` and gives standard output's lines.
std::vector<std::string> run(FakeEnv& env, const std::string& input) {
  env.in.input = input;
  EXPECT_EQ(run_bridge(env), 0);
  std::vector<std::string> lines;
  std::string_view out = env.out.output;
  for (std::size_t nl; (nl = out.find('\n')) != std::string_view::npos; out.remove_prefix(nl + 1)) {
    lines.emplace_back(out.substr(0, nl));
  }
  EXPECT_TRUE(out.empty()) << "every answer ends with a line feed";
  return lines;
}

bool launch_tried(const FakeEnv& env) {
  for (const auto& run : env.runs) {
    if (run.program == "open") return true;
  }
  return false;
}

TEST(BridgeLoop, LaunchGate) {
  struct Case {
    const char* message;
    std::vector<std::pair<std::string, std::string>> vars;
    bool launches;
  } cases[] = {
      {R"({"id":1,"method":"tools/call"})", {}, true},
      {R"({"id":1,"method":"resources/list"})", {}, true},
      {R"({"id":1})", {}, true},  // a request without a method
      {R"({"id":1,"method":"initialize"})", {}, false},
      {R"({"id":1,"method":"tools/list"})", {}, false},
      {R"({"method":"tools/call"})", {}, false},  // a notification
      {R"({"id":1,"method":"notifications/cancelled"})", {}, false},
      {R"({"id":1,"method":"tools/call"})", {{"ZORVS_MCP_FLAVOR", "dev"}}, false},
      {R"({"id":1,"method":"tools/call"})", {{"ZORVS_MCP_FLAVOR", "release"}}, true},
      {R"({"id":1,"method":"tools/call"})", {{"ZORVS_SHIM_NO_AUTOLAUNCH", "1"}}, false},
      {R"({"id":1,"method":"tools/call"})", {{"ZORVS_SHIM_NO_AUTOLAUNCH", "false"}}, false},
      {R"({"id":1,"method":"tools/call"})", {{"ZORVS_SHIM_NO_AUTOLAUNCH", "0"}}, true},
      {R"({"id":1,"method":"tools/call"})", {{"ZORVS_SHIM_NO_AUTOLAUNCH", ""}}, true},
  };
  for (const Case& c : cases) {
    FakeEnv env = surroundings();
    for (const auto& [name, value] : c.vars) env.vars[name] = value;
    run(env, lines_of({c.message}));
    EXPECT_EQ(launch_tried(env), c.launches) << c.message;
  }
}

TEST(BridgeLoop, AFailedLaunchIsNotTriedAgain) {
  FakeEnv env = surroundings();
  auto lines = run(
      env, lines_of({R"({"id":1,"method":"tools/call"})", R"({"id":2,"method":"tools/call"})"}));
  ASSERT_EQ(lines.size(), 2u);
  int opens = 0;
  for (const auto& run : env.runs) opens += run.program == "open";
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(lines[1].starts_with(
      R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"Zorvs isn't running)"))
      << lines[1];
}

// The host answers the first request and then goes away; it comes back on
// a new connection. The kept connection is found broken by the next
// request, which is answered offline; the one after opens a new connection
// that begins with the remembered initialize.
TEST(BridgeLoop, TheSlotIsEmptiedWhenTheHostIsUnreachable) {
  FakeEnv env = surroundings();
  env.vars["ZORVS_SHIM_NO_AUTOLAUNCH"] = "1";
  auto& host = env.hosts[kSocket];
  host.answer = [&host](const std::string& line) {
    Answer answer = testing::echo_answer(line);
    answer.close_after = host.transcript.size() == 1 && line.find("\"a\"") != std::string::npos;
    return answer;
  };
  auto lines = run(env, lines_of({R"({"id":0,"method":"initialize"})", R"({"id":1,"method":"a"})",
                                  R"({"id":2,"method":"b"})", R"({"id":3,"method":"c"})"}));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], R"({"id":1,"jsonrpc":"2.0","result":{"echo":"a"}})");
  EXPECT_TRUE(lines[2].starts_with(R"({"error":{"code":-32603,"message":"Zorvs isn't running)"))
      << lines[2];
  EXPECT_EQ(lines[3], R"({"id":3,"jsonrpc":"2.0","result":{"echo":"c"}})");
  EXPECT_THAT(
      host.transcript,
      ElementsAre(ElementsAre(R"({"id":0,"method":"initialize"})", R"({"id":1,"method":"a"})"),
                  ElementsAre(R"({"id":0,"method":"initialize"})", R"({"id":3,"method":"c"})")));
}

TEST(BridgeLoop, OnlyToolListAnswersReachTheCache) {
  FakeEnv env = surroundings();
  auto& host = env.hosts[kSocket];
  host.answer = [](const std::string& line) -> Answer {
    if (line.find("tools/list") != std::string::npos &&
        line.find("\"id\":1") != std::string::npos) {
      return {lines_of({R"({"jsonrpc":"2.0","id":1,"result":{"tools":[{"name":"run"}], "z":1}})"})};
    }
    if (line.find("tools/list") != std::string::npos) {
      return {lines_of({R"({"jsonrpc":"2.0","id":2,"error":{"code":-1,"message":"busy"}})"})};
    }
    return {lines_of({R"({"jsonrpc":"2.0","id":3,"result":{"tools":[{"name":"other"}]}})"})};
  };
  auto lines =
      run(env, lines_of({R"({"id":1,"method":"tools/list"})", R"({"id":2,"method":"tools/list"})",
                         R"({"id":3,"method":"tools/call"})"}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(env.files[kCache], R"({"tools":[{"name":"run"}],"z":1})");
}

// Hosts answer no notification: an initialize sent without an "id" is
// relayed but never replayed, so a new connection does not wait for an
// answer that never comes. A later initialize request replaces the earlier.
TEST(BridgeLoop, OnlyInitializeRequestsAreReplayed) {
  FakeEnv env = surroundings();
  env.vars["ZORVS_SHIM_NO_AUTOLAUNCH"] = "1";
  auto& host = env.hosts[kSocket];
  host.answer = [](const std::string& line) {
    Answer answer = testing::echo_answer(line);
    answer.close_after = line.find("\"close\"") != std::string::npos;
    return answer;
  };
  // Each "close" ends a connection, which the message after it finds out.
  const std::string input = lines_of(
      {R"({"method":"initialize","params":{}})", R"({"id":1,"method":"close"})",
       R"({"id":2,"method":"a"})", R"({"id":3,"method":"b"})", R"({"id":4,"method":"initialize"})",
       R"({"id":5,"method":"initialize","params":{"v":2}})", R"({"id":6,"method":"close"})",
       R"({"id":7,"method":"c"})", R"({"id":8,"method":"d"})"});
  auto lines = run(env, input);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], R"({"id":3,"jsonrpc":"2.0","result":{"echo":"b"}})");
  EXPECT_EQ(lines[7], R"({"id":8,"jsonrpc":"2.0","result":{"echo":"d"}})");
  EXPECT_THAT(
      host.transcript,
      ElementsAre(
          ElementsAre(R"({"method":"initialize","params":{}})", R"({"id":1,"method":"close"})"),
          ElementsAre(R"({"id":3,"method":"b"})", R"({"id":4,"method":"initialize"})",
                      R"({"id":5,"method":"initialize","params":{"v":2}})",
                      R"({"id":6,"method":"close"})"),
          ElementsAre(R"({"id":5,"method":"initialize","params":{"v":2}})",
                      R"({"id":8,"method":"d"})")));
}

TEST(BridgeLoop, AFailedExchangeKeepsItsConnection) {
  FakeEnv env = surroundings();
  auto& host = env.hosts[kSocket];
  host.answer = [](const std::string& line) -> Answer {
    if (line.find("\"a\"") != std::string::npos) return {"not json\n"};
    return testing::echo_answer(line);
  };
  auto lines = run(env, lines_of({R"({"id":1,"method":"a"})", R"({"id":2,"method":"b"})"}));
  EXPECT_THAT(
      lines,
      ElementsAre(
          R"({"error":{"code":-32603,"message":"invalid response body: expected ident at line 1 column 2"},"id":1,"jsonrpc":"2.0"})",
          R"({"id":2,"jsonrpc":"2.0","result":{"echo":"b"}})"));
  EXPECT_EQ(host.transcript.size(), 1u);
  EXPECT_TRUE(env.runs.empty()) << "no launch after a Failed outcome";
}

// An answer too large to hold cannot be read past: the rest of it would be
// taken for the next answer. The request gets a failure text, and the
// connection is dropped.
TEST(BridgeLoop, AnAnswerTooLargeToHoldDropsItsConnection) {
  FakeEnv env = surroundings();
  auto& host = env.hosts[kSocket];
  host.read_error = ENOMEM;
  host.answer = [&host](const std::string& line) {
    if (host.transcript.size() == 2) host.read_error.reset();
    return testing::echo_answer(line);
  };
  auto lines =
      run(env, lines_of({R"({"id":1,"method":"tools/call"})", R"({"id":2,"method":"b"})"}));
  EXPECT_THAT(
      lines,
      ElementsAre(
          R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"invalid response body: Cannot allocate memory (os error 12)","type":"text"}],"isError":true}})j",
          R"({"id":2,"jsonrpc":"2.0","result":{"echo":"b"}})"));
  EXPECT_EQ(host.transcript.size(), 2u);
  EXPECT_FALSE(launch_tried(env));
}

TEST(BridgeLoop, StandardInputErrorsEndTheLoop) {
  FakeEnv env = surroundings();
  env.vars["ZORVS_SHIM_NO_AUTOLAUNCH"] = "1";
  env.in.read_error = EIO;
  auto lines = run(env, "{\"id\":1,\"method\":\"initialize\"}\n{\"id\":2,\"meth");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(env.err.output, "[zorvs-mcp] stdin read error: Input/output error (os error 5)\n");

  FakeEnv invalid = surroundings();
  EXPECT_TRUE(run(invalid, "\"\xC3\x28\"\n{\"id\":1}\n").empty());
  EXPECT_EQ(invalid.err.output,
            "[zorvs-mcp] stdin read error: stream did not contain valid UTF-8\n");
}

}  // namespace
}  // namespace zorvs_mcp
